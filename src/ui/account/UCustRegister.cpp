/*
 * Builds the registration form from kFields: one label and one edit per field, stored at the index
 * of its TRegistrationField value, plus read-only boxes for the new account id and password.
 * Submit clears all red marks, gathers the texts and stops at the first field
 * FirstInvalidRegistrationField names. Otherwise it connects for registration, sends the filled
 * customer record and, on success, shows the id in both boxes, announces it and closes. Execute
 * reads the id box after the modal run, so only a completed registration yields true.
 */
#include "ui/account/UCustRegister.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "model/UCustomers.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "ui/account/UAccountDialogs.h"

namespace {
struct TFieldSpec {
  TRegistrationField Field;
  const char* Caption;
  const char* Name;  // the edit's; the label's is "lbl" + the rest
  int MaxLength;
  const char* Tip;
};
// In the form's order.
const TFieldSpec kFields[] = {
    {TRegistrationField::Name, "名称:", "edtName", 15, nullptr},
    {TRegistrationField::IdCard, "身份证号:", "edtIdCard", 18, "18位身份证号码"},
    {TRegistrationField::Area, "地区:", "edtArea", 20, nullptr},
    {TRegistrationField::Tel, "电话:", "edtTel", 20, "电话号码"},
    {TRegistrationField::Mobile, "手机：", "edtMobile", 20, nullptr},
    {TRegistrationField::Email, "E-mail:", "edtEmail", 30, nullptr},
    {TRegistrationField::Address, "地址:", "edtAddress", 100, nullptr},
};

QLineEdit* ResultEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}
}  // namespace

TfrmCustRegister::TfrmCustRegister(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmCustRegister");
  setWindowTitle(QStringLiteral("Customer Register"));
  auto* personal = new QGroupBox(QStringLiteral("个人资料"), this);
  personal->setObjectName("grpPersonal");
  auto* form = new QFormLayout(personal);
  form->addRow(NamedLabel(QStringLiteral("请填写下列所有字段以开设账户"), "lblFillAll", personal));
  // Rows appear in kFields' order, which puts the identity number before the area. The checks
  // follow the enum's order, which puts the area first.
  for (const TFieldSpec& f : kFields) {
    // The enum value is the index. None is 0, so of the 8 slots only 1 to 7 are filled and slot 0
    // stays null.
    const int i = static_cast<int>(f.Field);
    edits_[i] = new QLineEdit(personal);
    edits_[i]->setObjectName(f.Name);
    edits_[i]->setMaxLength(f.MaxLength);
    if (f.Tip) {
      edits_[i]->setToolTip(QString::fromUtf8(f.Tip));
      // The tip serves both as the tooltip and as the hint shown while the field is empty.
      edits_[i]->setPlaceholderText(QString::fromUtf8(f.Tip));
    }
    const QByteArray labelName = QByteArray("lbl") + (f.Name + 3);
    labels_[i] = NamedLabel(QString::fromUtf8(f.Caption), labelName.constData(), personal);
    labels_[i]->setBuddy(edits_[i]);
    form->addRow(labels_[i], edits_[i]);
  }
  edtCustId_ = ResultEdit("edtCustId", this);
  edtPassword_ = ResultEdit("edtPassword", this);
  auto* result = new QFormLayout;
  result->addRow(NamedLabel(QStringLiteral("帐号ID"), "lblCustId", this), edtCustId_);
  result->addRow(NamedLabel(QStringLiteral("密码"), "lblPassword", this), edtPassword_);

  auto* buttons = new QDialogButtonBox(this);
  submit_ =
      AddNamedButton(*buttons, QStringLiteral("提交"), "btnSubmit", QDialogButtonBox::ActionRole);
  submit_->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("关闭"), "btnClose", QDialogButtonBox::AcceptRole);
  connect(submit_, &QPushButton::clicked, this, &TfrmCustRegister::Submit);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(personal);
  layout->addLayout(result);
  layout->addWidget(buttons);
  setMinimumWidth(420);
  FormCreated();
}

QLineEdit* TfrmCustRegister::Edit(TRegistrationField field) const {
  return edits_[static_cast<int>(field)];
}
QLabel* TfrmCustRegister::Label(TRegistrationField field) const {
  return labels_[static_cast<int>(field)];
}

TRegistrationFields TfrmCustRegister::Fields() const {
  // Texts are taken untrimmed. The check and FillRegistrationCustomer trim where they need to.
  auto text = [this](TRegistrationField f) { return Edit(f)->text().toStdString(); };
  // Brace order must follow TRegistrationFields' members (Name, IdCard, Area, Tel, Mobile, Email,
  // Address), not the enum's order.
  return {text(TRegistrationField::Name),   text(TRegistrationField::IdCard),
          text(TRegistrationField::Area),   text(TRegistrationField::Tel),
          text(TRegistrationField::Mobile), text(TRegistrationField::Email),
          text(TRegistrationField::Address)};
}

std::string TfrmCustRegister::NewCustId() const { return Trim(edtCustId_->text().toStdString()); }

bool TfrmCustRegister::Execute(std::string& custId) {
  // exec's result is ignored. After 关闭, Escape or a successful Submit alike, the id box alone
  // decides the outcome.
  exec();
  custId = NewCustId();
  return !custId.empty();
}

void TfrmCustRegister::Submit() {
  // Clears marks from an earlier attempt, so only the current first wrong field ends up red.
  for (const TFieldSpec& f : kFields) MarkLabel(*Label(f.Field), false);
  const TRegistrationFields fields = Fields();
  const TRegistrationField wrong = FirstInvalidRegistrationField(fields);
  if (wrong != TRegistrationField::None) {
    MarkLabel(*Label(wrong), true);
    Edit(wrong)->setFocus();
    return;
  }
  // The wait cursor lasts from here to any return below, and the destructor restores it on each
  // path, the failure messages included.
  struct TBusy {
    TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusy() { QApplication::restoreOverrideCursor(); }
  } busy;
  std::string error;
  // On a connection failure the message is the error text that ConnectForRegistration filled in.
  if (!Core().ConnectForRegistration(error)) {
    ShowInfo(this, error);
    return;
  }
  TCustomerItem customer;
  FillRegistrationCustomer(fields, customer);
  Trading().SetConnected(true);
  // A reply with a blank account id also counts as failure. Either failure shows the same resource
  // message, not `error`.
  if (!Trading().RegisterCustomer(customer, error) || Trim(customer.CustId).empty()) {
    ShowInfo(this, ResText("RegistCustFailed", "注册账户失败,请稍后再试."));
    return;
  }
  const QString id = QString::fromStdString(customer.CustId);
  edtCustId_->setText(id);
  edtPassword_->setText(id);
  std::string message = ResText("RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s");
  // Replaces the first two "%s" in turn, both with the account id. Any further "%s" in the
  // resource text stays as written.
  for (int i = 0; i < 2; ++i) {
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, customer.CustId);
  }
  // Disabled before the message box, while the dialog is still open behind it.
  submit_->setEnabled(false);
  ShowInfo(this, message);
  accept();
}
