// The order dialogs driven as a trader drives them, against a real
// corvanta-dealer: market and pending orders, refused input that never
// leaves the terminal, closing in part, stop and limit changes, pending
// orders changed and cancelled, a result that outlives its dialog, and an
// order on a link that dropped.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Public/UNumbers.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "protocol/UWireCodes.h"
#include "support/LoggedInWindowTest.h"
#include "ui/UUserDialogs.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/orders/UOrderDialogs.h"
#include "ui/orders/UOrderNewDlg.h"
#include "ui/orders/UOrderPendDlg.h"
#include "ui/orders/UOrderSellDlg.h"
#include "ui/orders/UOrderWidgets.h"

namespace {

// These codes are every result or list update the dealer sends for a trade. Counting them shows
// whether any request reached the dealer, because each accepted request brings at least one of
// them back.
bool IsTradePush(uint16_t code) {
  using namespace trade_code;
  return code == kMarketResult || code == kPendingResult || code == kCloseResult ||
         code == kCloseAllResult || code == kBillsUpdate || code == kPendBillsUpdate;
}

struct TOrderDialogs : TLoggedInWindowTest {
  TLogCapture log;
  std::vector<uint16_t> pushes;  // trade pushes the service received
  TQvOrderGridS positions;       // the position grid, fed as the main window feeds it

  // Login failures are fatal, so setup stops there. The grid is given the products before its
  // bills, and it reloads on each positionsChanged, as in the main window. The channel's receive
  // handler is wrapped so it records trade pushes and then calls the previous handler. Normal
  // processing therefore goes on unchanged, which requires Login to have set up the channel first.
  void SetUp() override {
    Login();
    if (HasFatalFailure()) return;
    positions.Products = dm->Products.get();
    positions.SetBills(dm->Bills.get());
    QObject::connect(dm->Session.get(), &TTradingSession::positionsChanged, &positions,
                     &TQvOrderGridS::Reload);
    auto& channel = dm->Trading->Channel();
    auto inner = channel.OnRecvCommand;
    channel.OnRecvCommand = [this, inner](TIPClientTrading* sender, uint16_t code,
                                          std::string_view data) {
      if (IsTradePush(code)) pushes.push_back(code);
      inner(sender, code, data);
    };
  }

  TProductItem& Product(const char* symbol) { return *dm->Products->FindItem(symbol); }
  // Pausing alone leaves one step possibly still in flight. A shock on AUDUSD answers
  // "ok\n<symbol> <bid>". Once the terminal shows that bid, every earlier price has arrived on the
  // same stream, so the test's own symbols hold still afterwards.
  void PausePrices() {
    ASSERT_EQ(home.Dealer().Admin({"pause-prices"}).substr(0, 2), "ok");
    // A step already on its way may still arrive; a price published now
    // follows it on the same stream. A product no test here trades is moved.
    const std::string answer = home.Dealer().Admin({"shock", "AUDUSD", "50"});
    ASSERT_EQ(answer.substr(0, 3), "ok\n") << answer;
    std::istringstream fields(answer.substr(3));
    std::string symbol;
    double bid = 0;
    fields >> symbol >> bid;
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(Product("AUDUSD").Bid - bid) < 1e-6; }));
  }
  // A round trip: answered after any result or update of an earlier request.
  void RoundTrip() {
    // The terms read back are thrown away; only the answer's place in the stream matters.
    TCompParams terms;
    dm->Trading->LoadCompParams(dm->Customer->CompId, terms);
  }
  // True when nothing reached the dealer since `mark`.
  bool NothingSentSince(size_t mark) {
    // mark is the size of pushes taken before the action under test. The round trip first lets any
    // push caused by that action arrive.
    RoundTrip();
    return pushes.size() == mark;
  }
  // The position's row in the grid, or null.
  const TBillGridModel::TRow* GridRow(const std::string& billId) {
    const int row = positions.Bills().RowOfBill(billId);
    return row >= 0 ? &positions.Bills().Row(row) : nullptr;
  }
  // This returns the first bill of the symbol whose itype matches the side, or an empty id when
  // none does.
  std::string FindBill(TCustBills& bills, const char* symbol, int side) {
    for (int i = 0; i < bills.Count(); ++i)
      if (bills.Items(i)->Symbol == symbol && bills.Items(i)->itype == side)
        return bills.Items(i)->BillId;
    return {};
  }
};

