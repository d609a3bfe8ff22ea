#pragma once
// The main window. It lays out the regions and pages, holds the action
// table behind the menus and toolbars, keeps the title, the account summary
// line and the chart buttons current from the session's signals, shows the
// trade results nobody waited for, and confirms close-all and the exit. The
// views and dialogs come from the window areas (TExplorerArea), which listen
// to the session themselves; an action whose window no area provides stays
// hidden.
#include <QCoreApplication>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UGridLook.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TAppDM;
class TCustomerItem;
class TExplorerArea;
class TSYSResources;
struct TCloseAllOutcome;
struct TTradeResult;

// The regions a view can be placed in.
enum class TExplorerRegion { Quotes, Charts, Account };
// The lower pages, in tab order.
enum class TExplorerPage { Positions, PendOrders, History, News };

// The account summary line: HTML, red when the risk rate is not 0 and below
// `forceSell` + 20.
std::string AccountSummaryHtml(const TCustomerItem& customer, int forceSell,
                               TSYSResources& resources);
// "<SoftName>  <CustId>(<FirstName>)-<PRACTICE|LIVE>"
std::string ExplorerTitle(const std::string& softName, const TCustomerItem& customer,
                          TSYSResources& resources);
// "平仓所有: 已平仓 N 个." and, when positions stayed open, how many, why and
// which (ticket and symbol).
std::string CloseAllOutcomeText(const TCloseAllOutcome& outcome, TSYSResources& resources);
// A trade result nobody waited for: executed at its price, or refused with
// the text of its code.
std::string TradeResultText(const TTradeResult& result, uint16_t pushCode,
                            TSYSResources& resources);

