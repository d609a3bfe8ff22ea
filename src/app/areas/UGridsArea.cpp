// The main window's quote board, account panel and the position,
// pending-order and history pages, wired to the frame's requests.
#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "Public/UAppFolder.h"
#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include <functional>
#include <vector>
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "net/UTickContainer.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/grids/UQvHistOrderGrid.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/grids/UQvPendOrderGridS.h"
#include "ui/quotes/UQvQuoteBoard.h"

namespace {

// Decodes a UTF-8 literal, so the Chinese captions and labels written in this file reach Qt
// intact.
QString Q(const char* text) { return QString::fromUtf8(text); }

// Joins a date edit and a time edit into one TDateTime to the second; milliseconds are dropped.
// The end fields' default of today at 23:59:59 thus gives the last whole second of today.
TDateTime ToDateTime(const QDate& date, const QTime& time) {
  return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                        time.second());
}

// Builds the quote board, the account grid and the three bill pages, then hooks them to the
// session's signals and to the form's requests and actions. CreateViews must run before
// ConnectActions, because the latter reads every view pointer set by the former.
class TGridsArea : public TExplorerArea {
 public:
  using TExplorerArea::TExplorerArea;

  void CreateViews() override;
  void ConnectActions() override;

  // The tiles take their labels when they are made.
  void LanguageChanged() override { board_->Panel().LoadProducts(); }

 private:
  // Every grid in this area gets the form's resources, the blue look and its titles through this
  // one step.
  void Prepare(TQvColGrid& grid);
  void ListenToSession();
  QWidget* CreateHistoryPage();
  void QueryHistory();
  void SelectProduct(const std::string& symbol);
  void UseContextMenu(QWidget& view, std::initializer_list<const char*> actions);
  void UseRowMenu(TQvColGrid& grid, std::vector<QAction*> actions,
                  std::function<void(int row)> rowChosen);
  std::vector<QAction*> HistoryActions();
  void CreateViewSwitch();

  // Null until CreateViews; history_ and the four date and time edits are set inside
  // CreateHistoryPage instead.
  TQvQuoteBoard* board_ = nullptr;
  TQvAccountInfoGrid* account_ = nullptr;
  TQvOrderGridS* positions_ = nullptr;
  TQvPendOrderGridS* pending_ = nullptr;
  TQvHistOrderGrid* history_ = nullptr;
  QDateEdit *startDate_ = nullptr, *endDate_ = nullptr;
  QTimeEdit *startTime_ = nullptr, *endTime_ = nullptr;
};

void TGridsArea::Prepare(TQvColGrid& grid) {
  grid.Resources = &Form.Resources();
  grid.ApplyBlueLook();
  grid.LoadTitles();
}

// The history page is built before ListenToSession, so history_ is already set when historyChanged
// is connected to it.
void TGridsArea::CreateViews() {
  TAppDM& dm = Form.DM();
  board_ = new TQvQuoteBoard;
  Prepare(board_->Grid());
  board_->Grid().EnableSorting();  // the dealer's order until a title is clicked
  board_->Grid().SetProducts(dm.Products.get());
  // The grid and the tile panel share one closure that asks the tick store how stale a symbol is;
  // it holds the TAppDM by reference.
  board_->Grid().StaleSecondsOf = board_->Panel().StaleSecondsOf =
      [&dm](const std::string& symbol) { return dm.Ticks->StaleSeconds(symbol); };
  board_->Panel().SYSResources = &Form.Resources();
  board_->Panel().SetProducts(dm.Products.get());
  // Grouped by tradability for the first load only; from then on the tiles flow.
  board_->Panel().GroupByTradable = false;
  // Whether the tiles show is read per customer id from the application folder, the same place
  // CreateViewSwitch saves the choice.
  board_->ShowTiles(LoadTilesChoice(GetAppPath(), dm.Customer->CustId));
  Form.AddToRegion(TExplorerRegion::Quotes, board_);

  account_ = new TQvAccountInfoGrid;
  Prepare(*account_);
  account_->SetCustomer(dm.Customer.get());
  Form.AddToRegion(TExplorerRegion::Account, account_);

  positions_ = new TQvOrderGridS;
  Prepare(*positions_);
  positions_->EnableSorting();
  positions_->Products = dm.Products.get();
  positions_->SetBills(dm.Bills.get());
  Form.AddPage(TExplorerPage::Positions, positions_, "tsBills", Q("持仓单"));

  pending_ = new TQvPendOrderGridS;
  Prepare(*pending_);
  pending_->EnableSorting();
  pending_->Products = dm.Products.get();
  pending_->SetShowMargin(dm.SysParams->GetBool("PendBillUseMrg", false));
  pending_->SetBills(dm.PendBills.get());
  Form.AddPage(TExplorerPage::PendOrders, pending_, "tsPendBills", Q("委托订单"));

  Form.AddPage(TExplorerPage::History, CreateHistoryPage(), "tsHistBills", Q("交易记录"));
  ListenToSession();
}