// A missing widget is reported as a failure naming it, and null is returned so the test goes on.
// Callers that cannot go on without the widget check the result with ASSERT.
template <class T>
T* Find(QWidget& dialog, const char* name) {
  T* widget = dialog.findChild<T*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

void Click(QWidget& dialog, const char* name) {
  auto* button = Find<QAbstractButton>(dialog, name);
  ASSERT_TRUE(button);
  // A hidden or disabled button would ignore the click silently, so its state is checked first.
  ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
  // On the indicator or the caption, where a user clicks, not in the empty
  // space a stretched layout cell gives a radio button.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

// Replaces the editor's text as a user would: select all, type.
void Type(QWidget& dialog, const char* name, const QString& text) {
  // For an editable combo box the keys go to its line edit. Ctrl+A selects all of the current text
  // so the typed text replaces it rather than adding to it.
  auto* editor = Find<QWidget>(dialog, name);
  ASSERT_TRUE(editor);
  QWidget* target = editor;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) target = combo->lineEdit();
  target->setFocus();
  QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(target, text);
}

// The price is formatted to the product's own decimals: with Digit 2, 1234.5 becomes "1234.50", as
// the spin boxes expect.
QString Price(const TProductItem& product, double price) {
  return QString::number(price, 'f', product.Digit);
}

QString PageName(TfrmOrderPagesDlg& dialog) {
  return dialog.CurrentPage()->objectName();
}

std::string DoneText(QWidget& dialog) {
  return Find<QLabel>(dialog, "lblDoneText")->text().toStdString();
}

TEST_F(TOrderDialogs, MarketBuyAndSellWithStopAndLimitEndOnTheDonePage) {
  // Both sides run the same dialog path; only the expected side values differ. The sell pass
  // submits with Enter and the buy pass with the button.
  for (TTradeType side : {TTradeType::ttBuy, TTradeType::ttSell}) {
    const bool sell = side == TTradeType::ttSell;
    const int count = dm->Bills->Count();
    TfrmOrderNewDlg dialog(*dm);
    dialog.PrepareMarket("XAUUSD", side);
    dialog.show();
    EXPECT_EQ(PageName(dialog), "pgMarket");
    EXPECT_EQ(Find<QRadioButton>(dialog, sell ? "rbMarketSell" : "rbMarketBuy")->isChecked(), true);
    EXPECT_EQ(Find<QRadioButton>(dialog, "rbMarketSell")->text(), "卖出");
    EXPECT_EQ(Find<QLabel>(dialog, "lblMarketBid")->palette().color(QPalette::WindowText),
              kSellPriceColor);
    EXPECT_EQ(Find<QLabel>(dialog, "lblMarketStopHint")->text(), "距离当前价格 3.00");
    Click(dialog, "chkMarketStop");
    Click(dialog, "chkMarketLimit");
    Type(dialog, "spnMarketStop", "8.00");
    Type(dialog, "spnMarketLimit", "9.00");
    if (sell) {
      // Enter submits from the keyboard alone.
      QTest::keyClick(Find<QWidget>(dialog, "spnMarketLimit"), Qt::Key_Return);
    } else {
      Click(dialog, "btnMarketSubmit");
    }
    // On a timeout the current page and any failure text are streamed, to show where the order
    // stopped.
    ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgDone"; }))
        << PageName(dialog).toStdString() << " "
        << Find<QLabel>(dialog, "lblFailedText")->text().toStdString();

    // Per the expected values, itype is 1 for a buy and 0 for a sell. The stop lies 8 below the
    // fill for a buy and the limit 9 above it: a buy filled at 1900.00 gives a stop of 1892.00 and
    // a limit of 1909.00. A sell mirrors both.
    const TCustBillItem& request = dialog.Request();
    EXPECT_EQ(request.stype, "MO");
    EXPECT_EQ(request.itype, sell ? 0 : 1);
    EXPECT_NEAR(request.Stop, request.OpenPrice + (sell ? 8 : -8), 1e-9);
    EXPECT_NEAR(request.Limit, request.OpenPrice + (sell ? -9 : 9), 1e-9);
    // The first capture is the new bill id and the second the fill price shown, which must equal
    // the position's OpenPrice exactly.
    const QRegularExpression text(QString("^市价订单 #(\\d+) \\n%1 1.00 伦敦金 \\n于价位: "
                                          "([0-9.]+) 成功$")
                                      .arg(sell ? "卖出" : "买入"));
    const auto match = text.match(QString::fromStdString(DoneText(dialog)));
    ASSERT_TRUE(match.hasMatch()) << DoneText(dialog);
    const std::string billId = match.captured(1).toStdString();
    // The row appears only after positionsChanged makes the grid reload, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return GridRow(billId) != nullptr; }));
    EXPECT_EQ(dm->Bills->Count(), count + 1);
    EXPECT_EQ(GridRow(billId)->Lots, 1);
    TCustBillItem* opened = nullptr;
    ASSERT_TRUE(dm->Bills->FindBill(billId, opened));
    EXPECT_EQ(opened->itype, request.itype);
    EXPECT_DOUBLE_EQ(opened->Stop, request.Stop);
    EXPECT_DOUBLE_EQ(opened->Limit, request.Limit);
    EXPECT_EQ(match.captured(2).toDouble(), opened->OpenPrice);

    QTest::keyClick(Find<QWidget>(dialog, "btnDoneOk"), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
}

TEST_F(TOrderDialogs, AStopTooCloseIsRedAndStaysHereAndAClearedBoxSendsNoStop) {
  // The limit keeps its default, the least distance allowed: a price step
  // between the dialog's quote and the dealer's fill would bring it too close.
  PausePrices();
  TfrmOrderNewDlg dialog(*dm);
  dialog.PrepareMarket("XAUUSD", TTradeType::ttBuy);
  dialog.show();
  Click(dialog, "chkMarketStop");
  Click(dialog, "chkMarketLimit");
  // The dealer widens the stop distance while the dialog is open.
  Product("XAUUSD").StopPips = 1000;
  const size_t mark = pushes.size();
  Click(dialog, "btnMarketSubmit");
  EXPECT_EQ(PageName(dialog), "pgMarket");
  EXPECT_TRUE(IsMarkedRefused(*Find<QWidget>(dialog, "spnMarketStop")));
  // Only the field at fault is marked; the other price fields stay clear.
  for (const char* other : {"spnMarketLimit", "spnPendPrice", "spnPendStop", "spnPendLimit"})
    EXPECT_FALSE(IsMarkedRefused(*Find<QWidget>(dialog, other))) << other;
  EXPECT_TRUE(NothingSentSince(mark));

  Click(dialog, "chkMarketStop");  // cleared
  Click(dialog, "btnMarketSubmit");
  EXPECT_FALSE(IsMarkedRefused(*Find<QWidget>(dialog, "spnMarketStop")));
  ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgDone"; }));
  // The cleared box sends a stop of zero, while the ticked limit keeps its default distance.
  EXPECT_EQ(dialog.Request().Stop, 0);
  EXPECT_NE(dialog.Request().Limit, 0);
  const std::string billId = QRegularExpression("#(\\d+)")
                                 .match(QString::fromStdString(DoneText(dialog)))
                                 .captured(1)
                                 .toStdString();
  TCustBillItem* opened = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->FindBill(billId, opened); }));
  EXPECT_EQ(opened->Stop, 0);
}

