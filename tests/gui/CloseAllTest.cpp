// Close-all in the main window against a real dealer: the confirmation names
// the count and "No" sends nothing, the outcome shows in the status bar, the
// confirmation can be turned off (and stays off), and a result nobody waited
// for is shown too.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include <memory>
#include <string>

#include "Public/USYSResources.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"

namespace {

TEST(CloseAllText, SaysHowManyClosedAndWhichStayedOpenAndWhy) {
  TSYSResources resources;
  struct TCase {
    TCloseAllOutcome outcome;
    std::string text;
  } cases[] = {
      {{3, 3, {}, ""}, "平仓所有: 已平仓 3 个."},
      {{3, 1, {{"B7", "XAUUSD"}, {"B9", "EURUSD"}}, "停止交易，操作不能完成."},
       "平仓所有: 已平仓 1 个. 2 个未平仓 (停止交易，操作不能完成.): B7 XAUUSD, B9 EURUSD"},
      {{0, 0, {}, "操作被拒绝."}, "平仓所有: 已平仓 0 个. 操作被拒绝."},
  };
  for (const TCase& c : cases) EXPECT_EQ(CloseAllOutcomeText(c.outcome, resources), c.text);
  // Its words come from the language file; a text never acts as a format.
  resources.SetText("", "ResCloseAllClosed", "Close all: %d closed.", true);
  resources.SetText("", "ResCloseAllFailed", "%d still open (%s): %s", true);
  EXPECT_EQ(CloseAllOutcomeText(cases[1].outcome, resources),
            "Close all: 1 closed. 2 still open (停止交易，操作不能完成.): B7 XAUUSD, B9 EURUSD");
  resources.SetText("", "ResCloseAllClosed", "%s %d %s %d", true);
  EXPECT_EQ(CloseAllOutcomeText(cases[0].outcome, resources), "3 %d %s %d");
}

struct TCloseAllWindow : testing::Test {
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  TScriptedDialogs dialogs;

  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoadedCore(&error);
    ASSERT_TRUE(dm) << error;
    InstallMessageBoxes(*dm->Resources);
  }
  static std::string ResultLine(const TfrmExplorer& form) {
    return form.TradeResultLine()->text().toStdString();
  }
};

TEST_F(TCloseAllWindow, AsksWithTheCountAndShowsWhatHappened) {
  TfrmExplorer form(*dm);
  form.show();
  form.StartUp();
  QAction* closeAll = form.Action("actTrade_CloseALL");
  QAction* confirm = form.Action("actTrade_ConfirmCloseAll");
  ASSERT_TRUE(closeAll->isVisible());
  ASSERT_TRUE(confirm->isVisible());
  EXPECT_TRUE(confirm->isChecked()) << "on unless turned off";
  const int count = dm->Bills->Count();
  ASSERT_GE(count, 3);

  dialogs.Answers = {false};
  closeAll->trigger();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0], "确定平仓所有 " + std::to_string(count) + " 个持仓吗?");
  EXPECT_FALSE(dm->Session->CloseAllWaiting()) << "No sends nothing";
  EXPECT_EQ(dm->Bills->Count(), count);

  dialogs.Answers = {true};
  closeAll->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !ResultLine(form).empty(); }));
  EXPECT_EQ(ResultLine(form), "平仓所有: 已平仓 " + std::to_string(count) + " 个.");
  EXPECT_EQ(dm->Bills->Count(), 0);

  // Nothing left to close: it says so and asks nothing.
  dialogs.Shown.clear();
  closeAll->trigger();
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_EQ(ResultLine(form), "没有可平仓的持仓.");

  // A result nobody waited for still shows.
  ASSERT_TRUE(dm->Trading->CloseAll(dm->Customer->CustId));
  EXPECT_TRUE(WaitUntil([&] { return ResultLine(form) == "平仓所有开仓: 已成交"; }));
}

TEST_F(TCloseAllWindow, WithoutTheConfirmationItClosesAtOnceAndTheChoiceIsKept) {
  {
    TfrmExplorer form(*dm);
    form.Action("actTrade_ConfirmCloseAll")->trigger();
    EXPECT_FALSE(form.Action("actTrade_ConfirmCloseAll")->isChecked());
  }
  TfrmExplorer form(*dm);
  form.show();
  form.StartUp();
  EXPECT_FALSE(form.Action("actTrade_ConfirmCloseAll")->isChecked());
  const int count = dm->Bills->Count();
  form.Action("actTrade_CloseALL")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return !ResultLine(form).empty(); }));
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_EQ(ResultLine(form), "平仓所有: 已平仓 " + std::to_string(count) + " 个.");
}

}  // namespace
