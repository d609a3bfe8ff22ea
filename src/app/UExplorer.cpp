/*
 * Builds the main trading window: quotes beside a chart above, an account panel beside the bill
 * pages below, and menus and toolbars made from one action table. The constructor creates every
 * action hidden, lays out the regions, then lets each registered area create its views and hook
 * its handlers. Connect makes an action visible, and UpdateMenuVisibility hides menus and toolbars
 * left without visible actions. Session signals refresh the summary, the title, the chart's prices
 * and the trade outcomes. StartUp runs once after the first show to start ticks and the areas, and
 * the layout, look and sort orders are saved per customer in the user configuration file.
 */
#include "app/UExplorer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstring>

#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/UIniFile.h"
#include "Public/ULog.h"
#include "Public/UNumbers.h"
#include "Public/UProcesses.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "net/UTickContainer.h"
#include "app/UChannelStatus.h"
#include "app/UExplorerArea.h"
#include "ui/UGridEvents.h"
#include "ui/UQtTranslate.h"
#include "ui/UQvColGrid.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Puts the values, in order, in place of the "%s" and "%d" of a resource
// text; the text itself never acts as a format, whatever a language file holds.
std::string FillIn(std::string text, std::initializer_list<std::string> values) {
  // Each search starts after the last inserted value, so a value that itself holds "%s" or "%d" is
  // never filled again. The first placeholder of either kind is used: "%d 个未平仓 (%s): %s" with
  // {"2", "x", "A, B"} gives "2 个未平仓 (x): A, B". Spare values are dropped, and placeholders left
  // without a value stay as they are.
  size_t from = 0;
  for (const std::string& value : values) {
    const size_t s = text.find("%s", from), d = text.find("%d", from);
    // npos is the largest size_t, so min picks whichever kind was found when only one was.
    const size_t at = std::min(s, d);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

std::string FillFirst(const std::string& text, const std::string& value) {
  return FillIn(text, {value});
}

// Bit flags: an action's Rules may combine them, as in kTrade | kPend.
enum TActionRule : unsigned { kNone = 0, kTrade = 1, kPend = 2 };

struct TActionDef {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
  unsigned Rules;
};

// The action table: names, design captions (with their mnemonics) and the
// rules that disable them.
const TActionDef kActions[] = {
    {"actAccountRefresh", "刷新(&R)", "F5", kNone},
    {"actTrade_New", "新建订单(&N)", "F9", kTrade},
    {"actTrade_New2", "市价订单(&M)", "", kTrade},
    {"actTradePend_New", "委托订单(&P)", "", kTrade | kPend},
    {"actTradePend_New2", "委托订单(&P)", "", kTrade | kPend},
    {"actTrade_Close", "平仓(&C)", "", kTrade},
    {"actTrade_StopLimitDel", "修改或删除订单(&D)", "", kTrade},
    {"actTrade_CloseALL", "平仓所有(&A)", "", kTrade},
    {"actTrade_Sell", "卖出", "", kTrade},
    {"actTrade_Buy", "买入", "", kTrade},
    {"actTrade_ConfirmCloseAll", "平仓所有前确认", "", kNone},
    {"actChart", "图表(&G)", "", kNone},
    {"actView_Bill", "在手订单(&O)", "Ctrl+1", kNone},
    {"actView_PendBill", "委托订单(&E)", "Ctrl+2", kNone},
    {"actView_HistBill", "历史订单(&H)", "Ctrl+3", kNone},
    {"actView_DarkLook", "深色外观(&K)", "", kNone},
    {"actAccountPwd", "设置密码(&W)", "", kNone},
    {"actAccountInfo", "账户信息(&I)", "", kNone},
    {"actAccountRpt1", "客户报表(&S)", "", kNone},
    {"actAccountRpt2", "活动报表(&A)", "", kNone},
    {"actPay1", "银商转帐(&B)", "", kNone},
    {"actPay2", "农行托管(&C)", "", kNone},
    {"actSysMessages", "系统信息(&M)", "", kNone},
    {"actSysAbout", "关于平台(&A)", "", kNone},
    {"actSysExit", "退出系统(&X)", "", kNone},
    {"actTool_Cal", "计算器(&C)", "", kNone},
    {"actTool_Notepad", "记事本(&N)", "", kNone},
    {"actTool_MetalCal", "贵金属计算器(&P)", "", kNone},
    {"actChart_period_M1", "M1", "", kNone},
    {"actChart_period_M5", "M5", "", kNone},
    {"actChart_period_M15", "M15", "", kNone},
    {"actChart_period_M30", "M30", "", kNone},
    {"actChart_period_H1", "H1", "", kNone},
    {"actChart_period_H4", "H4", "", kNone},
    {"actChart_period_D1", "D1", "", kNone},
    {"actChart_period_W1", "W1", "", kNone},
    {"actChart_period_MN", "MN", "", kNone},
    {"actChart_CrossHairs", "十字线", "", kNone},
    {"actChart_Remove", "删除", "Del", kNone},
    {"actChart_Zoomin", "放大", "Up", kNone},
    {"actChart_Zoomout", "缩小", "Down", kNone},
    {"actChart_LineTrend", "趋势线", "", kNone},
    {"actChart_GannFan", "江恩角度线", "", kNone},
    {"actChart_FibonacciArcs", "弧形", "", kNone},
    {"actChart_FibonacciRetracements", "百分比线", "", kNone},
    {"actChart_AddText", "文字", "", kNone},
    {"actChart_StockBar", "蜡烛图", "", kNone},
    {"actChart_StockBar2", "竹节图", "", kNone},
    {"actChart_Option", "图表设置", "", kNone},
    {"actChart_Indicators", "指标设置", "", kNone},
};

// The three text roles are also given a dimmed colour for disabled widgets, so disabled actions
// look different in the dark look.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x23262B), base(0x16181B), text(0xE6E6E6), dim(0x7A7F87);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0x1E2125));
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x2D3137));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(0xFF5555));
  p.setColor(QPalette::Link, QColor(0x6EA8FF));
  p.setColor(QPalette::Highlight, QColor(0x26415E));
  p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
  p.setColor(QPalette::PlaceholderText, dim);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dim);
  return p;
}

