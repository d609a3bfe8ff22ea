/*
 * Shows the logged-in customer's figures in read-only edits built from the kFields table. The
 * table gives each field's caption, the property it reads and how it is formatted. fields_ keeps
 * the edits in table order, so FillFields pairs them with kFields by index. Ticks queue one refill
 * only when the customer's figures have been recalculated, so a burst of ticks refills the fields
 * once.
 */
#include "ui/account/UAccountDlgX.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Public/UNumbers.h"
#include "model/UCustomers.h"
#include "ui/account/UAccountDialogs.h"

namespace {

// Text is shown as stored, Count with no decimals, and Money with two.
enum class TFigure { Text, Money, Count };

struct TFieldSpec {
  const char* Label;
  const char* Property;
  TFigure Figure;
};

// In display order: two columns, left then right. A figure of zero reads
// 0.00: a blank field looks like a figure that never arrived.
const TFieldSpec kFields[] = {
    {"账户：", "CustId", TFigure::Text},
    {"客户名称：", "FirstName", TFigure::Text},
    {"加工费：", "Comm", TFigure::Money},
    {"隔夜费：", "Prms", TFigure::Money},
    {"浮动盈/亏：", "MTMpl", TFigure::Money},
    {"净值盈/亏：", "Netpl", TFigure::Money},
    {"订单数：", "OpenTrades", TFigure::Count},
    {"余额：", "Balance", TFigure::Money},
    {"净值：", "Equity", TFigure::Money},
    {"已用保证金：", "usedMrg", TFigure::Money},
    {"已用保证金%：", "usedMrgScale", TFigure::Money},
    {"可用保证金：", "usblMrg", TFigure::Money},
    {"可用保证金%：", "usblMrgScale", TFigure::Money},
    {"冻结：", "MC", TFigure::Money},
};

double NumberOf(const TCustomerItem& c, std::string_view p) {
  if (p == "Comm") return c.Comm;
  if (p == "Prms") return c.Prms;
  if (p == "MTMpl") return c.MTMpl;
  if (p == "Netpl") return c.Netpl;
  if (p == "OpenTrades") return c.OpenTrades;
  if (p == "Balance") return c.Balance;
  if (p == "Equity") return c.Equity;
  if (p == "usedMrg") return c.usedMrg;
  if (p == "usedMrgScale") return c.usedMrgScale;
  if (p == "usblMrg") return c.usblMrg;
  if (p == "usblMrgScale") return c.usblMrgScale;
  // Any property not matched above falls through to MC, so a new Money entry in kFields needs its
  // own branch here or it shows the frozen amount.
  return c.MC;
}

std::string FieldText(const TCustomerItem& c, const TFieldSpec& f) {
  switch (f.Figure) {
    // Only CustId is told apart; any other Text property shows FirstName.
    case TFigure::Text: return std::string_view(f.Property) == "CustId" ? c.CustId : c.FirstName;
    case TFigure::Count: return FormatAmount(0, false, "", NumberOf(c, f.Property));
    case TFigure::Money: return FormatAmount(2, false, "", NumberOf(c, f.Property));
  }
  return {};
}

}  // namespace

TfrmAccountDlgX::TfrmAccountDlgX(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmAccountDlgX");
  setWindowTitle(QStringLiteral("账户信息"));
  auto* grid = new QGridLayout;
  int index = 0;
  for (const TFieldSpec& f : kFields) {
    auto* edit = new QLineEdit(this);
    // The edits and labels are named from the property ("edtBalance", "lblBalance"); Field looks
    // them up by that property.
    edit->setObjectName(QStringLiteral("edt%1").arg(f.Property));
    edit->setReadOnly(true);
    edit->setAlignment(f.Figure == TFigure::Text ? Qt::AlignLeft : Qt::AlignRight);
    edit->setMinimumWidth(130);
    QLabel* label = NamedLabel(QString::fromUtf8(f.Label), "", this);
    label->setObjectName(QStringLiteral("lbl%1").arg(f.Property));
    label->setBuddy(edit);
    // The first two fields share row 0 in grid columns 0 and 2. The other twelve fill two columns
    // of six rows: index 9 lands at row (7 % 6) + 1 = 2 and column 7 / 6 * 2 = 2.
    const int row = index < 2 ? 0 : (index - 2) % 6 + 1;
    const int column = index < 2 ? index * 2 : (index - 2) / 6 * 2;
    grid->addWidget(label, row, column, Qt::AlignRight);
    grid->addWidget(edit, row, column + 1);
    fields_.emplace_back(f.Property, edit);
    ++index;
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* exit =
      AddNamedButton(*buttons, QStringLiteral("退出"), "btnExit", QDialogButtonBox::RejectRole);
  exit->setDefault(true);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  FormCreated();
  // Filling once here shows figures before the first tick arrives.
  FillFields();
  StartTickWatch();
}

void TfrmAccountDlgX::TickArrived(const TTickRecord&) {
  // Ticks are dropped before the figures are calculated and while a refill is already queued. The
  // flag clears when the refill runs, so the next tick can queue another.
  if (!Customer().Calculated || refillQueued_) return;
  refillQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    refillQueued_ = false;
    FillFields();
  }, Qt::QueuedConnection);
}

void TfrmAccountDlgX::FillFields() {
  size_t i = 0;
  // Pairing by index holds only because the constructor built fields_ in kFields order.
  for (const TFieldSpec& f : kFields) fields_[i++].second->setText(QString::fromStdString(FieldText(Customer(), f)));
}

QLineEdit* TfrmAccountDlgX::Field(const char* property) const {
  // A linear search by property name; an unknown property gives nullptr.
  for (const auto& [name, edit] : fields_)
    if (std::string_view(name) == property) return edit;
  return nullptr;
}
