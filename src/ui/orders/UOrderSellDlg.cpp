/*
 * Serves an open position with two input pages on the base's stack: a market close with an
 * editable quantity, and a stop-loss/take-profit change. Fill looks up the position by bill id and
 * fills both pages; PrepareClose or PrepareStopLimit then picks the page, and the header's
 * order-type combo switches between the two. A close goes out through CloseOrder and then moves on
 * to the base's waiting, done and failed pages; its done text is built from copies of the position
 * and the close request kept at send. A stop/limit change goes through RunRequest instead. Prices
 * are refreshed on each tick for the symbol and by the base's timer.
 */
#include "ui/orders/UOrderSellDlg.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Public/UNumbers.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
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
// A value label a language switch leaves alone.
QLabel* ValueLabel(QWidget* page, const char* name) {
  auto* label = NewNamed<QLabel>(page, name);
  SetTranslateTag(*label, kUntranslatedTag);
  return label;
}
}  // namespace

TfrmOrderSellDlg::TfrmOrderSellDlg(TAppDM& core, QWidget* parent)
    : TfrmOrderPagesDlg(core, parent), header_(*this) {
  setObjectName("frmOrderSellDlg");
  setWindowTitle("Order #");
  header_.Symbol->setEnabled(false);
  // activated fires only on the user's choice. ShowType sets the index itself, which covers calls
  // made from code.
  connect(header_.OrderType, &QComboBox::activated, this, &TfrmOrderSellDlg::ShowType);
  pgClose_ = BuildClosePage();
  pgStopLimit_ = BuildStopLimitPage();
  // The input pages are inserted at indexes 0 and 1, ahead of the base's waiting, done and failed
  // pages.
  Pages().insertWidget(0, pgClose_);
  Pages().insertWidget(1, pgStopLimit_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_.Panel);
  layout->addWidget(&Pages(), 1);
  setMinimumWidth(460);
  // The header is enabled only on the two input pages, so the order type cannot be switched while
  // waiting or on an outcome page.
  connect(&Pages(), &QStackedWidget::currentChanged, this, [this] {
    header_.Panel->setEnabled(CurrentPage() == pgClose_ || CurrentPage() == pgStopLimit_);
  });
  FormCreated();
  header_.FillProducts(Products(), symbols_);
  header_.Account->setText(ToQt(Customer().CustId));
  // Tick watching starts once the form is built; TickArrived reacts only to ticks for the
  // position's symbol.
  StartTickWatch();
}