// Each view hears what it shows; ticks only mark rows, the views paint once
// a frame.
void TGridsArea::ListenToSession() {
  using S = TTradingSession;
  TTradingSession* session = Form.DM().Session.get();
  // Each connection uses the receiving view as its context, so it ends when that view is
  // destroyed.
  QObject::connect(session, &S::productsChanged, board_, [board = board_] {
    board->Grid().LoadProducts();
    board->Panel().LoadProducts();
  });
  QObject::connect(session, &S::tickApplied, board_,
                   [board = board_](const TTickRecord& tick, bool) { board->ApplyTick(tick); });
  // The pending orders do not move with ticks.
  QObject::connect(session, &S::tickApplied, positions_,
                   [positions = positions_](const TTickRecord& tick, bool moved) {
                     // Positions repaint only for ticks flagged as moved; the board applies every
                     // tick.
                     if (moved) positions->ApplyTick(tick);
                   });
  QObject::connect(session, &S::positionsChanged, positions_, &TQvOrderGridS::Reload);
  QObject::connect(session, &S::pendingOrdersChanged, pending_, &TQvPendOrderGridS::Reload);
  QObject::connect(session, &S::historyChanged, history_, &TQvHistOrderGrid::Reload);
  QObject::connect(session, &S::customerChanged, account_, &TQvAccountInfoGrid::Refresh);
  QObject::connect(session, &S::figuresChanged, account_, &TQvAccountInfoGrid::ApplyTick);
}

// The query bar defaults to the whole of today, from 00:00:00 to 23:59:59, and the Query button
// reads the four edits at the moment of the click.
QWidget* TGridsArea::CreateHistoryPage() {
  auto* page = new QWidget;
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  const QDate today = QDate::currentDate();
  auto label = [](const char* name, const char* text) {
    auto* l = new QLabel(Q(text));
    l->setObjectName(name);
    return l;
  };
  startDate_ = new QDateEdit(today);
  startTime_ = new QTimeEdit(QTime(0, 0, 0));
  endDate_ = new QDateEdit(today);
  endTime_ = new QTimeEdit(QTime(23, 59, 59));
  // Each edit gets an object name so it can be found by name; the loop below also gives only the
  // two date edits a calendar popup.
  const std::pair<QDateTimeEdit*, const char*> edits[] = {
      {startDate_, "dtpStartDate"}, {startTime_, "dtpStartTime"},
      {endDate_, "dtpEndDate"}, {endTime_, "dtpEndTime"}};
  for (auto [edit, name] : edits) {
    edit->setObjectName(name);
    edit->setCalendarPopup(edit == startDate_ || edit == endDate_);
  }
  startDate_->setDisplayFormat("yyyy-MM-dd");
  endDate_->setDisplayFormat("yyyy-MM-dd");
  startTime_->setDisplayFormat("HH:mm:ss");
  endTime_->setDisplayFormat("HH:mm:ss");
  auto* query = new QPushButton(Q("查询"));
  query->setObjectName("btnQuery");
  // The page is the context, so the click handler lives exactly as long as the page.
  QObject::connect(query, &QPushButton::clicked, page, [this] { QueryHistory(); });
  bar->addWidget(label("lblHistFrom", "开始时间 从:"));
  bar->addWidget(startDate_);
  bar->addWidget(startTime_);
  bar->addWidget(label("lblHistTo", "到"));
  bar->addWidget(endDate_);
  bar->addWidget(endTime_);
  bar->addWidget(query);
  bar->addStretch(1);

  history_ = new TQvHistOrderGrid;
  Prepare(*history_);
  history_->EnableSorting();
  history_->Products = Form.DM().Products.get();
  history_->SetHistorys(Form.DM().Historys.get());
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bar);
  layout->addWidget(history_, 1);
  return page;
}

// Reads the edits at call time and passes end before start in this call; the range is not checked
// here, so a start after the end goes to the query unchanged.
void TGridsArea::QueryHistory() {
  TAppDM& dm = Form.DM();
  const TDateTime end = ToDateTime(endDate_->date(), endTime_->time());
  const TDateTime start = ToDateTime(startDate_->date(), startTime_->time());
  // A failed query leaves the grid as it was.
  if (dm.Trading->QueryHistory(dm.Customer->CustId, 0, *dm.Historys, end, start))
    history_->Reload();
}