// A caption without its mnemonic suffix "(&X)": what a toolbar button shows.
QString WithoutMnemonic(QString text) {
  // Removes a trailing "(&X)", then any other '&': "刷新(&R)" becomes "刷新", and "&Save" becomes
  // "Save".
  static const QRegularExpression suffix("\\(&.\\)$");
  text.remove(suffix);
  return text.remove('&');
}

}  // namespace

std::string AccountSummaryHtml(const TCustomerItem& c, int forceSell) {
  const double risk = c.RiskRate();
  std::string text =
      "账户 <B>" + c.CustId + "</B>&nbsp;&nbsp;&nbsp;&nbsp;余额 <B>" +
      FormatAmount(2, false, "", c.Balance) + "</B>&nbsp;&nbsp;&nbsp;&nbsp;净值 <B>" +
      FormatAmount(2, false, "", c.Equity) + "</B>&nbsp;&nbsp;&nbsp;&nbsp;浮动盈亏 <B>" +
      FormatAmount(2, false, "", c.MTMpl) + "</B>&nbsp;&nbsp;&nbsp;&nbsp;可用预付款 <B>" +
      FormatAmount(2, false, "", c.usblMrg) + "</B>&nbsp;&nbsp;&nbsp;&nbsp;风险率 <B>" +
      FormatAmount(2, false, "", risk) + "%</B>";
  // Shown in red once the risk rate nears the forced-sell level: with forceSell 70, a rate of 85
  // is red and 90 is not. A rate of exactly 0 is never red.
  if (risk != 0 && risk < forceSell + 20) text = "<font color=\"#FF0000\">" + text + "</font>";
  return text;
}

std::string ExplorerTitle(const std::string& softName, const TCustomerItem& customer,
                          TSYSResources& resources) {
  // An itype of 0 means a practice account, and every other value is shown as live. For example,
  // softName "S", CustId "1001", FirstName "A" on a live account gives "S  1001(A)-LIVE".
  const std::string kind = customer.itype == 0 ? resources.GetText("", "PRACTICE", "PRACTICE")
                                               : resources.GetText("", "LIVE", "LIVE");
  return softName + "  " + customer.CustId + "(" + customer.FirstName + ")-" + kind;
}

std::string CloseAllOutcomeText(const TCloseAllOutcome& outcome, TSYSResources& resources) {
  std::string text = FillIn(resources.GetText("", "ResCloseAllClosed", "平仓所有: 已平仓 %d 个."),
                            {std::to_string(outcome.Closed)});
  // Failed positions are listed as "id symbol", joined by commas, after their count and the
  // reason. With no failures, a reason alone is appended as it is.
  if (!outcome.Failed.empty()) {
    std::string which;
    for (const TCloseAllOutcome::TPosition& position : outcome.Failed)
      which += (which.empty() ? "" : ", ") + position.BillId + " " + position.Symbol;
    text += " " + FillIn(resources.GetText("", "ResCloseAllFailed", "%d 个未平仓 (%s): %s"),
                         {std::to_string(outcome.Failed.size()), outcome.Reason, which});
  } else if (!outcome.Reason.empty()) {
    text += " " + outcome.Reason;
  }
  return text;
}

std::string TradeResultText(const TTradeResult& result, uint16_t pushCode,
                            TSYSResources& resources) {
  // A close-all push is named as a whole, and any other result is named by its bill.
  const std::string subject =
      pushCode == trade_code::kCloseAllResult
          ? resources.GetText("", "SymbolCloseAll", "平仓所有开仓")
          : FillIn(resources.GetText("", "ResTradeOrder", "订单 %s"), {result.BillId});
  // A result that was not executed shows the text for the server's code, with no price.
  if (result.Status != kTradeStatusExecuted)
    return subject + ": " + resources.GetCodeText("", result.Code, default_text::kTrade);
  std::string text = subject + ": " + resources.GetText("", "ResTradeExecuted", "已成交");
  if (result.Price > 0) {
    char price[32];
    // to_chars writes the shortest form that reads back as the same double, so 1.25 becomes
    // "1.25". A price of zero or below is left out.
    const auto end = std::to_chars(price, price + sizeof price, result.Price).ptr;
    text += " " + std::string(price, end);
  }
  return text;
}