QWidget* TfrmOrderSellDlg::BuildClosePage() {
  auto* page = NewNamed<QWidget>(&Pages(), "pgClose");
  auto* grid = new QGridLayout;
  lblCloseSide_ = ValueLabel(page, "lblCloseSide");
  cbxCloseQty_ = NewNamed<QComboBox>(page, "cbxCloseQty");
  // The box is editable, so the trader may type a quantity; SubmitClose checks it against the lots
  // still open.
  cbxCloseQty_->setEditable(true);
  lblCloseAmount_ = ValueLabel(page, "lblCloseAmount");
  lblClosePrice_ = ValueLabel(page, "lblClosePrice");
  lblOpenPrice_ = ValueLabel(page, "lblOpenPrice");
  lblProfit_ = ValueLabel(page, "lblProfit");
  lblBillId_ = ValueLabel(page, "lblBillId");
  grid->addWidget(NewNamed<QLabel>(page, "lblCloseSideCaption", "订单类型:"), 0, 0);
  grid->addWidget(lblCloseSide_, 0, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblCloseQty", "数量："), 1, 0);
  grid->addWidget(cbxCloseQty_, 1, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblCloseAmountCaption", "交易量："), 1, 2);
  grid->addWidget(lblCloseAmount_, 1, 3);
  grid->addWidget(NewNamed<QLabel>(page, "lblClosePriceCaption", "当前价格："), 2, 0);
  grid->addWidget(lblClosePrice_, 2, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblOpenPriceCaption", "开仓价格："), 3, 0);
  grid->addWidget(lblOpenPrice_, 3, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblProfitCaption", "浮动盈亏:"), 4, 0);
  grid->addWidget(lblProfit_, 4, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblBillIdCaption", "订单号:"), 5, 0);
  grid->addWidget(lblBillId_, 5, 1);
  grid->setColumnStretch(3, 1);
  // Each edit or choice recomputes the amount label from the quantity.
  connect(cbxCloseQty_, &QComboBox::currentTextChanged, this,
          [this] { RefreshAmount(*cbxCloseQty_, *lblCloseAmount_); });

  btnCloseSubmit_ = NewNamed<QPushButton>(page, "btnCloseSubmit", "提交");
  auto* cancel = NewNamed<QPushButton>(page, "btnCloseCancel", "取消");
  connect(btnCloseSubmit_, &QPushButton::clicked, this, &TfrmOrderSellDlg::SubmitClose);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(ButtonRow({btnCloseSubmit_, cancel}));
  return page;
}

QWidget* TfrmOrderSellDlg::BuildStopLimitPage() {
  auto* page = NewNamed<QWidget>(&Pages(), "pgStopLimit");
  auto* grid = new QGridLayout;
  lblSLSide_ = ValueLabel(page, "lblSLSide");
  cbxSLQty_ = NewNamed<QComboBox>(page, "cbxSLQty");
  // On this page the quantity is shown only; the change request copies the position and replaces
  // just its stop and limit.
  cbxSLQty_->setEnabled(false);
  lblSLAmount_ = ValueLabel(page, "lblSLAmount");
  lblSLPrice_ = ValueLabel(page, "lblSLPrice");
  grid->addWidget(NewNamed<QLabel>(page, "lblSLSideCaption", "订单类型:"), 0, 0);
  grid->addWidget(lblSLSide_, 0, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblSLQty", "数量:"), 1, 0);
  grid->addWidget(cbxSLQty_, 1, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblSLAmountCaption", "交易量："), 1, 2);
  grid->addWidget(lblSLAmount_, 1, 3);
  grid->addWidget(NewNamed<QLabel>(page, "lblSLPriceCaption", "当前价格："), 2, 0);
  grid->addWidget(lblSLPrice_, 2, 1);
  spnSLStop_ = new TStopLimitEditor(*page, "SLStop", "止损:");
  spnSLStop_->PlaceIn(*grid, 3);
  spnSLStop_->SetStartingPrice([this] { return StartingPrice(true); });
  spnSLLimit_ = new TStopLimitEditor(*page, "SLLimit", "止盈:");
  spnSLLimit_->PlaceIn(*grid, 4);
  spnSLLimit_->SetStartingPrice([this] { return StartingPrice(false); });
  grid->setColumnStretch(3, 1);

  btnSLSubmit_ = NewNamed<QPushButton>(page, "btnSLSubmit", "提交");
  auto* cancel = NewNamed<QPushButton>(page, "btnSLCancel", "取消");
  connect(btnSLSubmit_, &QPushButton::clicked, this, &TfrmOrderSellDlg::SubmitStopLimit);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(ButtonRow({btnSLSubmit_, cancel}));
  return page;
}

void TfrmOrderSellDlg::InitTexts() {
  header_.OrderType->addItem(ResQText("MarketClose", "市价平仓"));
  header_.OrderType->addItem(ResQText("StopLimit", "止损止盈"));
}

TCustBillItem* TfrmOrderSellDlg::Position() const {
  TCustBillItem* position = nullptr;
  // The position is looked up in the open bills each time, so one closed by a push yields null.
  return !billId_.empty() && Core().Bills->FindBill(billId_, position) ? position : nullptr;
}

bool TfrmOrderSellDlg::Fill(const std::string& billId) {
  // The title is set before the lookup, so it names the bill id even when Fill fails.
  setWindowTitle(ToQt(FormatText(ResText("OrderCaption", "Order # %s"), {billId})));
  billId_ = billId;
  const TCustBillItem* position = Position();
  if (!position) return false;
  product_ = TProductRef(Products(), position->Symbol);
  const TProductItem* product = product_.Get();
  if (!product) return false;
  header_.Select(symbols_, product_.Symbol());
  const QString fromPrice = ResQText("DistanceFromPrice", "距离当前价格 ");
  spnSLStop_->SetProduct(*product, DistanceHint(fromPrice, *product, product->StopPips));
  spnSLLimit_->SetProduct(*product, DistanceHint(fromPrice, *product, product->LimitPips));

  // An itype of 0 reads as sell and any other value as buy. Both pages show the same side.
  const QString side = position->itype == 0 ? ResQText("Sell", "卖出") : ResQText("Buy", "买入");
  lblCloseSide_->setText(side);
  lblSLSide_->setText(side);
  const int remaining = TOrderTicket::RemainingLots(*position);
  for (QComboBox* quantity : {cbxCloseQty_, cbxSLQty_}) {
    // Signals are blocked while the lists are refilled, so the close box does not recompute the
    // amount during the refill; the amount labels are set directly below.
    const QSignalBlocker quiet(quantity);
    FillQuantities(*quantity, Core().Company.get(), Customer().LotUnit(), remaining, remaining);
  }
  // Both amount labels start at Amount minus CloseAmount, e.g. 10 and 4 give 6.
  const QString amount = QString::number(position->Amount - position->CloseAmount);
  lblCloseAmount_->setText(amount);
  lblSLAmount_->setText(amount);
  lblOpenPrice_->setText(
      ToQt(FormatAmount(PriceDecimals(*product), false, "", position->OpenPrice)));
  lblBillId_->setText(ToQt(position->BillId));
  spnSLStop_->Show(position->Stop);
  spnSLLimit_->Show(position->Limit);
  // Prices are drawn at once instead of waiting for the next tick or the next timer call.
  RefreshPrices();
  return true;
}

void TfrmOrderSellDlg::RefreshPrices() {
  const TCustBillItem* position = Position();
  const TProductItem* product = product_.Get();
  // The base's timer calls this from construction on, so it returns quietly until Fill has found a
  // position and its product.
  if (!position || !product) return;
  const double price = TOrderTicket(*product, Customer()).ClosingPrice(*position);
  const QString text = ToQt(FormatAmount(PriceDecimals(*product), false, "", price));
  // The closing price comes from the ticket for this position. itype 1 shows it in the sell colour
  // and any other value in the buy colour, with grey and an age while stale.
  const QColor color = position->itype == 1 ? kSellPriceColor : kBuyPriceColor;
  ShowDialogPrice(*lblClosePrice_, product_.Symbol(), text, color);
  ShowDialogPrice(*lblSLPrice_, product_.Symbol(), text, color);
  // The floating profit is the position's MTMpl with two decimals.
  lblProfit_->setText(ToQt(FormatPrice(2, false, "", position->MTMpl)));
}

void TfrmOrderSellDlg::RefreshAmount(const QComboBox& quantity, QLabel& amount) {
  if (const TProductItem* product = product_.Get()) amount.setText(AmountText(quantity, *product));
}

void TfrmOrderSellDlg::TickArrived(const TTickRecord& tick) {
  // Symbols are compared with SameText; ticks for other symbols are ignored.
  if (SameText(TickSymbol(tick), product_.Symbol())) RefreshPrices();
}

void TfrmOrderSellDlg::ShowType(int index) {
  // Setting the index here keeps the combo in step when the page is chosen from code, as
  // PrepareClose, PrepareStopLimit and ReturnToInput do.
  header_.OrderType->setCurrentIndex(index);
  // Index 1 shows the stop/limit page; every other index falls back to the close page.
  if (index == 1)
    ShowInputPage(*pgStopLimit_, *btnSLSubmit_);
  else
    ShowInputPage(*pgClose_, *btnCloseSubmit_);
  header_.OrderTypeLabel->setText(header_.OrderType->currentText());
}

bool TfrmOrderSellDlg::PrepareClose(const std::string& billId, int mode) {
  mode_ = mode;
  // Only the close path calls BecomeTradeResultSink, since only SubmitClose goes on to the waiting
  // page through ShowSent. mode_ is set even when Fill then fails.
  BecomeTradeResultSink();
  if (!Fill(billId)) return false;
  ShowType(0);
  return true;
}

bool TfrmOrderSellDlg::PrepareStopLimit(const std::string& billId) {
  if (!Fill(billId)) return false;
  ShowType(1);
  return true;
}

bool TfrmOrderSellDlg::OpenClose(const std::string& billId, int mode) {
  return PrepareClose(billId, mode) && exec() == QDialog::Accepted;
}

bool TfrmOrderSellDlg::OpenStopLimit(const std::string& billId) {
  return PrepareStopLimit(billId) && exec() == QDialog::Accepted;
}

double TfrmOrderSellDlg::StartingPrice(bool isStop) const {
  const TCustBillItem* position = Position();
  const TProductItem* product = product_.Get();
  // The result is zero when the position or its product is gone; otherwise the ticket derives the
  // starting price from the position.
  if (!position || !product) return 0;
  return TOrderTicket(*product, Customer()).PositionStartingPrice(*position, isStop);
}

void TfrmOrderSellDlg::SubmitClose() {
  const TCustBillItem* position = Position();
  const TProductItem* product = product_.Get();
  if (!position || !product) {  // closed or reloaded away meanwhile
    ShowFailed(ToQt(RefusedResultText(Resources(), result_code::kAlreadyClosed)));
    return;
  }
  const TOrderTicket ticket(*product, Customer());
  // The request is built into closeRequest_ from the selected quantity and mode_.
  ticket.BuildCloseRequest(*position, SelectedQuantity(*cbxCloseQty_), mode_, closeRequest_);
  const bool wholeLots =
      closeRequest_.Qty > 0 && closeRequest_.Qty <= TOrderTicket::RemainingLots(*position);
  MarkRefused(*cbxCloseQty_, !wholeLots);
  if (!wholeLots) return;
  // The staleness check comes after the quantity check, so a bad quantity is marked first; a stale
  // price puts up the failed page.
  if (RefusedAsStale(product_.Symbol())) return;
  // A copy of the position is kept, so DoneText still has the position when the result arrives,
  // whether or not the bills list still holds it.
  closedPosition_.Assign(*position);
  std::string error;
  const bool sent = Trading().CloseOrder(closeRequest_, error);
  ShowSent(sent, error);
}

void TfrmOrderSellDlg::SubmitStopLimit() {
  const TCustBillItem* position = Position();
  const TProductItem* product = product_.Get();
  if (!position || !product) {
    // Here a refusal is a message box rather than the failed page; this page does not wait on the
    // page stack.
    ShowInfo(this, RefusedResultText(Resources(), result_code::kAlreadyClosed));
    return;
  }
  const TTradeRules rules(*product);
  const double stop = spnSLStop_->Asked();
  const double limit = spnSLLimit_->Asked();
  // If both stop and limit are unchanged, compared by the product's price rule, the dialog closes
  // as Rejected without sending anything.
  if (rules.SamePrice(stop, position->Stop) && rules.SamePrice(limit, position->Limit)) {
    done(QDialog::Rejected);
    return;
  }
  // Both marks are cleared first, so that only a field refused now stays marked.
  MarkRefused(*spnSLStop_, false);
  MarkRefused(*spnSLLimit_, false);
  // The first field the rules name is marked and nothing is sent; any other result falls through
  // to the request.
  switch (rules.CheckPositionChange(*position, stop, limit)) {
    case TTicketField::Stop:
      MarkRefused(*spnSLStop_, true);
      return;
    case TTicketField::Limit:
      MarkRefused(*spnSLLimit_, true);
      return;
    default:
      break;
  }
  // The change is a full copy of the position with only its stop and limit replaced.
  TCustBillItem change;
  change.Assign(*position);
  change.Stop = stop;
  change.Limit = limit;
  RunRequest(*btnSLSubmit_,
             [&](std::string& error) { return Trading().ModifyOrder(change, error); });
}

std::string TfrmOrderSellDlg::DoneText(const TTradeResult& result) {
  // The done text is built from the copies kept at send, plus the bill id and price that the
  // result reports.
  return CloseDoneText(Resources(), Products(), closedPosition_, closeRequest_, mode_,
                       result.BillId, result.Price);
}

void TfrmOrderSellDlg::ReturnToInput() {
  // The failed page is reached only from the close path, through ShowSent, RefusedAsStale or the
  // missing-position case, so OK returns to the close page.
  ShowType(0);
}
