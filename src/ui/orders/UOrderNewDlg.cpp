/*
 * Builds the new-order dialog. A header with product selector, account and order type sits above a
 * stacked pair of pages, one for a market order and one for a pending order, both kept filled for
 * the selected product. OpenMarket or OpenPending prepares the chosen page and runs the dialog
 * modally. Submit reads the visible page into a TNewOrderEntry and lets TOrderTicket build and
 * check the request; it then either marks the refused editor or sends the request through
 * Trading(). After a refused submit, marksShown_ makes every later edit re-run the check until the
 * input passes. request_ keeps the last submitted order for DoneText.
 */
#include "ui/orders/UOrderNewDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "model/UCustomers.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "ui/UQtTranslate.h"
#include "ui/orders/UOrderWidgets.h"

TfrmOrderNewDlg::TfrmOrderNewDlg(TAppDM& core, QWidget* parent)
    : TfrmOrderPagesDlg(core, parent), header_(*this) {
  setObjectName("frmOrderNewDlg");
  setWindowTitle("订单");
  connect(header_.OrderType, &QComboBox::activated, this, &TfrmOrderNewDlg::ShowOrderType);
  pgMarket_ = BuildMarketPage();
  pgPending_ = BuildPendingPage();
  Pages().insertWidget(0, pgMarket_);
  Pages().insertWidget(1, pgPending_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header_.Panel);
  layout->addWidget(&Pages(), 1);
  setMinimumWidth(460);
  // The header is enabled only while one of these two pages is current, so it is greyed out on any
  // other page the stack shows.
  connect(&Pages(), &QStackedWidget::currentChanged, this, [this] {
    header_.Panel->setEnabled(CurrentPage() == pgMarket_ || CurrentPage() == pgPending_);
  });
  FormCreated();

  // FillProducts fills symbols_ in the selector's order, so a selector index is also an index into
  // symbols_. The handler below checks that range, and that the product still exists, before it
  // switches product_.
  header_.FillProducts(Products(), symbols_);
  header_.Account->setText(QString::fromStdString(Customer().CustId));
  StartTickWatch();
  const double lotFactor = Customer().LotUnit();
  // Both quantity lists are filled the same way, from the customer's lot unit and default
  // quantity.
  FillQuantities(*cbxMarketQty_, Core().Company.get(), lotFactor, 0, Customer().DefaultQty);
  FillQuantities(*cbxPendQty_, Core().Company.get(), lotFactor, 0, Customer().DefaultQty);
  connect(header_.Symbol, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || index >= int(symbols_.size())) return;
    if (!Products().FindItem(symbols_[index])) return;
    product_ = TProductRef(Products(), symbols_[index]);
    ProductChanged();
  });
  // The selector shows its first product until another is chosen.
  if (!symbols_.empty()) SelectSymbol(symbols_.front());

  // The two hint labels start hidden and drawn in kRefusedColor; MarkSide shows the one for a page
  // whose side is missing.
  for (QLabel* why : {lblMarketSideWhy_, lblPendSideWhy_}) {
    SetTranslateTag(*why, kUntranslatedTag);  // InitTexts gives the text
    why->setVisible(false);
    QPalette red = why->palette();
    red.setColor(QPalette::WindowText, kRefusedColor);
    why->setPalette(red);
  }
  // Every change of side, quantity, price or stop/limit goes to InputChanged, which does nothing
  // until a submit has been refused.
  for (QRadioButton* side : {rbMarketSell_, rbMarketBuy_, rbPendSell_, rbPendBuy_})
    connect(side, &QRadioButton::toggled, this, &TfrmOrderNewDlg::InputChanged);
  for (QComboBox* quantity : {cbxMarketQty_, cbxPendQty_}) {
    connect(quantity, &QComboBox::currentTextChanged, this, &TfrmOrderNewDlg::InputChanged);
    // Enter in the quantity submits at once, however the editor takes it.
    quantity->installEventFilter(this);
    // The filter sits on both the selector and its line edit, because either one may hold the
    // focus and receive the key.
    quantity->lineEdit()->installEventFilter(this);
  }
  for (QDoubleSpinBox* editor : std::initializer_list<QDoubleSpinBox*>{
           spnMarketStop_, spnMarketLimit_, spnPendPrice_, spnPendStop_, spnPendLimit_})
    connect(editor, &QDoubleSpinBox::valueChanged, this, &TfrmOrderNewDlg::InputChanged);
  for (TStopLimitEditor* row : {spnMarketStop_, spnMarketLimit_, spnPendStop_, spnPendLimit_})
    connect(row, &TStopLimitEditor::switched, this, &TfrmOrderNewDlg::InputChanged);
}