// The order matters. Actions exist before the layout and menus use them, and the areas create
// their views and pages before any handler is connected. ConnectFrameActions connects only view
// actions whose page exists, and ApplyTradingRules runs after the areas' ConnectActions has set
// the request hooks.
TfrmExplorer::TfrmExplorer(TAppDM& dm, QWidget* parent) : QMainWindow(parent), dm_(dm) {
  // FormCreate, in its order. The application-wide exception handler is
  // the program's (TCorvantaApplication), installed before any window.
  setObjectName("frmExplorer");
  setWindowTitle("Corvanta");
  CreateActions();
  CreateLayout();
  CreateMenusAndToolbars();

  for (const auto& entry : ExplorerAreas()) areas_.push_back(entry.Create(*this));
  for (auto& area : areas_) area->CreateViews();
  ConnectFrameActions();
  for (auto& area : areas_) area->ConnectActions();
  // Without a second trade host the second payment action stays hidden, even though an area may
  // have connected it.
  if (dm_.Distribution->TradeHost5B.empty()) Action("actPay2")->setVisible(false);

  Retranslate();
  ApplyTradingRules();
  UpdateMenuVisibility();
  RefreshSummary();
  statusBar()->setObjectName("stbMain");
  lblTradeResult_ = new QLabel;
  lblTradeResult_->setObjectName("lblTradeResult");
  statusBar()->addWidget(lblTradeResult_, 1);
  auto* tradeStatus = new TChannelStatus(*dm_.Session, TTradingSession::TChannel::Trading,
                                         Resources(), "ResTradeChannel", "交易");
  tradeStatus->setObjectName("lblTradeChannel");
  auto* priceStatus = new TChannelStatus(*dm_.Session, TTradingSession::TChannel::Prices,
                                         Resources(), "ResPriceChannel", "行情");
  priceStatus->setObjectName("lblPriceChannel");
  statusBar()->addPermanentWidget(tradeStatus);
  statusBar()->addPermanentWidget(priceStatus);
  // Qt calls slots in the order they were connected, so for the same signal the areas' handlers
  // run before these.
  ListenToSession();  // after the areas: the frame's own work comes last
  RestoreWindowState();

  // A single shot with zero interval, started from showEvent, so StartUp runs from the event loop
  // once the window is shown, not inside the constructor.
  idleTimer_ = new QTimer(this);
  idleTimer_->setObjectName("Timer_Idle");
  idleTimer_->setSingleShot(true);
  idleTimer_->setInterval(0);
  connect(idleTimer_, &QTimer::timeout, this, &TfrmExplorer::StartUp);
}

void TfrmExplorer::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // started_ and the active check keep repeated show events from starting it more than once.
  if (!started_ && !idleTimer_->isActive()) idleTimer_->start();
}

TfrmExplorer::~TfrmExplorer() {
  SaveWindowState();
  // Clearing the hook installed by ListenToSession keeps later forced-exit calls from reaching
  // this window.
  dm_.Trading->OnForcedExit = nullptr;
  areas_.clear();  // before the views they point at
}

TSYSResources& TfrmExplorer::Resources() const {
  return *dm_.Resources;
}

// ---- Layout -----------------------------------------------------------------

void TfrmExplorer::CreateLayout() {
  // Each region is a vertical box without margins, and its layout is kept in regions_ so
  // AddToRegion can append views to it.
  auto regionBox = [this](TExplorerRegion region, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    regions_[region] = layout;
    return box;
  };

  auto* quotes = regionBox(TExplorerRegion::Quotes, "pnQuotes");
  lblTickHint_ = new QLabel;
  lblTickHint_->setObjectName("lblTickHint");
  SetTranslateTag(*lblTickHint_, kUntranslatedTag);
  lblTickHint_->setContentsMargins(4, 2, 4, 2);
  // The tick hint is the first widget of the quotes region, above any view an area adds later.
  regions_[TExplorerRegion::Quotes]->addWidget(lblTickHint_);

  auto* charts = regionBox(TExplorerRegion::Charts, "pnCharts");
  auto* chartHeader = new QWidget;
  auto* headerLayout = new QHBoxLayout(chartHeader);
  headerLayout->setContentsMargins(4, 2, 4, 2);
  lblChartKHint_ = new QLabel;
  lblChartKHint_->setObjectName("lblChartKHint");
  lblChartKHint_->setTextFormat(Qt::RichText);
  SetTranslateTag(*lblChartKHint_, kUntranslatedTag);
  btnSell_ = new QToolButton;
  btnSell_->setObjectName("btnSell");
  btnBuy_ = new QToolButton;
  btnBuy_->setObjectName("btnBuy");
  for (QToolButton* button : {btnSell_, btnBuy_}) {
    SetTranslateTag(*button, kUntranslatedTag);
    button->setMinimumWidth(110);
  }
  btnSell_->setDefaultAction(Action("actTrade_Sell"));
  btnBuy_->setDefaultAction(Action("actTrade_Buy"));
  headerLayout->addWidget(lblChartKHint_, 1);
  headerLayout->addWidget(btnSell_);
  headerLayout->addWidget(btnBuy_);
  regions_[TExplorerRegion::Charts]->addWidget(chartHeader);
  // The chart's keys (the arrows zoom, Del removes a drawing) act only while
  // the chart has the focus; elsewhere the arrows move a grid's selection.
  for (const char* name : {"actChart_Zoomin", "actChart_Zoomout", "actChart_Remove"}) {
    Action(name)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    charts->addAction(Action(name));
  }

  auto* account = regionBox(TExplorerRegion::Account, "pnAccount");
  pages_ = new QTabWidget;
  pages_->setObjectName("pgcBills");

  // The quotes sit beside the charts, and the account sits beside the pages; the two rows are
  // stacked 3:2, and in each row the second pane takes the extra width.
  upper_ = new QSplitter(Qt::Horizontal);
  upper_->setObjectName("splUpper");
  upper_->addWidget(quotes);
  upper_->addWidget(charts);
  upper_->setStretchFactor(1, 1);
  lower_ = new QSplitter(Qt::Horizontal);
  lower_->setObjectName("splLower");
  lower_->addWidget(account);
  lower_->addWidget(pages_);
  lower_->setStretchFactor(1, 1);
  vertical_ = new QSplitter(Qt::Vertical);
  vertical_->setObjectName("splMain");
  vertical_->addWidget(upper_);
  vertical_->addWidget(lower_);
  vertical_->setStretchFactor(0, 3);
  vertical_->setStretchFactor(1, 2);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(vertical_, 1);
  lblCustInfo_ = new QLabel;
  lblCustInfo_->setObjectName("lblCustInfo");
  lblCustInfo_->setTextFormat(Qt::RichText);
  SetTranslateTag(*lblCustInfo_, kUntranslatedTag);
  lblCustInfo_->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(lblCustInfo_);
  setCentralWidget(central);
}

