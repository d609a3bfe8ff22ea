// The main window when the link misbehaves, against a real dealer: a stall
// shows in red in the status bar, a stale price is greyed with its age and
// takes no market order, and a forced exit says why before the program ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/UExplorer.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "model/UCustBillItem.h"
#include "net/UTickContainer.h"
#include "support/TerminalHome.h"
#include "support/WithModal.h"
#include "ui/UUserDialogs.h"
#include "ui/orders/UOrderNewDlg.h"
#include "ui/quotes/UQvRateGrid.h"
#include "ui/quotes/UQvRatePanel.h"

namespace {

// Each test runs on a logged-in core with the main window started; message boxes go to dialogs,
// and EndApplication only counts calls, so a forced exit leaves the test process running.
struct TLinkWindow : testing::Test {
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  TScriptedDialogs dialogs;
  std::unique_ptr<TfrmExplorer> form;
  int ended = 0;

  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoggedInCore(&error);
    ASSERT_TRUE(dm) << error;
    InstallMessageBoxes(*dm->Resources);
    form = std::make_unique<TfrmExplorer>(*dm);
    form->EndApplication = [this] { ++ended; };
    form->show();
    form->StartUp();
    TSymbolTicks* gold = nullptr;
    // Waits for a first gold tick, so the tests start with live prices.
    ASSERT_TRUE(dm->Ticks->FindSymbol("XAUUSD", gold));
    ASSERT_TRUE(WaitUntil([&] { return gold->TickCount() > 0; }));
  }
  // SIGCONT comes first, so a dealer left stopped by a test is resumed; the window is then
  // destroyed before the core it uses.
  void TearDown() override {
    home.Dealer().Signal(SIGCONT);
    form.reset();
    dm.reset();
  }
  QString StatusText(const char* name) {
    return form->findChild<QLabel*>(name)->text();
  }
  // Opens the new-order dialog on XAUUSD, submits at market and hands the
  // dialog to `inspect` once its page is no longer the input page.
  void SubmitGold(const std::function<void(TfrmOrderNewDlg&)>& inspect) {
    // Gold is selected first so that actTrade_New opens the dialog on XAUUSD.
    form->SelectSymbol("XAUUSD", "XAUUSD");
    EXPECT_TRUE(WithModal<TfrmOrderNewDlg>(
        [&] { form->Action("actTrade_New")->trigger(); },
        [&](TfrmOrderNewDlg& dialog) {
          QTest::mouseClick(dialog.findChild<QWidget*>("btnMarketSubmit"), Qt::LeftButton);
          // The page leaves pgMarket once the submit has an outcome, either failed or done, and
          // only then is the dialog inspected.
          EXPECT_TRUE(
              WaitUntil([&] { return dialog.CurrentPage()->objectName() != "pgMarket"; }));
          inspect(dialog);
        }));
  }
};

TEST_F(TLinkWindow, AStallShowsInRedAndTheLinkComesBackConnected) {
  TIPClientTrading& channel = dm->Trading->Channel();
  // Short keep-alive and stall intervals make the stall show well inside the 5-second wait below.
  channel.SetKeepAliveInterval(200);
  channel.SetStallTimeout(500);
  EXPECT_TRUE(StatusText("lblTradeChannel").contains("已连接"));
  // SIGSTOP freezes the dealer's process: its sockets stay open but nothing is answered, which is
  // what the stall timeout detects.
  home.Dealer().Signal(SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return StatusText("lblTradeChannel").contains("无响应"); }, 5000));
  EXPECT_TRUE(StatusText("lblTradeChannel").contains("#C53030"));
  home.Dealer().Signal(SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return StatusText("lblTradeChannel").contains("已重新连接"); }, 10000));
  EXPECT_TRUE(dm->Trading->Online());
}

TEST_F(TLinkWindow, AStalePriceIsGreyedWithItsAgeAndTakesNoMarketOrder) {
  // Prices count as stale 300 ms after the last tick, and pausing them on the dealer lets the age
  // pass 1 second.
  dm->Ticks->StaleAfterMs = 300;
  home.Dealer().Admin({"pause-prices"});
  ASSERT_TRUE(WaitUntil([&] { return dm->Ticks->StaleSeconds("XAUUSD") >= 1; }, 5000));
  auto* grid = form->findChild<TQvRateGrid*>();
  ASSERT_NE(grid, nullptr);
  const int row = grid->FindRow("XAUUSD");
  ASSERT_GE(row, 0);
  EXPECT_TRUE(WaitUntil([&] {
    // The age is appended to the product's name and ends in "s)".
    return grid->Rates().CellText(row, TRateGridModel::colName).endsWith("s)");
  }, 3000));
  // A stale bid takes the palette's disabled text colour.
  EXPECT_EQ(grid->Rates().index(row, TRateGridModel::colBid)
                .data(Qt::ForegroundRole)
                .value<QColor>(),
            QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
  auto* panel = form->findChild<TQvRatePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(WaitUntil([&] {
    for (auto* tile : panel->findChildren<TQvTickControl*>())
      if (tile->Symbol() == "XAUUSD") return tile->Content().StaleSeconds >= 1;
    return false;
  }, 3000));
  // The chart's buttons, when they follow gold, age with it.
  form->SetActiveChart("XAUUSD", 2);
  EXPECT_TRUE(WaitUntil([&] { return form->Action("actTrade_Buy")->text().endsWith(" s)"); }, 3000));

  // The position count is saved so the test can check that the stale-price refusal opened nothing.
  const int positions = dm->Bills->Count();
  SubmitGold([&](TfrmOrderNewDlg& d) {
    EXPECT_EQ(d.CurrentPage()->objectName(), "pgFailed");
    EXPECT_TRUE(d.findChild<QLabel*>("lblFailedText")->text().contains("报价已过期"));
  });
  EXPECT_EQ(dm->Bills->Count(), positions);
  EXPECT_FALSE(dm->Trading->OrderInFlight());

  // Fresh prices again: the same order goes through.
  home.Dealer().Admin({"resume-prices"});
  // A negative age means the price is fresh again.
  ASSERT_TRUE(WaitUntil([&] { return dm->Ticks->StaleSeconds("XAUUSD") < 0; }, 5000));
  SubmitGold([&](TfrmOrderNewDlg& d) {
    EXPECT_TRUE(WaitUntil([&] { return d.CurrentPage()->objectName() == "pgDone"; }));
  });
  EXPECT_TRUE(WaitUntil([&] { return dm->Bills->Count() == positions + 1; }));
}

TEST_F(TLinkWindow, AForcedExitShowsTheDealersReasonBeforeTheProgramEnds) {
  home.Dealer().Admin({"kick", "8001", "风控检查"});
  ASSERT_TRUE(WaitUntil([&] { return ended == 1; }, 5000));
  ASSERT_FALSE(dialogs.Shown.empty());
  // The dealer's reason from the kick command follows the fixed text after a line break.
  EXPECT_EQ(dialogs.Shown.back(), "交易服务器已结束您的登录。\n原因: 风控检查");
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