// A sell at Bid is inside the hang distance, so the terminal refuses it and stays on the page. The
// request is still built as "ES" before the check.
TEST_F(TOrderDialogs, APendingSellAtBidIsRefusedUnlessThereIsNoHangDistance) {
  PausePrices();
  TProductItem& gold = Product("XAUUSD");
  TfrmOrderNewDlg dialog(*dm);
  dialog.PreparePending("XAUUSD", TTradeType::ttSell);
  dialog.show();
  EXPECT_EQ(PageName(dialog), "pgPending");
  Type(dialog, "spnPendPrice", Price(gold, gold.Bid));
  size_t mark = pushes.size();
  Click(dialog, "btnPendSubmit");
  EXPECT_EQ(dialog.Request().stype, "ES");
  EXPECT_TRUE(IsMarkedRefused(*Find<QWidget>(dialog, "spnPendPrice")));
  EXPECT_EQ(PageName(dialog), "pgPending");
  EXPECT_TRUE(NothingSentSince(mark));

  // Without a hang distance the terminal lets it go; this dealer still
  // keeps its own distance and refuses it.
  gold.HangPips = 0;
  // With the hang distance at zero the local check passes. The dealer's bad-order answer then
  // shows its resource text on the failed page, and OK returns to the pending page with the input
  // kept.
  Click(dialog, "btnPendSubmit");
  EXPECT_FALSE(IsMarkedRefused(*Find<QWidget>(dialog, "spnPendPrice")));
  ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgFailed"; }));
  EXPECT_EQ(Find<QLabel>(dialog, "lblFailedText")->text().toStdString(),
            dm->Resources->GetCodeText("", result_code::kBadOrder, ""));
  Click(dialog, "btnFailedOk");
  EXPECT_EQ(PageName(dialog), "pgPending");
}