void TfrmExplorer::AddToRegion(TExplorerRegion region, QWidget* view, int stretch) {
  regions_.at(region)->addWidget(view, stretch);
}

void TfrmExplorer::AddPage(TExplorerPage page, QWidget* view, const QString& objectName,
                           const QString& caption) {
  // The page is a frame of its own, so the view keeps its name (a grid's
  // name is its resource class).
  auto* holder = new QWidget;
  holder->setObjectName(objectName);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  // Tabs stay in the enum's order whatever order the areas add them in: the index is the number of
  // pages already present with a smaller value. Adding page 2 while pages 0 and 3 exist inserts it
  // at index 1.
  int at = 0;
  for (const auto& [other, widget] : pageViews_)
    if (other < page) ++at;
  pageViews_[page] = holder;
  pages_->insertTab(at, holder, caption);
}

// Null when no area added that page; callers use this to skip what belongs to absent pages.
QWidget* TfrmExplorer::Page(TExplorerPage page) const {
  auto it = pageViews_.find(page);
  return it == pageViews_.end() ? nullptr : it->second;
}

void TfrmExplorer::ShowPage(TExplorerPage page) {
  if (QWidget* view = Page(page)) pages_->setCurrentWidget(view);
}

// ---- Actions, menus and toolbars ----------------------------------------------

void TfrmExplorer::CreateActions() {
  // Every action starts hidden, and Connect shows it once a handler exists, so actions that no
  // area or frame code serves never appear.
  for (const auto& def : kActions) {
    auto* action = new QAction(QString::fromUtf8(def.Caption), this);
    action->setObjectName(def.Name);
    // An empty shortcut string in the table means no shortcut.
    if (*def.Shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(def.Shortcut)));
    action->setVisible(false);
    actions_[def.Name] = action;
  }
  // Exclusive groups: the three page views, the nine chart periods (M30 checked at first) and the
  // two bar styles each allow one checked action.
  auto* pagesGroup = new QActionGroup(this);
  for (const char* name : {"actView_Bill", "actView_PendBill", "actView_HistBill"}) {
    Action(name)->setCheckable(true);
    pagesGroup->addAction(Action(name));
  }
  auto* periods = new QActionGroup(this);
  for (const char* name : {"actChart_period_M1", "actChart_period_M5", "actChart_period_M15",
                           "actChart_period_M30", "actChart_period_H1", "actChart_period_H4",
                           "actChart_period_D1", "actChart_period_W1", "actChart_period_MN"}) {
    Action(name)->setCheckable(true);
    // Period captions such as M1 are left as they are by the translator.
    SetTranslateTag(*Action(name), kUntranslatedTag);
    periods->addAction(Action(name));
  }
  Action("actChart_period_M30")->setChecked(true);
  auto* barStyles = new QActionGroup(this);
  for (const char* name : {"actChart_StockBar", "actChart_StockBar2"}) {
    Action(name)->setCheckable(true);
    barStyles->addAction(Action(name));
  }
  Action("actChart_StockBar")->setChecked(true);
  Action("actView_DarkLook")->setCheckable(true);
  Action("actTrade_ConfirmCloseAll")->setCheckable(true);
  // Confirmation before close-all is on at first; RestoreWindowState may turn it off.
  Action("actTrade_ConfirmCloseAll")->setChecked(true);
}

