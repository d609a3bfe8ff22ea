/*
 * Shows one pending order, found by its bill id, with every field read-only except the stop-loss
 * and take-profit editors, and sends either a change of those two prices or a cancellation.
 * Prepare looks up the order and its product and fills the header, kind, quantity, amount and
 * price from them. Modify and CancelOrder look the order up again when clicked, so they act on the
 * pending list as it stands then. Modify first checks the new prices against the product's rules
 * and marks any refused editor. Each request is sent through RunRequest as a full copy of the
 * order.
 */
#include "ui/orders/UOrderPendDlg.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "model/UTradeRules.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "protocol/UWireCodes.h"
#include "ui/UQtTranslate.h"

namespace {
QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

// This is the same text that a request refused with the not-pending result code would show.
std::string MissingPendingOrderText(TSYSResources& resources) {
  return RefusedResultText(resources, result_code::kNotPending);
}

TfrmOrderPendDlg::TfrmOrderPendDlg(TAppDM& core, QWidget* parent)
    : TfrmBaseDlgEx(core, parent), header_(*this) {
  setObjectName("frmOrderPendDlg");
  setWindowTitle("Pending Order #");
  // The symbol and the order type of an existing order cannot be changed here.
  header_.Symbol->setEnabled(false);
  header_.OrderType->setEnabled(false);
  auto* page = NewNamed<QWidget>(this, "pgPendingOrder");
  auto* grid = new QGridLayout;
  cbxKind_ = NewNamed<QComboBox>(page, "cbxKind");
  cbxKind_->setEnabled(false);
  cbxQty_ = NewNamed<QComboBox>(page, "cbxQty");
  cbxQty_->setEnabled(false);
  lblAmount_ = NewNamed<QLabel>(page, "lblAmount");
  SetTranslateTag(*lblAmount_, kUntranslatedTag);
  spnPrice_ = NewNamed<QDoubleSpinBox>(page, "spnPrice");
  spnPrice_->setReadOnly(true);
  grid->addWidget(NewNamed<QLabel>(page, "lblKind", "类型:"), 0, 0);
  grid->addWidget(cbxKind_, 0, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblQty", "数量:"), 1, 0);
  grid->addWidget(cbxQty_, 1, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblAmountCaption", "交易量："), 1, 2);
  grid->addWidget(lblAmount_, 1, 3);
  grid->addWidget(NewNamed<QLabel>(page, "lblPrice", "委托价格："), 2, 0);
  grid->addWidget(spnPrice_, 2, 1);
  spnStop_ = new TStopLimitEditor(*page, "Stop", "止损:");
  spnStop_->PlaceIn(*grid, 3);
  spnStop_->SetStartingPrice([this] { return StartingPrice(true); });
  spnLimit_ = new TStopLimitEditor(*page, "Limit", "止盈:");
  spnLimit_->PlaceIn(*grid, 4);
  spnLimit_->SetStartingPrice([this] { return StartingPrice(false); });
  grid->setColumnStretch(3, 1);

  btnModify_ = NewNamed<QPushButton>(page, "btnModify", "修改委托");
  btnCancelOrder_ = NewNamed<QPushButton>(page, "btnCancelOrder", "取消委托");
  auto* cancel = NewNamed<QPushButton>(page, "btnCancel", "取消");
  btnModify_->setDefault(true);
  connect(btnModify_, &QPushButton::clicked, this, &TfrmOrderPendDlg::Modify);
  connect(btnCancelOrder_, &QPushButton::clicked, this, &TfrmOrderPendDlg::CancelOrder);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addLayout(grid);
  pageLayout->addStretch(1);
  pageLayout->addLayout(ButtonRow({btnModify_, btnCancelOrder_, cancel}));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_.Panel);
  layout->addWidget(page, 1);
  setMinimumWidth(460);
  FormCreated();
  header_.OrderType->addItem(ResQText("PendingBill", "挂单"));
  header_.OrderTypeLabel->setText(header_.OrderType->currentText());
  // There are four kinds in this order: sell EL, sell ES, buy EL, buy ES. Prepare picks one of
  // them by index.
  for (const char* key : {"SellEL", "SellES", "BuyEL", "BuyES"})
    cbxKind_->addItem(ResQText(key, ""));
  // symbols_ is filled in the selector's order, so Prepare can select the order's product by its
  // symbol.
  header_.FillProducts(Products(), symbols_);
  header_.Account->setText(ToQt(Customer().CustId));
}

TCustBillItem* TfrmOrderPendDlg::Order() const {
  TCustBillItem* order = nullptr;
  // The order is looked up on every call rather than kept, so a push that removes it is seen. The
  // result is null when no id is set or the bill is no longer in the pending list.
  return !billId_.empty() && Core().PendBills->FindBill(billId_, order) ? order : nullptr;
}

bool TfrmOrderPendDlg::Prepare(const std::string& billId) {
  // The title is set before the lookup, so it names the bill id even when Prepare then fails.
  setWindowTitle(ToQt(FormatText(ResText("PendingOrderCaption", "Pending Order # %s"), {billId})));
  billId_ = billId;
  const TCustBillItem* order = Order();
  if (!order) return false;
  // The product is held by its symbol; product_.Get() is null when the product list has no such
  // symbol.
  product_ = TProductRef(Products(), order->Symbol);
  const TProductItem* product = product_.Get();
  if (!product) return false;
  header_.Select(symbols_, product_.Symbol());
  SetupPriceEditor(*spnPrice_, *product);
  const QString fromOrder = ResQText("DistanceFromOrderPrice2", "距离委托价格 ");
  // Distance hints are measured from the order price, using the product's own stop and limit pips.
  spnStop_->SetProduct(*product, DistanceHint(fromOrder, *product, product->StopPips));
  spnLimit_->SetProduct(*product, DistanceHint(fromOrder, *product, product->LimitPips));
  // An itype of 0 picks the sell pair and any other value the buy pair; an stype of "EL" picks the
  // first kind of the pair. Example: itype 1 with "ES" gives 2 + 1 = index 3, buy ES.
  cbxKind_->setCurrentIndex((order->itype == 0 ? 0 : 2) + (order->stype == "EL" ? 0 : 1));
  const int remaining = TOrderTicket::RemainingLots(*order);
  // The disabled quantity box is filled from the lots the order still has, so it only shows them.
  FillQuantities(*cbxQty_, Core().Company.get(), Customer().LotUnit(), remaining, remaining);
  // The amount shows what is still open: Amount less CloseAmount, e.g. 5 less 2 shows 3.
  lblAmount_->setText(QString::number(order->Amount - order->CloseAmount));
  spnPrice_->setValue(order->OpenPrice);
  spnStop_->Show(order->Stop);
  spnLimit_->Show(order->Limit);
  return true;
}

bool TfrmOrderPendDlg::Open(const std::string& billId) {
  // exec runs only when Prepare found both the order and its product, so a missing order returns
  // false without showing the dialog.
  return Prepare(billId) && exec() == QDialog::Accepted;
}

double TfrmOrderPendDlg::StartingPrice(bool isStop) const {
  const TCustBillItem* order = Order();
  const TProductItem* product = product_.Get();
  // The result is zero when the order or its product is gone; otherwise the ticket derives the
  // starting price from the order.
  if (!order || !product) return 0;
  return TOrderTicket(*product, Customer()).PendingStartingPrice(*order, isStop);
}

void TfrmOrderPendDlg::Modify() {
  const TCustBillItem* order = Order();
  const TProductItem* product = product_.Get();
  if (!order || !product) {
    ShowInfo(this, MissingPendingOrderText(Resources()));
    return;
  }
  // Both prices are read first, and both marks are cleared, so that only the field the check names
  // ends up marked.
  const double stop = spnStop_->Asked();
  const double limit = spnLimit_->Asked();
  MarkRefused(*spnStop_, false);
  MarkRefused(*spnLimit_, false);
  // The first field the rules name is marked and nothing is sent; any other result falls through
  // to the request.
  switch (TTradeRules(*product).CheckPendingChange(*order, stop, limit)) {
    case TTicketField::Stop:
      MarkRefused(*spnStop_, true);
      return;
    case TTicketField::Limit:
      MarkRefused(*spnLimit_, true);
      return;
    default:
      break;
  }
  // The change is a full copy of the order with only its stop and limit replaced.
  TCustBillItem change;
  change.Assign(*order);
  change.Stop = stop;
  change.Limit = limit;
  RunRequest(*btnModify_, [&](std::string& error) { return Trading().ModifyOrder(change, error); });
}

void TfrmOrderPendDlg::CancelOrder() {
  const TCustBillItem* order = Order();
  if (!order) {
    ShowInfo(this, MissingPendingOrderText(Resources()));
    return;
  }
  TCustBillItem cancel;
  // A cancellation sends the order unchanged, copied whole.
  cancel.Assign(*order);
  RunRequest(*btnCancelOrder_,
             [&](std::string& error) { return Trading().CancelOrder(cancel, error); });
}