// When the symbol is not among the products, the symbol itself is used as the display name.
void TGridsArea::SelectProduct(const std::string& symbol) {
  TProductItem* product = Form.DM().Products->FindItem(symbol);
  Form.SelectSymbol(symbol, product ? product->sName : symbol);
}

// With ActionsContextMenu the widget's own actions form its right-click menu; names the form does
// not know are skipped without notice.
void TGridsArea::UseContextMenu(QWidget& view, std::initializer_list<const char*> actions) {
  view.setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const char* name : actions)
    if (QAction* action = Form.Action(name)) view.addAction(action);
}

// A right click first moves the selection to the row under the mouse if it is a data row, reports
// that row, then pops up a fresh menu of the given actions. Clicks on empty space or on rows at or
// past DataRowCount still show the menu but select nothing. The menu deletes itself when closed.
void TGridsArea::UseRowMenu(TQvColGrid& grid, std::vector<QAction*> actions,
                            std::function<void(int row)> rowChosen) {
  grid.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&grid, &QWidget::customContextMenuRequested, &grid,
                   [&grid, actions = std::move(actions), rowChosen = std::move(rowChosen)](
                       const QPoint& at) {
                     // The row under the mouse is the one the actions act on,
                     // whatever was selected before (in this grid or another).
                     const QModelIndex index = grid.indexAt(at);
                     if (index.isValid() && index.row() < grid.DataRowCount()) {
                       grid.selectRow(index.row());
                       rowChosen(index.row());
                     }
                     auto* menu = new QMenu(&grid);
                     // Menus are named "mnu" plus the grid's object name.
                     menu->setObjectName("mnu" + grid.objectName());
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     for (QAction* action : actions) menu->addAction(action);
                     menu->popup(grid.viewport()->mapToGlobal(at));
                   });
}

// The history grid's own actions: a new order or a chart for the product of
// the trade selected, and the query again.
std::vector<QAction*> TGridsArea::HistoryActions() {
  // Read when an action fires, not when the menu is built; an empty string means no trade is
  // selected.
  auto symbol = [this]() -> std::string {
    const int row = history_->SelectedDataRow();
    return row < 0 ? std::string() : history_->Trades().Row(row).Symbol;
  };
  // Actions are parented to the form, so they outlive any single popup menu.
  auto make = [this](const char* name, const char* caption, bool shown, std::function<void()> run) {
    auto* action = new QAction(Q(caption), &Form);
    action->setObjectName(name);
    action->setVisible(shown);
    QObject::connect(action, &QAction::triggered, action, std::move(run));
    return action;
  };
  // Shown as the frame's new-order action is (its request may come from an
  // area connected after this one).
  QAction* order = make("actHist_NewOrder", "新建订单", true, [this, symbol] {
    // Passes 1 for the side, the same value the board's trade handler uses when the side is not a
    // sell.
    if (Form.NewOrder && !symbol().empty()) Form.NewOrder(symbol(), 1, false);
  });
  // Enabled once, from the trading permission at the time the actions are made.
  order->setEnabled(Form.TradingAllowed());
  // Visibility tracks actTrade_New from now on; the line after it copies its current state as
  // well.
  QObject::connect(Form.Action("actTrade_New"), &QAction::visibleChanged, order,
                   [this, order] { order->setVisible(Form.Action("actTrade_New")->isVisible()); });
  order->setVisible(Form.Action("actTrade_New")->isVisible());
  // The chart item is visible only if the form had a ShowChart handler when these actions were
  // made.
  return {order, make("actHist_Chart", "图表", static_cast<bool>(Form.ShowChart),
                      [this, symbol] { Form.OpenChart(symbol()); }),
          make("actHist_Query", "查询", true, [this] { QueryHistory(); })};
}

// Adds a checkable tiles switch under the View menu; with no menu named mnuView, no switch is
// made. A toggle shows or hides the tiles at once and saves the choice per customer, and a failed
// save is only logged, leaving the tiles as toggled.
void TGridsArea::CreateViewSwitch() {
  QMenu* view = Form.findChild<QMenu*>("mnuView");
  if (!view) return;
  auto* tiles = new QAction(Q("报价面板"), &Form);
  tiles->setObjectName("actView_QuoteTiles");
  tiles->setCheckable(true);
  tiles->setChecked(board_->TilesShown());
  view->addSeparator();
  view->addAction(tiles);
  QObject::connect(tiles, &QAction::toggled, board_, [this](bool on) {
    board_->ShowTiles(on);
    std::string error;
    if (!SaveTilesChoice(GetAppPath(), Form.DM().Customer->CustId, on, &error))
      LogFmt("TGridsArea: quote board choice not kept: %s", error.c_str());
  });
}

