// The main window against a real dealer: start-up, ticks, the action rules,
// the summary line and title, the exit question and the forced exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <filesystem>

#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "app/UChannelStatus.h"
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "client/UAppDM.h"
#include "client/UTradingSession.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "net/UTickContainer.h"
#include "support/TerminalHome.h"
#include "support/TestSupport.h"
#include "ui/UUserDialogs.h"

namespace {

// An area as the real ones plug in: a page, a request, an action, hooks.
struct TProbeArea : TExplorerArea {
  static inline std::vector<std::string> orders;
  static inline int ticks = 0, started = 0;
  using TExplorerArea::TExplorerArea;
  void CreateViews() override {
    Form.AddPage(TExplorerPage::History, new QLabel("history"), "tabHistory", "交易记录");
    auto* positions = new QLabel("positions");
    positions->setObjectName("lblProbePositions");
    Form.AddPage(TExplorerPage::Positions, positions, "tabPositions", "持仓单");
    QObject::connect(Form.DM().Session.get(), &TTradingSession::tickApplied, positions,
                     [] { ++ticks; });
  }
  void ConnectActions() override {
    Form.NewOrder = [](const std::string& symbol, int side, bool pending) {
      orders.push_back(symbol + (side ? " buy" : " sell") + (pending ? " pending" : ""));
    };
    Form.Connect("actSysAbout", [] {});
  }
  void Started() override { ++started; }
};
REGISTER_EXPLORER_AREA(TProbeArea, 1000);

struct TRiskCustomer : TCustomerItem {
  double risk = 0;
  double RiskRate() const override { return risk; }
};

TEST(Explorer, SummaryLineTurnsRedBelowForceSellPlusTwenty) {
  TRiskCustomer c;
  c.CustId = "8001";
  c.Balance = 1234567.891;
  TSYSResources resources;
  struct TCase {
    double risk;
    bool red;
  } cases[] = {{89.99, true}, {90, false}, {0, false}, {150, false}, {12.5, true}};
  for (const TCase& k : cases) {
    c.risk = k.risk;
    const std::string html = AccountSummaryHtml(c, 70, resources);
    EXPECT_EQ(html.rfind("<font color=\"#FF0000\">", 0) == 0, k.red) << k.risk;
    EXPECT_NE(html.find("余额 <B>1,234,567.89</B>"), std::string::npos) << html;
  }
  c.risk = 89.99;
  EXPECT_NE(AccountSummaryHtml(c, 70, resources).find("风险率 <B>89.99%</B>"), std::string::npos);

  c.FirstName = "模拟客户";
  c.itype = 0;
  EXPECT_EQ(ExplorerTitle("Corvanta", c, resources), "Corvanta  8001(模拟客户)-模拟账户");
  c.itype = 1;
  resources.SetText("", "LIVE", "真实", true);
  EXPECT_EQ(ExplorerTitle("Corvanta", c, resources), "Corvanta  8001(模拟客户)-真实");
}

struct TExplorerFixture : testing::Test {
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  TScriptedDialogs dialogs;

  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoadedCore(&error);
    ASSERT_TRUE(dm) << error;
    InstallMessageBoxes(*dm->Resources);
    TProbeArea::orders.clear();
    TProbeArea::ticks = TProbeArea::started = 0;
  }
};

TEST_F(TExplorerFixture, StartsPricesOnceShownAndHandsTicksToAreas) {
  TfrmExplorer form(*dm);
  // Not before the window shows: the start-up step waits for it.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.Started());
  form.show();
  EXPECT_FALSE(form.Started());
  EXPECT_FALSE(dm->Ticks->Active());
  EXPECT_EQ(form.windowTitle().toStdString(),
            dm->Distribution->SoftName + "  8001(" + dm->Customer->FirstName + ")-模拟账户");
  // Then at once, on the event loop's next turn: no fixed delay before prices.
  ASSERT_TRUE(WaitUntil([&] { return form.Started(); }));
  EXPECT_TRUE(dm->Ticks->Active());
  EXPECT_EQ(TProbeArea::started, 1);
  QSignalSpy ticked(dm->Session.get(), &TTradingSession::tickApplied);
  ASSERT_TRUE(WaitUntil([&] { return ticked.count() >= 3; }));
  EXPECT_GE(TProbeArea::ticks, 3);
  EXPECT_TRUE(form.SummaryText().contains("账户 <B>8001</B>"));

  // Pages keep their order whatever the order they were added in (the real
  // areas of the program add theirs too).
  auto* pages = form.findChild<QTabWidget*>("pgcBills");
  const auto at = [&](const char* name) { return pages->indexOf(form.findChild<QWidget*>(name)); };
  ASSERT_GE(at("tabPositions"), 0);
  EXPECT_LT(at("tabPositions"), at("tabHistory"));
  // The page is named for its tab; the view on it keeps its own name.
  auto* view = form.findChild<QLabel*>("lblProbePositions");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), form.Page(TExplorerPage::Positions));
  EXPECT_EQ(pages->indexOf(view->parentWidget()), at("tabPositions"));
  form.Action("actView_HistBill")->trigger();
  EXPECT_EQ(pages->currentWidget()->objectName(), "tabHistory");
  // A page's action shows only when there is such a page.
  EXPECT_EQ(form.Action("actView_PendBill")->isVisible(),
            form.Page(TExplorerPage::PendOrders) != nullptr);
}