// The kind box still shows its first entry, but a buy 5 above Ask can only wait as a stop entry.
// The request goes as "ES", and the done text names the stop kind.
TEST_F(TOrderDialogs, APendingBuyAboveAskIsAStopEntryWhateverTheKindShows) {
  PausePrices();
  const TProductItem& gold = Product("XAUUSD");
  const int orders = dm->PendBills->Count();
  TfrmOrderNewDlg dialog(*dm);
  dialog.PreparePending("XAUUSD", TTradeType::ttBuy);
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cbxPendKind")->currentIndex(), 0);  // "止盈"
  Type(dialog, "spnPendPrice", Price(gold, gold.Ask + 5));
  Click(dialog, "btnPendSubmit");
  EXPECT_EQ(dialog.Request().stype, "ES");
  ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgDone"; }))
      << Find<QLabel>(dialog, "lblFailedText")->text().toStdString();
  const QRegularExpression text(
      QString("^预约订单 #(\\d+) \\n买入止损 1.00 伦敦金 \\n于价位: %1 成功$")
          .arg(QString::fromStdString(ShortestText(RoundTo(gold.Ask + 5, -2)))));
  EXPECT_TRUE(text.match(QString::fromStdString(DoneText(dialog))).hasMatch()) << DoneText(dialog);
  EXPECT_TRUE(WaitUntil([&] { return dm->PendBills->Count() == orders + 1; }));
}

TEST_F(TOrderDialogs, ChoosingASideOrAKindKeepsSelectorAndPriceInAgreement) {
  PausePrices();
  const TProductItem& gold = Product("XAUUSD");
  // This is the hang distance in price units: each HangPips step is taken as 0.01 of XAUUSD's
  // price.
  const double hang = gold.HangPips * 0.01;
  TfrmOrderNewDlg dialog(*dm);
  dialog.PreparePending("XAUUSD", TTradeType::ttSell);
  dialog.show();
  auto* kind = Find<QComboBox>(dialog, "cbxPendKind");
  auto* price = Find<QDoubleSpinBox>(dialog, "spnPendPrice");
  EXPECT_EQ(kind->currentIndex(), 0);
  // A sell with the first kind starts one hang distance above Bid. Choosing buy moves it one hang
  // distance below Ask, and choosing the stop kind moves it the same distance above Ask.
  EXPECT_NEAR(price->value(), gold.Bid + hang, 1e-9);

  Click(dialog, "rbPendBuy");
  EXPECT_EQ(kind->currentIndex(), 0);  // "止盈": a buy limit waits below Ask
  EXPECT_NEAR(price->value(), gold.Ask - hang, 1e-9);

  kind->setFocus();
  QTest::keyClick(kind, Qt::Key_Down);  // "止损"
  EXPECT_EQ(kind->currentIndex(), 1);
  EXPECT_NEAR(price->value(), gold.Ask + hang, 1e-9);

  // Switching back to sell resets the kind to its first entry, but the current price is kept
  // because it is already valid for a sell limit.
  Click(dialog, "rbPendSell");
  EXPECT_EQ(kind->currentIndex(), 0);
  EXPECT_NEAR(price->value(), gold.Ask + hang, 1e-9);  // above Bid + hang: a sell limit, kept
  QTest::keyClick(kind, Qt::Key_Down);
  EXPECT_NEAR(price->value(), gold.Bid - hang, 1e-9);  // a sell stop waits below Bid
}