QAction* TfrmExplorer::Action(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TfrmExplorer::Connect(const std::string& name, std::function<void()> handler) {
  QAction* action = Action(name);
  // An unknown name is logged and ignored, so a typo never crashes the window but leaves nothing
  // connected.
  if (!action) {
    LogFmt("TfrmExplorer.Connect: no action %s", name.c_str());
    return;
  }
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  // Connecting also shows the action and rechecks which menus and toolbars have anything visible.
  action->setVisible(true);
  UpdateMenuVisibility();
}

void TfrmExplorer::CreateMenusAndToolbars() {
  const std::pair<const char*, const char*> icons[] = {{"actAccountRefresh", "refresh"},
                                                       {"actTrade_New", "neworder"},
                                                       {"actView_Bill", "positions"},
                                                       {"actView_PendBill", "pending"},
                                                       {"actView_HistBill", "history"},
                                                       {"actAccountRpt1", "report"},
                                                       {"actTool_Cal", "calculator"},
                                                       {"actAccountPwd", "password"},
                                                       {"actAccountInfo", "account"},
                                                       {"actSysAbout", "about"},
                                                       {"actSysExit", "exit"}};
  // The icons come from the application's Qt resources, named after each action's picture.
  for (const auto& [name, file] : icons)
    Action(name)->setIcon(QIcon(QString(":/corvanta/app/%1.png").arg(file)));

  auto addMenu = [this](const char* name, const char* title,
                        std::initializer_list<const char*> actions) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
    menu->setObjectName(name);
    for (const char* action : actions) {
      // An empty name in a menu's list stands for a separator.
      if (*action)
        menu->addAction(Action(action));
      else
        menu->addSeparator();
    }
    menus_.push_back(menu);
    return menu;
  };
  addMenu("mnuFile", "文件(&F)",
          {"actAccountPwd", "actAccountRefresh", "actSysMessages", "", "actSysExit"});
  addMenu("mnuTrade", "在线交易(&T)",
          {"actTrade_New", "actTradePend_New", "actTrade_Close", "actTrade_StopLimitDel",
           "actTrade_CloseALL", "actTrade_ConfirmCloseAll"});
  addMenu("mnuView", "视图(&V)",
          {"actView_Bill", "actView_PendBill", "actView_HistBill", "", "actChart",
           "actChart_Indicators", "actChart_Option", "", "actView_DarkLook"});
  addMenu("mnuFund", "资金管理(&M)", {"actPay1", "actPay2"});
  addMenu("mnuReport", "账户报表(&R)", {"actAccountRpt1", "actAccountRpt2", "actAccountInfo"});
  addMenu("mnuTools", "交易工具(&L)", {"actTool_MetalCal", "actTool_Cal", "actTool_Notepad"});
  addMenu("mnuHelp", "关于(&H)", {"actSysAbout"});

  // The large-button band.
  auto* main = addToolBar("tbMain");
  main->setObjectName("tbMain");
  main->setMovable(false);
  main->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  main->setIconSize(QSize(32, 32));
  for (const char* name : {"actAccountRefresh", "actTrade_New", "actView_Bill", "actView_PendBill",
                           "actView_HistBill", "actAccountRpt1", "actTool_Cal"})
    main->addAction(Action(name));
  auto* fundButton = new QToolButton;
  fundButton->setObjectName("btnFund");
  fundButton->setText("资金存取");
  fundButton->setIcon(QIcon(":/corvanta/app/fund.png"));
  fundButton->setIconSize(QSize(32, 32));
  fundButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  fundButton->setPopupMode(QToolButton::InstantPopup);
  auto* fundMenu = new QMenu(fundButton);
  fundMenu->setObjectName("mnuFundButton");
  fundMenu->addAction(Action("actPay1"));
  fundMenu->addAction(Action("actPay2"));
  fundButton->setMenu(fundMenu);
  // The fund button's toolbar slot starts hidden; UpdateMenuVisibility shows it when either
  // payment action is visible.
  QAction* fundSlot = main->addWidget(fundButton);
  fundSlot->setObjectName("tbFundSlot");
  fundSlot->setVisible(false);
  for (const char* name : {"actAccountPwd", "actAccountInfo"}) main->addAction(Action(name));

  auto* periods = addToolBar("tbPeriods");
  periods->setObjectName("tbPeriods");
  for (const auto& def : kActions)
    if (std::strncmp(def.Name, "actChart_period_", 16) == 0) periods->addAction(Action(def.Name));
  auto* end = addToolBar("tbSystem");
  end->setObjectName("tbSystem");
  end->setMovable(false);
  end->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  end->setIconSize(QSize(32, 32));
  // The expanding spacer pushes about and exit to the right edge. It is named so that the
  // visibility check can ignore it.
  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  end->addWidget(spacer)->setObjectName("tbSpacer");
  end->addAction(Action("actSysAbout"));
  end->addAction(Action("actSysExit"));

  // The chart tools on a row of their own: beside the others they would not
  // fit a 1440-pixel screen and would push about and exit out of sight.
  addToolBarBreak();
  auto* tools = addToolBar("tbChartTools");
  tools->setObjectName("tbChartTools");
  for (const char* name : {"actChart_Zoomin", "actChart_Zoomout", "actChart_CrossHairs",
                           "actChart_LineTrend", "actChart_GannFan", "actChart_FibonacciArcs",
                           "actChart_FibonacciRetracements", "actChart_AddText", "actChart_Remove",
                           "actChart_StockBar", "actChart_StockBar2", "actChart_Option",
                           "actChart_Indicators"})
    tools->addAction(Action(name));
}

void TfrmExplorer::UpdateMenuVisibility() {
  // A menu, like the fund button, shows only when one of its actions does.
  for (QMenu* menu : menus_) {
    bool any = false;
    // Separators do not count, so a menu holding only separators and hidden actions is hidden.
    for (QAction* action : menu->actions()) any |= !action->isSeparator() && action->isVisible();
    menu->menuAction()->setVisible(any);
  }
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    bool any = false;
    for (QAction* action : bar->actions())
      any |= action->isVisible() && action->objectName() != "tbSpacer";
    bar->setVisible(any);
  }
  if (auto* slot = findChild<QAction*>("tbFundSlot"))
    slot->setVisible(Action("actPay1")->isVisible() || Action("actPay2")->isVisible());
}

void TfrmExplorer::ConnectFrameActions() {
  Connect("actAccountRefresh", [this] { dm_.RefreshAccount(); });
  Connect("actSysExit", [this] { close(); });
  Connect("actView_DarkLook", [this] { SetDarkLook(Action("actView_DarkLook")->isChecked()); });
  // Each tool tries the listed programs in order, and StartProgram reports when none of them
  // starts.
  Connect("actTool_Cal", [this] {
    StartProgram({"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"},
                 "actTool_Cal");
  });
  Connect("actTool_Notepad", [this] {
    StartProgram({"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed",
                  "leafpad", "featherpad"},
                 "actTool_Notepad");
  });
  const std::pair<const char*, TExplorerPage> views[] = {
      {"actView_Bill", TExplorerPage::Positions},
      {"actView_PendBill", TExplorerPage::PendOrders},
      {"actView_HistBill", TExplorerPage::History}};
  // View actions are connected only for pages an area created, so the others stay hidden.
  for (const auto& [name, page] : views)
    if (Page(page)) Connect(name, [this, page = page] { ShowPage(page); });
}

void TfrmExplorer::StartProgram(const std::vector<std::string>& candidates,
                                const std::string& actionName) {
  // A non-empty result from StartFirstProgram is taken as success, and nothing is shown.
  if (!StartFirstProgram(candidates).empty()) return;
  // Named as the menu names it, in the language shown.
  const std::string what = WithoutMnemonic(Action(actionName)->text()).toStdString();
  ShowInfo(this,
           FillFirst(Resources().GetText("", "ResNoProgram", "没有找到可用的%s程序,请先安装一个."),
                     what));
}