TEST_F(TExplorerFixture, ActionsAppearWithTheirWindowsAndFollowTheTradingRules) {
  {
    TfrmExplorer form(*dm);
    EXPECT_TRUE(form.Action("actSysAbout")->isVisible());
    ASSERT_TRUE(form.Action("actTrade_New")->isVisible());
    EXPECT_TRUE(form.Action("actTrade_New")->isEnabled());
    EXPECT_EQ(form.Action("actTrade_New")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_FALSE(form.Action("actPay2")->isVisible());  // TradeHost5B empty
    EXPECT_EQ(form.Action("actTrade_CloseALL")->isVisible(), dm->BatchCloseAll);
    form.SelectSymbol("XAUUSD", "黄金");
    form.Action("actTrade_New")->trigger();
    form.Action("actTradePend_New")->trigger();
    EXPECT_EQ(TProbeArea::orders, (std::vector<std::string>{"XAUUSD buy", "XAUUSD buy pending"}));
    // A menu shows only while one of its actions does.
    auto* fund = form.menuBar()->findChild<QMenu*>("mnuFund");
    ASSERT_NE(fund, nullptr);
    EXPECT_EQ(fund->menuAction()->isVisible(),
              form.Action("actPay1")->isVisible() || form.Action("actPay2")->isVisible());
  }
  // The dealer's demo account whose trading is stopped: it sees, it asks for nothing.
  dm.reset();
  std::string error;
  dm = home.LoadedCore(&error, "8002", "8002");
  ASSERT_TRUE(dm) << error;
  ASSERT_NE(dm->Customer->bCanTrade, 1);
  TfrmExplorer form(*dm);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (const char* name : {"actTrade_New", "actTrade_New2", "actTradePend_New", "actTrade_Sell",
                           "actTrade_Buy", "actTrade_Close", "actTrade_StopLimitDel",
                           "actTrade_CloseALL"})
    EXPECT_FALSE(form.Action(name)->isEnabled()) << name;
  EXPECT_TRUE(form.Action("actAccountRefresh")->isEnabled());
  TProbeArea::orders.clear();
  form.SelectSymbol("XAUUSD", "黄金");
  QTest::keyClick(&form, Qt::Key_F9);
  EXPECT_TRUE(TProbeArea::orders.empty());
}

TEST_F(TExplorerFixture, ExitAsksAndTheServersForcedExitOnlyTells) {
  TfrmExplorer form(*dm);
  int ended = 0;
  form.EndApplication = [&] { ++ended; };
  QApplication::setApplicationDisplayName("Corvanta");
  form.show();
  dialogs.Answers = {false};
  form.close();
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0], "你确定退出 Corvanta ?");

  dialogs.Shown.clear();
  home.Dealer().Admin({"kick", "8001"});
  EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
  // Told, without a reason from the dealer, and not asked.
  EXPECT_EQ(dialogs.Shown, std::vector<std::string>{"交易服务器已结束您的登录。"});
  EXPECT_TRUE(dialogs.Answers.empty());
  EXPECT_EQ(ended, 1);
}

TEST_F(TExplorerFixture, CalculatorAndTextEditorStartWhenInstalledOrSaySoWhenNot) {
  TfrmExplorer form(*dm);
  TempDir bin;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(bin.Path()));
  form.Action("actTool_Cal")->trigger();
  form.Action("actTool_Notepad")->trigger();
  EXPECT_EQ(dialogs.Shown, (std::vector<std::string>{"没有找到可用的计算器程序,请先安装一个.",
                                                     "没有找到可用的记事本程序,请先安装一个."}));
  // A calculator on the path that is not executable is passed over for the
  // next one that is.
  const char* script = "#!/bin/sh\n: > \"$0.ran\"\n";  // the path holds nothing else
  WriteAll(bin.File("gnome-calculator"), script);
  WriteAll(bin.File("kcalc"), script);
  std::filesystem::permissions(bin.File("kcalc"), std::filesystem::perms::owner_all);
  dialogs.Shown.clear();
  form.Action("actTool_Cal")->trigger();
  qputenv("PATH", path);
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(bin.File("kcalc.ran")); }));
  EXPECT_FALSE(std::filesystem::exists(bin.File("gnome-calculator.ran")));
}