// Stepping the order-type box down from the market page leaves the pending page with no side
// chosen.
TEST_F(TOrderDialogs, AnOrderWithoutASideIsMarkedAndEveryMarkGoesOnceMended) {
  PausePrices();
  const TProductItem& gold = Product("XAUUSD");
  TfrmOrderNewDlg dialog(*dm);
  dialog.PrepareMarket("XAUUSD", TTradeType::ttBuy);  // as F9 opens it
  dialog.show();
  // The pending page, where no side was chosen yet.
  auto* orderType = Find<QComboBox>(dialog, "cbxOrderType");
  orderType->setFocus();
  QTest::keyClick(orderType, Qt::Key_Down);
  ASSERT_EQ(PageName(dialog), "pgPending");
  auto* side = Find<QLabel>(dialog, "lblPendSide");
  auto* why = Find<QLabel>(dialog, "lblPendSideWhy");
  auto* price = Find<QWidget>(dialog, "spnPendPrice");
  ASSERT_FALSE(Find<QRadioButton>(dialog, "rbPendSell")->isChecked() ||
               Find<QRadioButton>(dialog, "rbPendBuy")->isChecked());
  const size_t mark = pushes.size();
  Click(dialog, "btnPendSubmit");
  EXPECT_EQ(PageName(dialog), "pgPending");
  // Only the side label and its reason are marked; the price is not.
  EXPECT_EQ(side->palette().color(QPalette::WindowText), kRefusedColor);
  EXPECT_TRUE(why->isVisible());
  EXPECT_EQ(why->text(), "请选择卖出或买入");
  EXPECT_FALSE(IsMarkedRefused(*price)) << "the side is the cause, not the price";
  EXPECT_TRUE(NothingSentSince(mark));

  // Choosing a side mends it: every mark goes without another "提交".
  Click(dialog, "rbPendSell");
  EXPECT_NE(side->palette().color(QPalette::WindowText), kRefusedColor);
  EXPECT_FALSE(why->isVisible());
  EXPECT_FALSE(IsMarkedRefused(*price));

  // A refused price stays red until it is mended, then goes by itself.
  Type(dialog, "spnPendPrice", Price(gold, gold.Bid));
  Click(dialog, "btnPendSubmit");
  EXPECT_TRUE(IsMarkedRefused(*price));
  // One whole price unit beyond the hang distance is valid, so editing alone clears the mark
  // without another submit.
  Type(dialog, "spnPendPrice", Price(gold, gold.Bid + gold.HangPips * 0.01 + 1));
  EXPECT_FALSE(IsMarkedRefused(*price));
  EXPECT_TRUE(NothingSentSince(mark));

  // The market page asks the same when it has no side.
  TfrmOrderNewDlg pending(*dm);
  pending.PreparePending("XAUUSD", TTradeType::ttSell);
  pending.show();
  auto* pendingType = Find<QComboBox>(pending, "cbxOrderType");
  pendingType->setFocus();
  QTest::keyClick(pendingType, Qt::Key_Up);
  ASSERT_EQ(PageName(pending), "pgMarket");
  Click(pending, "btnMarketSubmit");
  EXPECT_TRUE(Find<QLabel>(pending, "lblMarketSideWhy")->isVisible());
  EXPECT_TRUE(NothingSentSince(mark));
}