// Lays out the market page. The sides take rows 0 and 1 with bid and ask beside them, quantity and
// amount take row 2, and stop and limit take rows 3 and 4. Column 3 stretches and holds the side
// hint across both side rows.
QWidget* TfrmOrderNewDlg::BuildMarketPage() {
  auto* page = NewNamed<QWidget>(&Pages(), "pgMarket");
  auto* grid = new QGridLayout;
  rbMarketSell_ = NewNamed<QRadioButton>(page, "rbMarketSell", "回购");
  rbMarketBuy_ = NewNamed<QRadioButton>(page, "rbMarketBuy", "订货");
  lblMarketBid_ = NewNamed<QLabel>(page, "lblMarketBid");
  lblMarketAsk_ = NewNamed<QLabel>(page, "lblMarketAsk");
  // The button group makes sell and buy exclusive on this page.
  auto* sides = new QButtonGroup(page);
  sides->addButton(rbMarketSell_);
  sides->addButton(rbMarketBuy_);
  lblMarketSide_ = NewNamed<QLabel>(page, "lblMarketSide", "交易类型:");
  lblMarketSideWhy_ = NewNamed<QLabel>(page, "lblMarketSideWhy");
  grid->addWidget(lblMarketSide_, 0, 0);
  grid->addWidget(lblMarketSideWhy_, 0, 3, 2, 1);
  grid->addWidget(rbMarketSell_, 0, 1);
  grid->addWidget(lblMarketBid_, 0, 2);
  grid->addWidget(rbMarketBuy_, 1, 1);
  grid->addWidget(lblMarketAsk_, 1, 2);

  cbxMarketQty_ = NewNamed<QComboBox>(page, "cbxMarketQty");
  cbxMarketQty_->setEditable(true);
  lblMarketAmount_ = NewNamed<QLabel>(page, "lblMarketAmount");
  grid->addWidget(NewNamed<QLabel>(page, "lblMarketQty", "数量："), 2, 0);
  grid->addWidget(cbxMarketQty_, 2, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblMarketAmountCaption", "交易量："), 2, 2);
  grid->addWidget(lblMarketAmount_, 2, 3);
  // The amount label follows the quantity text as the trader types.
  connect(cbxMarketQty_, &QComboBox::currentTextChanged, this,
          [this] { RefreshAmount(*cbxMarketQty_, *lblMarketAmount_); });

  spnMarketStop_ = new TStopLimitEditor(*page, "MarketStop", "止损");
  spnMarketStop_->PlaceIn(*grid, 3);
  spnMarketLimit_ = new TStopLimitEditor(*page, "MarketLimit", "止盈");
  spnMarketLimit_->PlaceIn(*grid, 4);
  grid->setColumnStretch(3, 1);

  btnMarketSubmit_ = NewNamed<QPushButton>(page, "btnMarketSubmit", "提交");
  auto* cancel = NewNamed<QPushButton>(page, "btnMarketCancel", "取消");
  connect(btnMarketSubmit_, &QPushButton::clicked, this, &TfrmOrderNewDlg::Submit);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(ButtonRow({btnMarketSubmit_, cancel}));
  return page;
}

// Lays out the pending page the same way as the market page, with the pending rows in between.
// Kind takes row 2, quantity row 3, and order price with its distance hint row 4; stop and limit
// take rows 5 and 6.
QWidget* TfrmOrderNewDlg::BuildPendingPage() {
  auto* page = NewNamed<QWidget>(&Pages(), "pgPending");
  auto* grid = new QGridLayout;
  rbPendSell_ = NewNamed<QRadioButton>(page, "rbPendSell", "回购");
  rbPendBuy_ = NewNamed<QRadioButton>(page, "rbPendBuy", "订货");
  lblPendBid_ = NewNamed<QLabel>(page, "lblPendBid");
  lblPendAsk_ = NewNamed<QLabel>(page, "lblPendAsk");
  auto* sides = new QButtonGroup(page);
  sides->addButton(rbPendSell_);
  sides->addButton(rbPendBuy_);
  lblPendSide_ = NewNamed<QLabel>(page, "lblPendSide", "交易类型:");
  lblPendSideWhy_ = NewNamed<QLabel>(page, "lblPendSideWhy");
  grid->addWidget(lblPendSide_, 0, 0);
  grid->addWidget(lblPendSideWhy_, 0, 3, 2, 1);
  grid->addWidget(rbPendSell_, 0, 1);
  grid->addWidget(lblPendBid_, 0, 2);
  grid->addWidget(rbPendBuy_, 1, 1);
  grid->addWidget(lblPendAsk_, 1, 2);
  // A user's click runs the side rule; checking a side from code does not.
  connect(rbPendSell_, &QRadioButton::clicked, this, &TfrmOrderNewDlg::PendingSideChosen);
  connect(rbPendBuy_, &QRadioButton::clicked, this, &TfrmOrderNewDlg::PendingSideChosen);

  cbxPendKind_ = NewNamed<QComboBox>(page, "cbxPendKind");
  grid->addWidget(NewNamed<QLabel>(page, "lblPendKind", "类别:"), 2, 0);
  grid->addWidget(cbxPendKind_, 2, 1);
  // A change of kind recomputes the order price through PendingKindChosen; PendingSideChosen
  // blocks this signal while it resets the kind.
  connect(cbxPendKind_, &QComboBox::currentIndexChanged, this, &TfrmOrderNewDlg::PendingKindChosen);

  cbxPendQty_ = NewNamed<QComboBox>(page, "cbxPendQty");
  cbxPendQty_->setEditable(true);
  lblPendAmount_ = NewNamed<QLabel>(page, "lblPendAmount");
  grid->addWidget(NewNamed<QLabel>(page, "lblPendQty", "数量:"), 3, 0);
  grid->addWidget(cbxPendQty_, 3, 1);
  grid->addWidget(NewNamed<QLabel>(page, "lblPendAmountCaption", "交易量："), 3, 2);
  grid->addWidget(lblPendAmount_, 3, 3);
  connect(cbxPendQty_, &QComboBox::currentTextChanged, this,
          [this] { RefreshAmount(*cbxPendQty_, *lblPendAmount_); });

  spnPendPrice_ = NewNamed<QDoubleSpinBox>(page, "spnPendPrice");
  lblPendPriceHint_ = NewNamed<QLabel>(page, "lblPendPriceHint");
  grid->addWidget(NewNamed<QLabel>(page, "lblPendPrice", "委托价格:"), 4, 0);
  grid->addWidget(spnPendPrice_, 4, 1);
  grid->addWidget(lblPendPriceHint_, 4, 2, 1, 2);

  spnPendStop_ = new TStopLimitEditor(*page, "PendStop", "止损");
  spnPendStop_->PlaceIn(*grid, 5);
  spnPendLimit_ = new TStopLimitEditor(*page, "PendLimit", "止盈");
  spnPendLimit_->PlaceIn(*grid, 6);
  grid->setColumnStretch(3, 1);

  btnPendSubmit_ = NewNamed<QPushButton>(page, "btnPendSubmit", "提交");
  auto* cancel = NewNamed<QPushButton>(page, "btnPendCancel", "取消");
  // Both pages' Submit buttons lead to the same slot, which reads whichever page PendingShown
  // names.
  connect(btnPendSubmit_, &QPushButton::clicked, this, &TfrmOrderNewDlg::Submit);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(ButtonRow({btnPendSubmit_, cancel}));
  return page;
}

// The order of items matters. Order type 0 is market and 1 is pending, which PendingShown and
// ShowOrderType rely on. Pending kind 1 is the second item added, and PendingKindChosen passes
// that test to the ticket.
void TfrmOrderNewDlg::InitTexts() {
  for (QRadioButton* sell : {rbMarketSell_, rbPendSell_}) sell->setText(ResQText("Sell", "卖出"));
  for (QRadioButton* buy : {rbMarketBuy_, rbPendBuy_}) buy->setText(ResQText("Buy", "买入"));
  header_.OrderType->addItem(ResQText("MarketBill", "市价订单"));
  header_.OrderType->addItem(ResQText("PendingBill", "挂单"));
  cbxPendKind_->addItem(ResQText("PendKindLimit", "止盈"));
  cbxPendKind_->addItem(ResQText("PendKindStop", "止损"));
  for (QLabel* why : {lblMarketSideWhy_, lblPendSideWhy_})
    why->setText(ResQText("ChooseSide", "请选择卖出或买入"));
}

bool TfrmOrderNewDlg::PendingShown() const {
  return header_.OrderType->currentIndex() == 1;
}

// A symbol that is not a known product, or not in the selector, is ignored and product_ stays as
// it was. An empty symbol therefore keeps the first product selected in the constructor.
void TfrmOrderNewDlg::SelectSymbol(const std::string& symbol) {
  if (!Products().FindItem(symbol)) return;
  const int index = header_.Select(symbols_, symbol);
  if (index < 0) return;
  product_ = TProductRef(Products(), symbols_[index]);
  ProductChanged();
}

// Resets both pages for product_: prices, amounts, distance hints, and the stop, limit and pending
// price editors. point is one unit of the last price decimal, so 2 decimals give 0.01, and
// StopPips 30 sets the stop editors' minimum and value to 0.30. The minimum is set first, so the
// old minimum cannot clamp the new value.
void TfrmOrderNewDlg::ProductChanged() {
  const TProductItem* product = product_.Get();
  if (!product) return;
  RefreshPrices();
  RefreshAmount(*cbxMarketQty_, *lblMarketAmount_);
  RefreshAmount(*cbxPendQty_, *lblPendAmount_);
  const QString fromPrice = ResQText("DistanceFromPrice", "距离当前价格 ");
  const QString fromOrder = ResQText("DistanceFromOrderPrice", "距离委托价 ");
  spnMarketStop_->SetProduct(*product, DistanceHint(fromPrice, *product, product->StopPips));
  spnMarketLimit_->SetProduct(*product, DistanceHint(fromPrice, *product, product->LimitPips));
  spnPendStop_->SetProduct(*product, DistanceHint(fromOrder, *product, product->StopPips));
  spnPendLimit_->SetProduct(*product, DistanceHint(fromOrder, *product, product->LimitPips));
  SetupPriceEditor(*spnPendPrice_, *product);
  lblPendPriceHint_->setText(DistanceHint(fromPrice, *product, product->HangPips));
  // The distance editors start at, and never go below, the product's minimum.
  const double point = std::pow(10.0, -PriceDecimals(*product));
  for (QDoubleSpinBox* stop : {spnMarketStop_, spnPendStop_}) {
    stop->setMinimum(product->StopPips * point);
    stop->setValue(product->StopPips * point);
  }
  for (QDoubleSpinBox* limit : {spnMarketLimit_, spnPendLimit_}) {
    limit->setMinimum(product->LimitPips * point);
    limit->setValue(product->LimitPips * point);
  }
  // The pending price starts HangPips points above the bid: Bid 1234.50, HangPips 50 and 2
  // decimals give 1235.00.
  spnPendPrice_->setValue(product->Bid + product->HangPips * point);
}

// Updates bid and ask on both pages, so the hidden page is already up to date when it is shown.
void TfrmOrderNewDlg::RefreshPrices() {
  const TProductItem* product = product_.Get();
  if (!product) return;
  const QString bid = PriceText(*product, product->Bid), ask = PriceText(*product, product->Ask);
  for (QLabel* label : {lblMarketBid_, lblPendBid_})
    ShowDialogPrice(*label, product_.Symbol(), bid, kSellPriceColor);
  for (QLabel* label : {lblMarketAsk_, lblPendAsk_})
    ShowDialogPrice(*label, product_.Symbol(), ask, kBuyPriceColor);
}

void TfrmOrderNewDlg::RefreshAmount(const QComboBox& quantity, QLabel& amount) {
  const TProductItem* product = product_.Get();
  if (!product) return;
  amount.setText(AmountText(quantity, *product));
}

// Only ticks for the selected symbol touch the price labels.
void TfrmOrderNewDlg::TickArrived(const TTickRecord& tick) {
  if (SameText(TickSymbol(tick), product_.Symbol())) RefreshPrices();
}

// Index 1 shows the pending page and anything else the market page. InputChanged then re-checks
// against the page just shown, when marks are on.
void TfrmOrderNewDlg::ShowOrderType(int index) {
  if (index == 1)
    ShowInputPage(*pgPending_, *btnPendSubmit_);
  else
    ShowInputPage(*pgMarket_, *btnMarketSubmit_);
  header_.OrderTypeLabel->setText(header_.OrderType->currentText());
  InputChanged();
}

// setCurrentIndex does not emit activated, so the page is shown by the explicit ShowOrderType
// call. Any side other than ttSell checks buy. With DisablePendBill set, the type selector is
// disabled and the dialog stays on the market page.
void TfrmOrderNewDlg::PrepareMarket(const std::string& symbol, TTradeType side) {
  BecomeTradeResultSink();
  SelectSymbol(symbol);
  header_.OrderType->setCurrentIndex(0);
  (side == TTradeType::ttSell ? rbMarketSell_ : rbMarketBuy_)->setChecked(true);
  ShowOrderType(0);
  if (Core().SysParams && Core().SysParams->GetBool("DisablePendBill", false))
    header_.OrderType->setEnabled(false);
}

// setChecked does not emit clicked, so the side rule runs here explicitly to set the pending price
// for the preselected side.
void TfrmOrderNewDlg::PreparePending(const std::string& symbol, TTradeType side) {
  BecomeTradeResultSink();
  SelectSymbol(symbol);
  header_.OrderType->setCurrentIndex(1);
  (side == TTradeType::ttSell ? rbPendSell_ : rbPendBuy_)->setChecked(true);
  PendingSideChosen();
  ShowOrderType(1);
}

bool TfrmOrderNewDlg::OpenMarket(const std::string& symbol, TTradeType side) {
  PrepareMarket(symbol, side);
  // Returns true only when exec ends with Accepted.
  return exec() == QDialog::Accepted;
}

bool TfrmOrderNewDlg::OpenPending(const std::string& symbol, TTradeType side) {
  PreparePending(symbol, side);
  return exec() == QDialog::Accepted;
}

// Side rule: resets the kind to its first item and lets TOrderTicket move the current price for
// the chosen side. Without a product nothing changes.
void TfrmOrderNewDlg::PendingSideChosen() {
  const TProductItem* product = product_.Get();
  if (!product) return;
  const QSignalBlocker quiet(cbxPendKind_);  // the side rule does not run the kind rule
  cbxPendKind_->setCurrentIndex(0);
  const TOrderTicket ticket(*product, Customer());
  spnPendPrice_->setValue(
      ticket.PendingPriceForSide(rbPendSell_->isChecked(), spnPendPrice_->value()));
}

// Kind rule: the ticket adjusts the current pending price for the side and for whether the second
// kind is chosen.
void TfrmOrderNewDlg::PendingKindChosen() {
  const TProductItem* product = product_.Get();
  if (!product) return;
  const TOrderTicket ticket(*product, Customer());
  spnPendPrice_->setValue(ticket.PendingPriceForKind(
      rbPendSell_->isChecked(), cbxPendKind_->currentIndex() == 1, spnPendPrice_->value()));
}

// Maps a field that CheckNewOrder refused to the editor on the visible page. TTicketField::None
// gives nullptr, which CheckInput reads as accepted. The order price has only a pending editor.
QWidget* TfrmOrderNewDlg::EditorOf(TTicketField field) const {
  const bool pending = PendingShown();
  switch (field) {
    case TTicketField::Quantity:
      return pending ? cbxPendQty_ : cbxMarketQty_;
    case TTicketField::OrderPrice:
      return spnPendPrice_;
    case TTicketField::Stop:
      return pending ? spnPendStop_ : spnMarketStop_;
    case TTicketField::Limit:
      return pending ? spnPendLimit_ : spnMarketLimit_;
    case TTicketField::None:
      break;
  }
  return nullptr;
}

// The button follows the visible page, which is what the quantity Enter key clicks.
QPushButton* TfrmOrderNewDlg::SubmitButton() const {
  return PendingShown() ? btnPendSubmit_ : btnMarketSubmit_;
}

// Colours one page's side caption and both of its radio buttons in kRefusedColor when refused, or
// back to the dialog's own text colour otherwise. The page's hint label is shown only when
// refused.
void TfrmOrderNewDlg::MarkSide(bool pending, bool refused) {
  QLabel* side = pending ? lblPendSide_ : lblMarketSide_;
  QPalette palette = side->palette();
  palette.setColor(QPalette::WindowText,
                   refused ? kRefusedColor : this->palette().color(QPalette::WindowText));
  side->setPalette(palette);
  const std::array<QRadioButton*, 2> choices =
      pending ? std::array{rbPendSell_, rbPendBuy_} : std::array{rbMarketSell_, rbMarketBuy_};
  for (QRadioButton* choice : choices) choice->setPalette(palette);
  (pending ? lblPendSideWhy_ : lblMarketSideWhy_)->setVisible(refused);
}

// Returns true when request holds an order that TOrderTicket accepts. Marks on both pages are
// cleared first, so nothing stays red from an earlier check or from the page no longer shown. Then
// at most one mark is set, either on the missing side or on the first refused editor.
bool TfrmOrderNewDlg::CheckInput(TCustBillItem& request) {
  const TProductItem* product = product_.Get();
  if (!product) return false;
  const bool pending = PendingShown();
  for (QWidget* editor :
       std::initializer_list<QWidget*>{spnMarketStop_, spnMarketLimit_, spnPendPrice_, spnPendStop_,
                                       spnPendLimit_, cbxMarketQty_, cbxPendQty_})
    MarkRefused(*editor, false);
  MarkSide(false, false);
  MarkSide(true, false);
  // Neither side chosen: the order has no direction, and nothing about it
  // can be checked yet.
  QRadioButton* sell = pending ? rbPendSell_ : rbMarketSell_;
  QRadioButton* buy = pending ? rbPendBuy_ : rbMarketBuy_;
  if (!sell->isChecked() && !buy->isChecked()) {
    MarkSide(pending, true);
    return false;
  }
  // Only the visible page is read, and a market entry carries no order price.
  TNewOrderEntry entry;
  entry.Pending = pending;
  entry.Sell = sell->isChecked();
  if (pending) {
    entry.Quantity = SelectedQuantity(*cbxPendQty_);
    entry.OrderPrice = spnPendPrice_->value();
    entry.UseStop = spnPendStop_->IsOn();
    entry.StopDistance = spnPendStop_->value();
    entry.UseLimit = spnPendLimit_->IsOn();
    entry.LimitDistance = spnPendLimit_->value();
  } else {
    entry.Quantity = SelectedQuantity(*cbxMarketQty_);
    entry.UseStop = spnMarketStop_->IsOn();
    entry.StopDistance = spnMarketStop_->value();
    entry.UseLimit = spnMarketLimit_->IsOn();
    entry.LimitDistance = spnMarketLimit_->value();
  }
  const TOrderTicket ticket(*product, Customer());
  // BuildNewOrder fills request before the check, so request holds the built order even when it is
  // refused.
  ticket.BuildNewOrder(entry, request);
  if (QWidget* refused = EditorOf(ticket.CheckNewOrder(request))) {
    MarkRefused(*refused, true);
    return false;
  }
  return true;
}

// Live re-check after a refused submit. The result goes into a throwaway probe, and marksShown_
// turns false once the input passes, which stops further checks until the next refused submit.
void TfrmOrderNewDlg::InputChanged() {
  if (!marksShown_) return;
  TCustBillItem probe;  // the request stays what "提交" built
  marksShown_ = !CheckInput(probe);
}

// A refused check leaves its marks and sends nothing. A market order is also held back when
// RefusedAsStale says so for the symbol; a pending order skips that test. ShowSent gets the send
// result and any error text.
void TfrmOrderNewDlg::Submit() {
  marksShown_ = !CheckInput(request_);
  if (marksShown_) return;
  if (!PendingShown() && RefusedAsStale(product_.Symbol())) return;
  std::string error;
  const bool sent = Trading().NewOrder(request_, error);
  ShowSent(sent, error);
}

bool TfrmOrderNewDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool quantity = watched == cbxMarketQty_ || watched == cbxPendQty_ ||
                          watched == cbxMarketQty_->lineEdit() || watched == cbxPendQty_->lineEdit();
    // Only a plain Enter, or the keypad's Enter, submits; any other modifier lets the key through.
    // Returning true keeps the key from reaching the selector.
    if (enter && quantity && !(key->modifiers() & ~Qt::KeypadModifier)) {
      // An editable selector would take the first Enter to accept its
      // completion; the trader meant "submit".
      SubmitButton()->click();
      return true;
    }
  }
  return TfrmOrderPagesDlg::eventFilter(watched, event);
}

// The done text combines the request last built by Submit with the bill id and price from the
// result.
std::string TfrmOrderNewDlg::DoneText(const TTradeResult& result) {
  return NewOrderDoneText(Resources(), Products(), request_, result.BillId, result.Price);
}

// Shows the page of the current order type again, and re-checks when marks are on.
void TfrmOrderNewDlg::ReturnToInput() {
  ShowOrderType(header_.OrderType->currentIndex());
}