// The trading actions are the frame's, served by the areas' requests: an
// action appears once its request exists.
void TfrmExplorer::ApplyTradingRules() {
  // These helpers are copied into the handlers below. bill reads the selection at the moment of
  // the click, not at connection time.
  const auto bill = [this] { return selectedBillId_; };
  auto firstPosition = [this]() -> std::string {
    // The first position is read while holding the bill list's mutex.
    std::lock_guard lock(dm_.Bills->Mutex());
    return dm_.Bills->Count() ? dm_.Bills->Items(0)->BillId : std::string();
  };
  auto isPosition = [this](const std::string& id) {
    TCustBillItem* found = nullptr;
    return !id.empty() && dm_.Bills->FindBill(id, found);
  };
  auto isPending = [this](const std::string& id) {
    TCustBillItem* found = nullptr;
    return !id.empty() && dm_.PendBills->FindBill(id, found);
  };
  // Each group is connected only when an area has set its request hook, so its actions appear only
  // then. The Sell button passes 0 and Buy passes 1 as the second argument, and the third argument
  // asks for a pending order.
  if (NewOrder) {
    Connect("actTrade_New", [this] { NewOrder(selectedSymbol_, 1, false); });
    // The second variants use the selected bill's symbol whenever a bill is selected, and the
    // selected product's symbol otherwise.
    Connect("actTrade_New2", [this] {
      NewOrder(selectedBillId_.empty() ? selectedSymbol_ : selectedBillSymbol_, 1, false);
    });
    Connect("actTradePend_New", [this] { NewOrder(selectedSymbol_, 1, true); });
    Connect("actTradePend_New2", [this] {
      NewOrder(selectedBillId_.empty() ? selectedSymbol_ : selectedBillSymbol_, 1, true);
    });
    Connect("actTrade_Sell", [this] { NewOrder(chartSymbol_, 0, false); });
    Connect("actTrade_Buy", [this] { NewOrder(chartSymbol_, 1, false); });
  }
  if (ClosePosition)
    Connect("actTrade_Close", [=, this] {
      // With no bill selected, the first open position is closed. A selected pending order fails
      // isPosition, so nothing happens.
      const std::string id = bill().empty() ? firstPosition() : bill();
      if (isPosition(id)) ClosePosition(id);
    });
  if (StopLimit || ViewPendingOrder)
    Connect("actTrade_StopLimitDel", [=, this] {
      const std::string id = bill();
      // With no selection, the first position is modified; a selected position is modified itself;
      // a selected pending order is opened for viewing.
      if (id.empty()) {
        if (StopLimit && !firstPosition().empty()) StopLimit(firstPosition());
      } else if (isPosition(id)) {
        if (StopLimit) StopLimit(id);
      } else if (isPending(id) && ViewPendingOrder) {
        ViewPendingOrder(id);
      }
    });
  if (ShowChart) Connect("actChart", [this] { OpenChart(selectedSymbol_); });
  // Close-all is always connected, and ShowCloseAll then sets its visibility from BatchCloseAll,
  // overriding what Connect did.
  Connect("actTrade_CloseALL", [this] { CloseAllPositions(); });
  // Toggling the confirmation saves the window state at once, so the choice is kept without
  // waiting for the window to close.
  Connect("actTrade_ConfirmCloseAll", [this] { SaveWindowState(); });
  ShowCloseAll();

  // Enabling follows the table: kTrade actions need trading rights, and kPend actions also need
  // pending orders not disabled by DisablePendBill.
  const bool canTrade = TradingAllowed();
  const bool pendAllowed = !dm_.SysParams->GetBool("DisablePendBill", false);
  for (const auto& def : kActions) {
    bool enabled = true;
    if (def.Rules & kTrade) enabled = enabled && canTrade;
    if (def.Rules & kPend) enabled = enabled && pendAllowed;
    Action(def.Name)->setEnabled(enabled);
  }
}

void TfrmExplorer::ShowCloseAll() {
  for (const char* name : {"actTrade_CloseALL", "actTrade_ConfirmCloseAll"})
    Action(name)->setVisible(dm_.BatchCloseAll);
}

void TfrmExplorer::CloseAllPositions() {
  TTradingSession& session = *dm_.Session;
  // With confirmation off, close-all goes straight to the session with no count check.
  if (Action("actTrade_ConfirmCloseAll")->isChecked()) {
    const int count = session.OpenPositionCount();
    if (count == 0) {
      ShowTradeOutcome(Resources().GetText("", "ResCloseAllNothing", "没有可平仓的持仓."), false);
      return;
    }
    const std::string question = FillIn(
        Resources().GetText("", "ResCloseAllConfirm", "确定平仓所有 %d 个持仓吗?"),
        {std::to_string(count)});
    if (!AskYesNo(this, question)) return;
  }
  std::string error;
  // Only a refusal to start is shown here; the outcome of the closing arrives later through
  // closeAllFinished.
  if (!session.CloseAll(error)) ShowTradeOutcome(error, true);
}

void TfrmExplorer::ShowTradeOutcome(const std::string& text, bool failed) {
  // A label of the status bar rather than a passing message: menu hints do
  // not wipe it.
  lblTradeResult_->setText(Q(text));
  lblTradeResult_->setToolTip(Q(text));
  // Failures are red, and an empty style sheet brings back the default colour.
  lblTradeResult_->setStyleSheet(failed ? "color: #C53030;" : "");
  LogFmt("TfrmExplorer: %s", text.c_str());
}

bool TfrmExplorer::TradingAllowed() const {
  // Only a value of exactly 1 allows trading.
  return dm_.Customer->bCanTrade == 1;
}

// ---- Selection and charts ------------------------------------------------------

void TfrmExplorer::SelectSymbol(const std::string& symbol, const std::string& displayName) {
  selectedSymbol_ = symbol;
  selectedSymbolName_ = displayName;
  lblTickHint_->setText(Q(displayName));
}