// On both pages, typing a quantity and pressing Enter once submits the order, and the done text
// carries the new quantity.
TEST_F(TOrderDialogs, OneEnterInTheQuantitySubmits) {
  for (const char* page : {"Market", "Pend"}) {
    const bool market = page == std::string("Market");
    TfrmOrderNewDlg dialog(*dm);
    if (market)
      dialog.PrepareMarket("XAUUSD", TTradeType::ttBuy);
    else
      dialog.PreparePending("XAUUSD", TTradeType::ttBuy);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    if (!market) {
      // Well below the market, so a tick while the order travels cannot bring
      // it inside the pending distance.
      auto* price = Find<QDoubleSpinBox>(dialog, "spnPendPrice");
      // Moving the price 20 below the dialog's pending price keeps a buy limit valid even if a
      // price tick arrives during the send.
      price->setValue(price->value() - 20.0);
    }
    // The editor's name is built from the page as either "cbxMarketQty" or "cbxPendQty".
    const QByteArray name = QByteArray("cbx") + page + "Qty";
    Type(dialog, name, "3");
    QTest::keyClick(Find<QComboBox>(dialog, name)->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgDone"; }))
        << page << " " << PageName(dialog).toStdString() << " "
        << Find<QLabel>(dialog, "lblFailedText")->text().toStdString();
    EXPECT_NE(DoneText(dialog).find(" 3.00 伦敦金"), std::string::npos) << DoneText(dialog);
  }
}

TEST_F(TOrderDialogs, APartialCloseShowsThreeLinesAndLeavesTheRest) {
  // The seeded two-lot EURUSD sell is assumed to be present in the home.
  const std::string billId = FindBill(*dm->Bills, "EURUSD", 0);  // the seeded 2-lot sell
  ASSERT_FALSE(billId.empty());
  TCustBillItem* position = nullptr;
  ASSERT_TRUE(dm->Bills->FindBill(billId, position));
  const std::string openPrice = ShortestText(position->OpenPrice);
  TfrmOrderSellDlg dialog(*dm);
  ASSERT_TRUE(dialog.PrepareClose(billId, 0));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "订单 # " + billId);
  EXPECT_EQ(PageName(dialog), "pgClose");
  EXPECT_EQ(Find<QComboBox>(dialog, "cbxCloseQty")->currentText(), "2.0");
  // Per the shown amounts, each EURUSD lot is 100000: 2 lots show 200000 and 1 lot shows 100000.
  EXPECT_EQ(Find<QLabel>(dialog, "lblCloseAmount")->text(), "200000");
  // A sell closes at Ask, shown in the buy colour, and follows the ticks.
  auto* closing = Find<QLabel>(dialog, "lblClosePrice");
  EXPECT_EQ(closing->palette().color(QPalette::WindowText), kBuyPriceColor);
  const QString first = closing->text();
  // The shock moves EURUSD, and the closing price label must follow the new Ask.
  ASSERT_EQ(home.Dealer().Admin({"shock", "EURUSD", "25"}).substr(0, 2), "ok");
  EXPECT_TRUE(WaitUntil([&] { return closing->text() != first; }));
  EXPECT_EQ(closing->text(), Price(Product("EURUSD"), Product("EURUSD").Ask));

  Type(dialog, "cbxCloseQty", "1");
  EXPECT_EQ(Find<QLabel>(dialog, "lblCloseAmount")->text(), "100000");
  Click(dialog, "btnCloseSubmit");
  ASSERT_TRUE(WaitUntil([&] { return PageName(dialog) == "pgDone"; }))
      << Find<QLabel>(dialog, "lblFailedText")->text().toStdString();
  // The done text has three lines: the order number, the original side, lots and open price, then
  // the part closed and its price.
  const QRegularExpression text(QString("^市价退单 #\\d+ \\n卖出 2.00 欧元/美元 于价位: %1 成功\\n"
                                        "退单 1.00 于价位 [0-9.]+$")
                                    .arg(QString::fromStdString(openPrice)));
  EXPECT_TRUE(text.match(QString::fromStdString(DoneText(dialog))).hasMatch()) << DoneText(dialog);
  EXPECT_TRUE(WaitUntil([&] { return GridRow(billId) && GridRow(billId)->Lots == 1; }));
  TCustBillItem* rest = nullptr;
  ASSERT_TRUE(dm->Bills->FindBill(billId, rest));
  EXPECT_EQ(TOrderTicket::RemainingLots(*rest), 1);
}