class TfrmExplorer : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmExplorer(TAppDM& dm, QWidget* parent = nullptr);
  ~TfrmExplorer() override;

  TAppDM& DM() const { return dm_; }
  TSYSResources& Resources() const;

  // ---- Placing views (areas, in CreateViews) ----
  // Adds `view` to a region (views of one region stack top to bottom).
  void AddToRegion(TExplorerRegion region, QWidget* view, int stretch = 1);
  // Adds a lower page holding `view`; tabs keep the TExplorerPage order
  // whatever the order of the calls. `objectName` names the page (its tab
  // caption is translated by it); the view keeps its own name.
  void AddPage(TExplorerPage page, QWidget* view, const QString& objectName,
               const QString& caption);
  QWidget* Page(TExplorerPage page) const;  // the page holding the view
  void ShowPage(TExplorerPage page);
  QLabel* TickHint() const { return lblTickHint_; }
  QLabel* ChartHint() const { return lblChartKHint_; }
  // The status bar's line of the last trade result nobody waited for.
  QLabel* TradeResultLine() const { return lblTradeResult_; }

  // ---- Actions ----
  // Every action of the table exists from creation (objectName = its name)
  // and stays hidden until connected.
  QAction* Action(const std::string& name) const;
  // Makes the action visible and runs `handler` when it is triggered.
  void Connect(const std::string& name, std::function<void()> handler);

  // ---- Requests served by other areas; unset: the actions stay hidden ----
  // New-order dialog for `symbol`; side 0 sell, 1 buy; `pending` opens the
  // pending-order page.
  std::function<void(const std::string& symbol, int side, bool pending)> NewOrder;
  std::function<void(const std::string& billId)> ClosePosition;     // close dialog
  std::function<void(const std::string& billId)> StopLimit;         // stop/limit dialog
  std::function<void(const std::string& billId)> ViewPendingOrder;  // pending-order dialog
  std::function<void(const std::string& symbol)> ShowChart;         // chart tabs: open or show

  // ---- Selection ----
  // The quote board's selected row: remembered and shown in lblTickHint.
  void SelectSymbol(const std::string& symbol, const std::string& displayName);
  const std::string& SelectedSymbol() const { return selectedSymbol_; }
  // The position or pending-order grid's selected row.
  void SelectBill(const std::string& billId, const std::string& symbol);
  const std::string& SelectedBillId() const { return selectedBillId_; }
  // Opens a chart for a product (period M30), unless it is a reference rate.
  void OpenChart(const std::string& symbol);
  // The chart tabs' active chart: the two buttons follow its prices.
  void SetActiveChart(const std::string& symbol, int digits);
  const std::string& ActiveChartSymbol() const { return chartSymbol_; }

  // ---- Look and language ----
  bool DarkLook() const { return dark_; }
  void SetDarkLook(bool dark);
  // Green rising and red falling instead of red rising, in every look.
  bool GreenUp() const { return greenUp_; }
  void SetGreenUp(bool greenUp);
  // The quote board's filled price cells instead of the calm ones.
  void SetFilledQuotes(bool filled);
  // The grids' look: light (blue) or dark, with the trend colours chosen.
  TGridLook GridLook() const;
  void Retranslate();

  // ---- Remembered per user in user.cfg: geometry, splitters, page, look,
  //      the order of every sortable grid ----
  void SaveWindowState() const;
  // True when a geometry was restored at creation (else open maximised).
  bool RestoredGeometry() const { return restoredGeometry_; }

  // ---- Refreshes (the service's events call them; tests may too) ----
  void RefreshTitle();
  void RefreshSummary();
  QString SummaryText() const;
  bool TradingAllowed() const;
  // Close-all for the account: asks first, naming the count, while the
  // confirmation setting (remembered per account) is on; the outcome shows
  // in the trade-result line when the dealer has answered.
  void CloseAllPositions();
  // The start-up work: registers the tick observers, starts the price stream,
  // sends ClientReady, opens the first chart. Runs once, as soon as the
  // window is first shown (the event loop's next turn), so prices stream in
  // while the trader looks at the window.
  void StartUp();
  bool Started() const { return started_; }

  const std::vector<std::unique_ptr<TExplorerArea>>& Areas() const { return areas_; }

  // What the server's forced exit does after closing the window without a
  // question: ends the event loops and so the program. Tests replace it.
  std::function<void()> EndApplication = [] { QCoreApplication::exit(0); };

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The chart has the room first: on a narrow window the quote pane gives
  // back what it holds beyond two fifths of the width.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Applies the look to the palette and every grid, and tells the areas.
  void ApplyLooks();
  void CreateActions();
  void CreateMenusAndToolbars();
  void CreateLayout();
  void ConnectFrameActions();
  void ListenToSession();
  void ApplyTradingRules();
  void ShowCloseAll();
  void UpdateMenuVisibility();
  void ShowChartPrices(double bid, double ask);
  void ShowTradeOutcome(const std::string& text, bool failed);
  // Every second: the chart buttons greyed with the age of a stale price.
  void RefreshChartStaleness();
  void ForcedExit();
  void StartProgram(const std::vector<std::string>& candidates, const std::string& actionName);
  void RestoreWindowState();
  std::string StateSection() const;

  TAppDM& dm_;
  std::vector<std::unique_ptr<TExplorerArea>> areas_;
  std::map<std::string, QAction*> actions_;
  std::vector<QMenu*> menus_;
  QTimer* idleTimer_ = nullptr;

  QSplitter* vertical_ = nullptr;
  QSplitter* upper_ = nullptr;
  QSplitter* lower_ = nullptr;
  std::map<TExplorerRegion, QVBoxLayout*> regions_;
  QTabWidget* pages_ = nullptr;
  std::map<TExplorerPage, QWidget*> pageViews_;
  QLabel* lblTickHint_ = nullptr;
  QLabel* lblChartKHint_ = nullptr;
  QLabel* lblCustInfo_ = nullptr;
  QLabel* lblTradeResult_ = nullptr;
  QToolButton* btnSell_ = nullptr;
  QToolButton* btnBuy_ = nullptr;

  std::string selectedSymbol_, selectedSymbolName_;
  std::string selectedBillId_, selectedBillSymbol_;
  std::string chartSymbol_;
  int chartDigits_ = 2;
  int chartStaleSeconds_ = -1;  // the buttons' price: -1 fresh, else its age
  std::string sellCaption_, buyCaption_;
  bool dark_ = false;
  bool greenUp_ = false;
  bool filledQuotes_ = false;
  bool started_ = false;
  bool forcedExit_ = false;
  bool restoredGeometry_ = false;
};