void TfrmExplorer::SelectBill(const std::string& billId, const std::string& symbol) {
  selectedBillId_ = billId;
  selectedBillSymbol_ = symbol;
}

void TfrmExplorer::OpenChart(const std::string& symbol) {
  // Reference rates never open a chart, and neither does a symbol missing from the product list.
  if (!ShowChart || IsReferenceRate(symbol)) return;
  if (dm_.Products->FindItem(symbol)) ShowChart(symbol);
}

void TfrmExplorer::SetActiveChart(const std::string& symbol, int digits) {
  chartSymbol_ = symbol;
  chartDigits_ = digits;
  // The age is read before the prices are shown, so the buttons get the right suffix and colour at
  // once.
  chartStaleSeconds_ = dm_.Ticks->StaleSeconds(symbol);
  TTickRecord last;
  // Without a last tick that has a bid above zero, the buttons keep their earlier text.
  if (dm_.Ticks->GetLastTick(symbol, last) && last.Bid > 0) ShowChartPrices(last.Bid, last.Ask);
}

void TfrmExplorer::ShowChartPrices(double bid, double ask) {
  // A value below zero means fresh and adds no suffix. Otherwise 12 adds " (12 s)" after each
  // price, and the buttons turn grey.
  const std::string age =
      chartStaleSeconds_ < 0 ? "" : " (" + std::to_string(chartStaleSeconds_) + " s)";
  // The buttons show the actions' icon texts, which Retranslate has set.
  for (auto [name, text] : {std::pair{"actTrade_Sell", sellCaption_ + " " +
                                                           FormatPrice(chartDigits_, false, "", bid) + age},
                            std::pair{"actTrade_Buy", buyCaption_ + " " +
                                                          FormatPrice(chartDigits_, false, "", ask) + age}}) {
    Action(name)->setText(Q(text));
    Action(name)->setIconText(Q(text));
  }
  const QString look = chartStaleSeconds_ < 0 ? QString() : QStringLiteral("color: #9A9A9A;");
  // The style sheet is set only when it changes, because this runs on every tick of the chart's
  // symbol.
  for (QToolButton* button : {btnSell_, btnBuy_})
    if (button->styleSheet() != look) button->setStyleSheet(look);
}

void TfrmExplorer::RefreshChartStaleness() {
  // Called each second by StartUp's timer; the buttons are redrawn only when the age has changed.
  if (chartSymbol_.empty()) return;
  const int seconds = dm_.Ticks->StaleSeconds(chartSymbol_);
  if (seconds == chartStaleSeconds_) return;
  chartStaleSeconds_ = seconds;
  TTickRecord last;
  if (dm_.Ticks->GetLastTick(chartSymbol_, last) && last.Bid > 0) ShowChartPrices(last.Bid, last.Ask);
}

// ---- Service events, ticks, start-up ------------------------------------------------

void TfrmExplorer::ListenToSession() {
  TTradingSession& session = *dm_.Session;
  connect(&session, &TTradingSession::customerChanged, this, [this] {
    RefreshTitle();
    RefreshSummary();
  });
  connect(&session, &TTradingSession::figuresChanged, this, &TfrmExplorer::RefreshSummary);
  connect(&session, &TTradingSession::tickApplied, this, [this](const TTickRecord& tick, bool) {
    // A tick for the chart's symbol marks it fresh and redraws the buttons at once.
    if (!chartSymbol_.empty() && SameText(TickSymbol(tick), chartSymbol_)) {
      chartStaleSeconds_ = -1;  // it has just ticked
      ShowChartPrices(tick.Bid, tick.Ask);
    }
  });
  connect(&session, &TTradingSession::tradeResult, this,
          [this](const TTradeResult& result, uint16_t pushCode, bool claimed) {
            // A result that someone has claimed is left to them; only unclaimed ones reach the
            // status bar.
            if (claimed) return;
            ShowTradeOutcome(TradeResultText(result, pushCode, Resources()),
                             result.Status != kTradeStatusExecuted);
          });
  connect(&session, &TTradingSession::closeAllFinished, this,
          [this](const TCloseAllOutcome& outcome) {
            // Any failed position or any reason makes the outcome red.
            ShowTradeOutcome(CloseAllOutcomeText(outcome, Resources()),
                             !outcome.Failed.empty() || !outcome.Reason.empty());
          });
  dm_.Trading->OnForcedExit = [this](TClientTrading*) { ForcedExit(); };
}

void TfrmExplorer::StartUp() {
  // Runs once; later starts of the timer or direct calls return here.
  if (started_) return;
  started_ = true;
  // The captions are fixed here from the resources of this moment, and ShowChartPrices uses them
  // from then on.
  sellCaption_ = Resources().GetText("", "Sell", "卖出");
  buyCaption_ = Resources().GetText("", "Buy", "买入");
  // The order is kept: observers are registered, then ticks start, then the trading client is told
  // it is ready, and only then are the areas started.
  dm_.RegisterTickObservers();
  dm_.StartTicks(true);
  dm_.Trading->ClientReady();
  for (auto& area : areas_) area->Started();
  // When no area has set a chart by now, the chart of the first product is opened.
  if (chartSymbol_.empty() && dm_.Products->Count() > 0) OpenChart(dm_.Products->Items(0)->Symbol);
  // BatchCloseAll is read again here, as well as in ApplyTradingRules.
  ShowCloseAll();
  UpdateMenuVisibility();
  auto* ageing = new QTimer(this);
  ageing->setObjectName("tmrPriceAge");
  connect(ageing, &QTimer::timeout, this, &TfrmExplorer::RefreshChartStaleness);
  ageing->start(1000);
}

void TfrmExplorer::RefreshTitle() {
  setWindowTitle(Q(ExplorerTitle(dm_.Distribution->SoftName, *dm_.Customer, Resources())));
}