// Submitting unchanged values closes the dialog as rejected and sends nothing. The second dialog
// changes the stop with prices paused, so the distance check is against a still price.
TEST_F(TOrderDialogs, StopAndLimitChangeOrCloseWithoutARequestWhenUnchanged) {
  const std::string billId = FindBill(*dm->Bills, "XAUUSD", 1);
  ASSERT_FALSE(billId.empty());
  {
    TfrmOrderSellDlg dialog(*dm);
    ASSERT_TRUE(dialog.PrepareStopLimit(billId));
    dialog.show();
    EXPECT_EQ(PageName(dialog), "pgStopLimit");
    const size_t mark = pushes.size();
    Click(dialog, "btnSLSubmit");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(NothingSentSince(mark));
  }
  PausePrices();
  TfrmOrderSellDlg dialog(*dm);
  ASSERT_TRUE(dialog.PrepareStopLimit(billId));
  dialog.show();
  // By keyboard alone: the box, then its editor, which opens when the box is ticked.
  auto* box = Find<QCheckBox>(dialog, "chkSLStop");
  auto* stop = Find<QDoubleSpinBox>(dialog, "spnSLStop");
  // The editor follows its box in the focus chain and takes the box's caption as its accessible
  // name, so keyboard and screen-reader users reach it. It stays read-only until the box is
  // ticked.
  EXPECT_EQ(box->nextInFocusChain(), stop);
  EXPECT_EQ(stop->accessibleName(), box->text());
  EXPECT_TRUE(stop->isReadOnly());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(stop->isReadOnly());
  const TProductItem& gold = Product("XAUUSD");
  EXPECT_NEAR(stop->value(), gold.Bid - 3.00, 1e-9);  // the starting price of a buy's stop
  // One point closer than allowed is refused here.
  Type(dialog, "spnSLStop", Price(gold, gold.Bid - 2.99));
  Click(dialog, "btnSLSubmit");
  EXPECT_TRUE(IsMarkedRefused(*stop));
  EXPECT_TRUE(dialog.isVisible());
  // The target is rounded to two decimals so the exact comparison with the stored stop can hold.
  const double wanted = RoundTo(gold.Bid - 5, -2);
  Type(dialog, "spnSLStop", Price(gold, wanted));
  Click(dialog, "btnSLSubmit");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(WaitUntil([&] {
    TCustBillItem* position = nullptr;
    return dm->Bills->FindBill(billId, position) && position->Stop == wanted;
  }));
}

// With the terminal's stop distance at zero, the change passes the local check. The dealer then
// refuses it, and the scripted message box shows the bad-order text. The round trip makes sure any
// update has arrived before the stop and limit are compared with their old values.
TEST_F(TOrderDialogs, ARefusedPendingChangeKeepsTheOldValuesAndCancelIsImmediate) {
  const std::string billId = FindBill(*dm->PendBills, "GBPUSD", 1);  // a waiting buy stop
  ASSERT_FALSE(billId.empty());
  TCustBillItem* order = nullptr;
  ASSERT_TRUE(dm->PendBills->FindBill(billId, order));
  const double oldStop = order->Stop, oldLimit = order->Limit, open = order->OpenPrice;
  // The terminal believes in no stop distance; the dealer keeps its own.
  Product("GBPUSD").StopPips = 0;
  TfrmOrderPendDlg dialog(*dm);
  ASSERT_TRUE(dialog.Prepare(billId));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "委托订单 # " + billId);
  EXPECT_EQ(Find<QComboBox>(dialog, "cbxKind")->currentText().toStdString(),
            dm->Resources->GetText("", "BuyES", ""));
  Click(dialog, "chkStop");
  Type(dialog, "spnStop", Price(Product("GBPUSD"), open - 0.0001));
  Click(dialog, "btnModify");
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  EXPECT_EQ(dialogs->Shown[0], dm->Resources->GetCodeText("", result_code::kBadOrder, ""));
  RoundTrip();
  ASSERT_TRUE(dm->PendBills->FindBill(billId, order));
  EXPECT_EQ(order->Stop, oldStop);
  EXPECT_EQ(order->Limit, oldLimit);

  // Cancelling asks no question, closes the dialog as accepted, and the order leaves the pending
  // list once the dealer confirms.
  Click(dialog, "btnCancelOrder");
  EXPECT_EQ(dialogs->Shown.size(), 1u);  // no question asked
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(WaitUntil([&] { return !dm->PendBills->FindBill(billId, order); }));
}

