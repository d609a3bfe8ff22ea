/*
 * Builds the account-report period dialog: the logged-in customer's account id and name,
 * read-only, then start and end date pickers seeded from the server's date. Dates pass between the
 * app's TDateTime and Qt's QDate through the two helpers below, which carry only year, month and
 * day. Execute runs the dialog modally. Submit accepts only when the dates are in order, and
 * Execute then reads both pickers back.
 */
#include "ui/account/UAccountRpt.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/UCustomers.h"
#include "ui/account/UAccountDialogs.h"

namespace {
// Only year, month and day reach the QDate, so the time of day in serverToday is dropped.
QDate ToQDate(TDateTime dt) {
  TDateTimeParts p = DecodeDateTime(dt);
  return QDate(p.Year, p.Month, p.Day);
}
TDateTime FromQDate(const QDate& d) { return EncodeDateTime(d.year(), d.month(), d.day()); }

QDateEdit* DateEdit(const QDate& date, const char* name, QWidget* parent) {
  auto* edit = new QDateEdit(date, parent);
  edit->setObjectName(name);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return edit;
}
QLineEdit* ReadOnly(const std::string& text, const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}
}  // namespace

TfrmAccountRpt::TfrmAccountRpt(TAppDM& core, TDateTime serverToday, QWidget* parent)
    : TfrmBaseDlgEx(core, parent) {
  const TCustomerItem& customer = Customer();
  setObjectName("TfrmAccountRpt");
  setWindowTitle(QStringLiteral("客户报表"));
  const QDate today = ToQDate(serverToday);
  // A server date of the 17th starts the period on the 1st of the same month. On the 1st itself
  // both pickers show the same day, which Submit accepts.
  edtStart_ = DateEdit(QDate(today.year(), today.month(), 1), "edtStartDate", this);
  edtEnd_ = DateEdit(today, "edtEndDate", this);
  auto* form = new QFormLayout;
  form->addRow(NamedLabel(QStringLiteral("账户："), "lblCustId", this),
               ReadOnly(customer.CustId, "edtCustId", this));
  form->addRow(NamedLabel(QStringLiteral("客户名称："), "lblCustName", this),
               ReadOnly(customer.FirstName, "edtCustName", this));
  form->addRow(NamedLabel(QStringLiteral("起始日期："), "lblStartDate", this), edtStart_);
  form->addRow(NamedLabel(QStringLiteral("截止日期："), "lblEndDate", this), edtEnd_);
  auto* buttons = new QDialogButtonBox(this);
  AddNamedButton(*buttons, QStringLiteral("提交"), "btnSubmit", QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAccountRpt::Submit);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  FormCreated();
}

bool TfrmAccountRpt::Execute(TDateTime& startDate, TDateTime& endDate) {
  // Any close other than Submit's accept (Cancel, Escape, the window's close box) returns false
  // and leaves both out-parameters untouched.
  if (exec() != QDialog::Accepted) return false;
  startDate = StartDate();
  endDate = EndDate();
  return true;
}

void TfrmAccountRpt::Submit() {
  // Equal dates pass. When the end is earlier nothing happens: the dialog stays open and shows no
  // message.
  if (edtEnd_->date() >= edtStart_->date()) accept();
}

TDateTime TfrmAccountRpt::StartDate() const { return FromQDate(edtStart_->date()); }
TDateTime TfrmAccountRpt::EndDate() const { return FromQDate(edtEnd_->date()); }