TEST_F(TExplorerFixture, LookAndLayoutSurviveARestart) {
  {
    TfrmExplorer form(*dm);
    EXPECT_FALSE(form.DarkLook());
    EXPECT_FALSE(form.RestoredGeometry());
    form.resize(1000, 700);
    form.Action("actView_DarkLook")->trigger();
    EXPECT_TRUE(form.DarkLook());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x23262B));
    form.findChild<QTabWidget*>("pgcBills")->setCurrentIndex(1);
  }
  TfrmExplorer again(*dm);
  EXPECT_TRUE(again.DarkLook());
  EXPECT_TRUE(again.Action("actView_DarkLook")->isChecked());
  EXPECT_TRUE(again.RestoredGeometry());
  EXPECT_EQ(again.size(), QSize(1000, 700));
  EXPECT_EQ(again.findChild<QTabWidget*>("pgcBills")->currentIndex(), 1);
  again.SetDarkLook(false);
}

// Rising keeps its colour in the light and the dark look (red, or green with
// the setting); the dark look darkens the bars and menus too and keeps the
// type's size; the choices survive a restart.
TEST_F(TExplorerFixture, LooksKeepTheMeaningOfUpAndDown) {
  auto hue = [](const QColor& c) { return c.hslHue(); };
  auto red = [&](const QColor& c) { return hue(c) < 20 || hue(c) > 340; };
  auto green = [&](const QColor& c) { return hue(c) > 90 && hue(c) < 160; };
  {
    TfrmExplorer form(*dm);
    const TGridLook light = form.GridLook();
    for (bool greenUp : {false, true}) {
      form.SetGreenUp(greenUp);
      for (bool dark : {false, true}) {
        form.SetDarkLook(dark);
        const TGridLook look = form.GridLook();
        EXPECT_EQ(look.IsDark(), dark);
        EXPECT_TRUE(greenUp ? green(look.Up) : red(look.Up)) << dark << greenUp;
        EXPECT_TRUE(greenUp ? red(look.Down) : green(look.Down)) << dark << greenUp;
        EXPECT_EQ(look.FontSize, light.FontSize);
        EXPECT_EQ(look.RowHeight, light.RowHeight);
        EXPECT_FALSE(look.FilledFlash);
        const QColor bar = form.findChild<QToolBar*>("tbMain")->palette().color(QPalette::Window);
        EXPECT_EQ(bar.lightnessF() < 0.5, dark);
        const QColor tabs =
            form.findChild<QTabWidget*>("pgcBills")->tabBar()->palette().color(QPalette::Window);
        EXPECT_EQ(tabs.lightnessF() < 0.5, dark);
      }
    }
    form.Action("actView_FilledQuotes")->trigger();
    EXPECT_TRUE(form.GridLook().FilledFlash);
  }
  TfrmExplorer again(*dm);
  EXPECT_TRUE(again.GreenUp());
  EXPECT_TRUE(again.DarkLook());
  EXPECT_TRUE(again.GridLook().FilledFlash);
  EXPECT_TRUE(again.Action("actView_GreenUp")->isChecked());
  again.SetDarkLook(false);
}

// At 1024 pixels every tool bar shows all its buttons: none hides behind
// the overflow mark.
TEST_F(TExplorerFixture, EveryToolBarActionIsReachableAt1024Pixels) {
  TfrmExplorer form(*dm);
  form.resize(1024, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int buttons = 0;
  for (QToolBar* bar : form.findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    for (QAction* action : bar->actions()) {
      if (!action->isVisible() || action->isSeparator()) continue;
      QWidget* button = bar->widgetForAction(action);
      ASSERT_NE(button, nullptr) << action->objectName().toStdString();
      EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
      EXPECT_TRUE(bar->rect().contains(button->geometry())) << action->objectName().toStdString();
      ++buttons;
    }
  }
  EXPECT_GT(buttons, 30);

  // On a small screen the chart keeps the larger part of the upper row.
  form.resize(800, 515);
  const QList<int> upper = form.findChild<QSplitter*>("splUpper")->sizes();
  ASSERT_EQ(upper.size(), 2);
  EXPECT_GE(upper[1], upper[0] * 3 / 2);
  EXPECT_TRUE(form.Action("actChart_period_MN")->isVisible());
  EXPECT_TRUE(form.Action("actSysExit")->isVisible());
}

TEST_F(TExplorerFixture, StatusBarFollowsADroppedLine) {
  TfrmExplorer form(*dm);
  form.StartUp();
  auto statuses = form.findChildren<TChannelStatus*>();
  ASSERT_EQ(statuses.size(), 2);
  TChannelStatus* trade = statuses[0];
  EXPECT_EQ(trade->State(), TChannelStatus::TState::Connected);
  EXPECT_TRUE(trade->text().contains("已连接"));
  home.Dealer().Admin({"drop-connections"});
  ASSERT_TRUE(WaitUntil([&] { return trade->State() == TChannelStatus::TState::Down; }));
  EXPECT_TRUE(trade->text().contains("正在重新连接"));
  ASSERT_TRUE(WaitUntil([&] { return trade->State() == TChannelStatus::TState::Again; }, 15000));
  EXPECT_TRUE(trade->text().contains("已重新连接"));
}

}  // namespace