TEST_F(TOrderDialogs, AResultAfterItsDialogClosedIsAnnouncedAndTheWaitingPageHoldsUntilThen) {
  const int count = dm->Bills->Count();
  auto dialog = std::make_unique<TfrmOrderNewDlg>(*dm);
  dialog->PrepareMarket("EURUSD", TTradeType::ttSell);
  dialog->show();
  // The dealer process is frozen, so the order's result cannot come back and the dialog stays on
  // its waiting page.
  home.Dealer().Signal(SIGSTOP);
  Click(*dialog, "btnMarketSubmit");
  ASSERT_EQ(PageName(*dialog), "pgWaiting");
  EXPECT_FALSE(Find<QWidget>(*dialog, "pnlHeader")->isEnabled());
  // Neither the frame nor Esc closes it; "取消操作" with No keeps waiting.
  EXPECT_FALSE(dialog->close());
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  // The scripted box answers No first, which keeps waiting, and then Yes, which closes the dialog
  // as rejected. After that no trade-result sink is left registered.
  dialogs->Answers = {false};
  Click(*dialog, "btnWaitingCancel");
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  EXPECT_EQ(dialogs->Shown[0],
            "无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行");
  dialogs->Answers = {true};
  Click(*dialog, "btnWaitingCancel");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dm->Trading->HasTradeResultSink());
  dialog.reset();

  QSignalSpy results(dm->Session.get(), &TTradingSession::tradeResult);
  // Once the dealer resumes, the result still arrives. Its third argument is false because no
  // dialog waits for it, and the position is still opened.
  home.Dealer().Signal(SIGCONT);
  ASSERT_TRUE(WaitUntil([&] { return results.count() == 1; }));
  EXPECT_FALSE(results[0][2].toBool()) << "nobody waits for it: announced for the window";
  EXPECT_TRUE(WaitUntil([&] { return dm->Bills->Count() == count + 1; }))
      << "the order was not withdrawn";
}

TEST_F(TOrderDialogs, AnOrderOnALinkThatDroppedFailsAtOnceWithTheNetworkText) {
  TfrmOrderNewDlg dialog(*dm);
  dialog.PrepareMarket("EURUSD", TTradeType::ttBuy);
  dialog.show();
  // The dealer is killed outright. Once the link reports down, submitting fails at once on the
  // terminal with the network text and writes exactly one refusal log line.
  home.Dealer().Kill(SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !dm->Trading->Connected(); }));
  Click(dialog, "btnMarketSubmit");
  EXPECT_EQ(PageName(dialog), "pgFailed");
  EXPECT_EQ(Find<QLabel>(dialog, "lblFailedText")->text().toStdString(),
            dm->Resources->GetCodeText("", result_code::kNetwork, default_text::kNetwork));
  EXPECT_EQ(log.Count("refused: the connection is down"), 1);
}

TEST_F(TOrderDialogs, ABillThatIsGoneOpensNothing) {
  const std::string position = FindBill(*dm->Bills, "XAUUSD", 1);
  const std::string pending = FindBill(*dm->PendBills, "GBPUSD", 1);
  TfrmOrderSellDlg sell(*dm);
  // Each dialog is given an id of the wrong kind: a pending order where a position is expected,
  // and the reverse. Each declines to open.
  EXPECT_FALSE(sell.OpenStopLimit(pending));  // not an open position: returns at once
  EXPECT_FALSE(sell.isVisible());
  TfrmOrderPendDlg pend(*dm);
  EXPECT_FALSE(pend.Prepare(position));
  // Through the main window's road the customer is told.
  EXPECT_FALSE(OpenPendingOrder(*dm, nullptr, "1999999"));
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  EXPECT_EQ(dialogs->Shown[0], MissingPendingOrderText(*dm->Resources));
  EXPECT_FALSE(OpenClosePosition(*dm, nullptr, pending));
  // An untradable product opens no dialog.
  Product("EURUSD").State = 0;
  EXPECT_FALSE(OpenNewOrder(*dm, nullptr, "EURUSD", TTradeType::ttBuy));
}

}  // namespace