void TfrmExplorer::RefreshSummary() {
  // The forced-sell level is 70 when the parameter is missing.
  const int forceSell = dm_.SysParams->GetInt("Account_ForceSell", 70);
  const QString text = Q(AccountSummaryHtml(*dm_.Customer, forceSell));
  // The text is set only when it changes, because this runs on every figuresChanged.
  if (lblCustInfo_->text() != text) lblCustInfo_->setText(text);
}

QString TfrmExplorer::SummaryText() const {
  return lblCustInfo_->text();
}

// ---- Look and language ------------------------------------------------------------

void TfrmExplorer::SetDarkLook(bool dark) {
  dark_ = dark;
  // The palette is application-wide; the light look goes back to the style's standard palette.
  QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
  Action("actView_DarkLook")->setChecked(dark);
  // Every grid in the window follows the look, and then each area adjusts its own views.
  for (TQvColGrid* grid : findChildren<TQvColGrid*>()) {
    if (dark)
      grid->ApplyDarkLook();
    else
      grid->ApplyBlueLook();
  }
  for (auto& area : areas_) area->LookChanged(dark);
}

void TfrmExplorer::Retranslate() {
  TranslateWidget(Resources(), *this);
  // Icon texts, which the toolbar buttons show, are rebuilt from the translated texts without
  // their mnemonics.
  for (const auto& [name, action] : actions_) action->setIconText(WithoutMnemonic(action->text()));
  for (TQvColGrid* grid : findChildren<TQvColGrid*>()) {
    // Grids take their titles from the same resources.
    grid->Resources = &Resources();
    grid->LoadTitles();
  }
  RefreshTitle();
  for (auto& area : areas_) area->LanguageChanged();
}

// ---- Remembered state ---------------------------------------------------------------

std::string TfrmExplorer::StateSection() const {
  // One section per customer id, so each account keeps its own layout.
  return "Explorer_" + dm_.Customer->CustId;
}

void TfrmExplorer::SaveWindowState() const {
  TIniFile ini(JoinPath({dm_.AppPath(), kUserConfigFileName}));
  const std::string section = StateSection();
  // Geometry and splitter states are binary, so they are stored as hex text.
  auto hex = [](const QByteArray& bytes) { return bytes.toHex().toStdString(); };
  ini.WriteString(section, "Geometry", hex(saveGeometry()));
  ini.WriteString(section, "SplitMain", hex(vertical_->saveState()));
  ini.WriteString(section, "SplitUpper", hex(upper_->saveState()));
  ini.WriteString(section, "SplitLower", hex(lower_->saveState()));
  ini.WriteInteger(section, "Page", pages_->currentIndex());
  ini.WriteBool(section, "DarkLook", dark_);
  ini.WriteBool(section, "ConfirmCloseAll", Action("actTrade_ConfirmCloseAll")->isChecked());
  // Only sortable grids store a sort state, under "Sort_" followed by the grid's object name.
  for (const TQvColGrid* grid : findChildren<TQvColGrid*>())
    if (grid->isSortingEnabled())
      ini.WriteString(section, "Sort_" + grid->objectName().toStdString(), grid->SortState());
  std::string error;
  // A failed write is only logged.
  if (!ini.UpdateFile(&error)) LogFmt("TfrmExplorer: window state not saved: %s", error.c_str());
}

void TfrmExplorer::RestoreWindowState() {
  TIniFile ini(JoinPath({dm_.AppPath(), kUserConfigFileName}));
  const std::string section = StateSection();
  auto bytes = [&](const char* key) {
    return QByteArray::fromHex(QByteArray::fromStdString(ini.ReadString(section, key, "")));
  };
  // Geometry is restored only when it was saved, and restoredGeometry_ records whether it was
  // applied.
  if (ini.ValueExists(section, "Geometry")) restoredGeometry_ = restoreGeometry(bytes("Geometry"));
  vertical_->restoreState(bytes("SplitMain"));
  upper_->restoreState(bytes("SplitUpper"));
  lower_->restoreState(bytes("SplitLower"));
  const auto page = ini.ReadInteger(section, "Page", 0);
  // A saved page index beyond the current number of tabs is ignored.
  if (page >= 0 && page < pages_->count()) pages_->setCurrentIndex(static_cast<int>(page));
  if (ini.ReadBool(section, "DarkLook", false)) SetDarkLook(true);
  // Missing keys give the defaults: the light look and confirmation on.
  Action("actTrade_ConfirmCloseAll")->setChecked(ini.ReadBool(section, "ConfirmCloseAll", true));
  for (TQvColGrid* grid : findChildren<TQvColGrid*>())
    grid->RestoreSortState(ini.ReadString(section, "Sort_" + grid->objectName().toStdString(), ""));
}

// ---- Leaving ----------------------------------------------------------------------

void TfrmExplorer::ForcedExit() {
  const std::string text = dm_.Trading->ForcedExitText();
  LogFmt("TfrmExplorer: forced exit by the server: %s", text.c_str());
  // Set before close() so that closeEvent does not ask for confirmation.
  forcedExit_ = true;
  ShowInfo(this, text);
  close();
  // EndApplication is optional; when set, it runs after close() returns.
  if (EndApplication) EndApplication();
}

void TfrmExplorer::closeEvent(QCloseEvent* event) {
  if (!forcedExit_) {
    const std::string text = FillFirst(
        Resources().GetText("", "ResSigoffSysConfirmMessage", "Are you sure exit the %s ?"),
        QApplication::applicationDisplayName().toStdString());
    // With the default headless hooks AskYesNo answers No, so a close by the user is refused until
    // a GUI installs its own hook.
    if (!AskYesNo(this, text)) {
      event->ignore();
      return;
    }
  }
  event->accept();
}