// Trading permission is read once: without it the board's trade handlers and the position and
// pending-order handlers stay unset for the form's life, while selection, charts and menus are
// wired either way.
void TGridsArea::ConnectActions() {
  const bool canTrade = Form.TradingAllowed();
  auto selected = [this](QObject*, const std::string& symbol) { SelectProduct(symbol); };
  auto chart = [this](QObject*, const std::string& symbol) {
    if (Form.ShowChart) Form.OpenChart(symbol);
  };
  auto trade = [this](QObject*, const std::string& symbol, TTradeType side) {
    // No side chosen: the dialog offers buying.
    if (Form.NewOrder) Form.NewOrder(symbol, side == TTradeType::ttSell ? 0 : 1, false);
  };
  board_->Grid().OnSymbolSelected = selected;
  board_->Panel().OnSymbolSelected = selected;
  board_->Grid().OnSymbolNewChart = chart;
  board_->Panel().OnSymbolNewChart = chart;
  if (canTrade) {
    board_->Grid().OnSymbolTrade = trade;
    board_->Panel().OnSymbolTrade = trade;
    positions_->OnBillCloseTradeEvent = [this](QObject*, const std::string& billId) {
      if (Form.ClosePosition) Form.ClosePosition(billId);
    };
    positions_->OnBillStopLimit = [this](QObject*, const std::string& billId, TTradePendType) {
      if (Form.StopLimit) Form.StopLimit(billId);
    };
    pending_->OnBillPendViewEvent = [this](QObject*, const std::string& billId) {
      if (Form.ViewPendingOrder) Form.ViewPendingOrder(billId);
    };
  }
  // A bill not found in the grid still gets selected, with an empty symbol.
  positions_->OnBillSelected = [this](QObject*, const std::string& billId, const std::string&) {
    const int row = positions_->Bills().RowOfBill(billId);
    Form.SelectBill(billId, row < 0 ? std::string() : positions_->Bills().Row(row).Symbol);
  };
  // Pending orders report selection through the grid's dataRowSelected signal, with the row index
  // rather than a bill id.
  QObject::connect(pending_, &TQvColGrid::dataRowSelected, pending_, [this](int row) {
    const TBillGridModel::TRow& order = pending_->Bills().Row(row);
    Form.SelectBill(order.BillId, order.Symbol);
  });

  UseContextMenu(board_->Grid(), {"actTrade_New", "actTradePend_New", "actChart"});
  UseContextMenu(board_->Panel(), {"actTrade_New", "actTradePend_New", "actChart"});
  // Makes one row handler per grid; each reads its grid's model as a TBillGridModel and selects
  // the bill on the chosen row.
  auto selectBill = [this](TQvColGrid& grid) {
    return [this, &grid](int row) {
      const TBillGridModel& bills = static_cast<TBillGridModel&>(grid.Model());
      Form.SelectBill(bills.Row(row).BillId, bills.Row(row).Symbol);
    };
  };
  UseRowMenu(*positions_,
             {Form.Action("actTrade_New2"), Form.Action("actTrade_Close"),
              Form.Action("actTrade_CloseALL"), Form.Action("actTrade_StopLimitDel")},
             selectBill(*positions_));
  UseRowMenu(*pending_,
             {Form.Action("actTrade_New2"), Form.Action("actTradePend_New2"),
              Form.Action("actTrade_StopLimitDel")},
             selectBill(*pending_));
  // Choosing a history row only moves the grid's selection; the history actions read it through
  // SelectedDataRow.
  UseRowMenu(*history_, HistoryActions(), [](int) {});
  CreateViewSwitch();
  // The first product and the first position were selected while the views were made.
  if (!board_->Grid().SelectedSymbol().empty()) SelectProduct(board_->Grid().SelectedSymbol());
  if (const int row = positions_->SelectedDataRow(); row >= 0) {
    const TBillGridModel::TRow& position = positions_->Bills().Row(row);
    Form.SelectBill(position.BillId, position.Symbol);
  }
}

}  // namespace

REGISTER_EXPLORER_AREA(TGridsArea, 10);
