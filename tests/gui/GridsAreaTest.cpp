// The quote board and the account grids inside the main window, against a
// real dealer: live prices, the demo account's bills, the trading rule, the
// quote board switch and the history query.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "Public/UIniFile.h"
#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/grids/UQvHistOrderGrid.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/grids/UQvPendOrderGridS.h"
#include "ui/quotes/UQvQuoteBoard.h"

namespace {

// Reads every data cell's display text row by row into one flat list, so two calls taken before
// and after ticks can be compared whole; a grid with no data rows gives an empty list.
std::vector<QString> AllTexts(const TQvColGrid& grid) {
  std::vector<QString> texts;
  for (int row = 0; row < grid.DataRowCount(); ++row)
    for (int column = 0; column < grid.DataColCount(); ++column)
      texts.push_back(grid.Model().index(row, column).data().toString());
  return texts;
}

// Aims at the centre of the cell's visual rectangle; a plain click goes first so the row is
// selected before the double click arrives.
void DoubleClick(TQvColGrid& grid, int row, int column) {
  const QPoint at = grid.visualRect(grid.Model().index(row, column)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// Header sections are placed in the header's viewport coordinates, so the click goes to that
// viewport, 4 pixels inside the section's left edge and halfway down, which keeps it off the
// border with the neighbouring column.
void ClickTitle(TQvColGrid& grid, int column) {
  QHeaderView* header = grid.horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

// A right click on a row; the menu it opens (null if none).
QMenu* RightClick(TQvColGrid& grid, int row) {
  // Column 1 of the row is used as the click point.
  const QPoint at = grid.visualRect(grid.Model().index(row, 1)).center();
  // The context-menu event is sent straight to the viewport with the local point and its global
  // equivalent, rather than simulating a right mouse press.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &event);
  // The grid's menu is picked up as the active popup; no popup, or one that is not a QMenu, gives
  // null, which callers assert against.
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Separators and hidden entries are dropped, leaving the object names of the entries a user
// actually sees, in menu order.
std::vector<std::string> VisibleActions(const QMenu& menu) {
  std::vector<std::string> names;
  for (QAction* action : menu.actions())
    if (action->isVisible() && !action->isSeparator()) names.push_back(action->objectName().toStdString());
  return names;
}

// Each test gets its own terminal home with a dealer and a loaded core; Open builds the main
// window on that core and may be called again after form.reset() to see what a restart keeps.
class GridsArea : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoadedCore(&error);
    ASSERT_TRUE(dm) << error;
  }
  // StartUp runs only after the window is exposed; the grids are then looked up by object name,
  // except positions and pending, which take the first child of their type.
  void Open() {
    form = std::make_unique<TfrmExplorer>(*dm);
    form->resize(1400, 900);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->StartUp();
    board = form->findChild<TQvQuoteBoard*>("quoteBoard");
    positions = form->findChild<TQvOrderGridS*>();
    pending = form->findChild<TQvPendOrderGridS*>();
    account = form->findChild<TQvAccountInfoGrid*>("TQvAccountInfoGrid");
    history = form->findChild<TQvHistOrderGrid*>("TQvHistOrderGrid");
    // Streams each lookup as 1 or 0 so a failure shows which grid was not found.
    ASSERT_TRUE(board && positions && pending && account && history)
        << !!board << !!positions << !!pending << !!account << !!history;
  }

  // Members are destroyed in reverse order, so the window goes before the core it was built on,
  // and the core before the home.
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  std::unique_ptr<TfrmExplorer> form;
  // These point into the window's children and are valid only while form lives; each Open sets
  // them again.
  TQvQuoteBoard* board = nullptr;
  TQvOrderGridS* positions = nullptr;
  TQvPendOrderGridS* pending = nullptr;
  TQvAccountInfoGrid* account = nullptr;
  TQvHistOrderGrid* history = nullptr;
};

TEST_F(GridsArea, LivePricesBillsAndAccount) {
  Open();
  TRateGridModel& rates = board->Grid().Rates();
  // One rate row per product, and the tile panel below holds one tile per product even while the
  // grid is the one shown.
  ASSERT_EQ(rates.DataRowCount(), dm->Products->Count());
  EXPECT_FALSE(board->TilesShown()) << "the grid is the default";
  EXPECT_EQ(board->Panel().TileCount(), dm->Products->Count());
  EXPECT_EQ(form->SelectedSymbol(), dm->Products->Items(0)->Symbol);
  // Prices arrive with the ticks.
  ASSERT_TRUE(WaitUntil([&] {
    // A row counts as priced once its bid cell has any text; every row must have one.
    for (int row = 0; row < rates.DataRowCount(); ++row)
      if (rates.CellText(row, TRateGridModel::colBid).isEmpty()) return false;
    return true;
  }));
  EXPECT_EQ(positions->DataRowCount(), dm->Bills->Count());
  EXPECT_GE(positions->DataRowCount(), 3);
  EXPECT_EQ(pending->DataRowCount(), dm->PendBills->Count());
  EXPECT_EQ(account->Model().index(0, 0).data().toString(), QString::fromStdString(dm->Customer->CustId));
  EXPECT_EQ(form->SelectedBillId(), dm->Bills->Items(0)->BillId) << "the first position is selected";

  // Ticks move the positions' profit and never the pending orders.
  const std::vector<QString> pendingBefore = AllTexts(*pending);
  std::vector<double> profits;
  for (int row = 0; row < positions->DataRowCount(); ++row)
    profits.push_back(positions->Bills().Row(row).MTMpl);
  QSignalSpy ticks(dm->Session.get(), &TTradingSession::tickApplied);
  // Done as soon as any one position's profit differs from its snapshot.
  ASSERT_TRUE(WaitUntil([&] {
    for (int row = 0; row < positions->DataRowCount(); ++row)
      if (positions->Bills().Row(row).MTMpl != profits[row]) return true;
    return false;
  }));
  // At least five applied ticks make the unchanged pending texts below span several updates, not
  // just one.
  ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 5; }));
  EXPECT_EQ(AllTexts(*pending), pendingBefore);
  // The account grid shows equity at row 2, column 1, formatted with 2 decimals the same way it is
  // built here.
  const std::string equity = FormatAmount(2, false, "", dm->Customer->Equity);
  EXPECT_EQ(account->Model().index(2, 1).data().toString(), QString::fromStdString(equity));
}

TEST_F(GridsArea, DoubleClicksReachTheFrameOnlyWhenTradingIsAllowed) {
  // The flag is set before Open, so each pass builds a new window that sees it; the window is
  // reset at the end of the pass.
  for (int canTrade : {1, 0}) {
    dm->Customer->bCanTrade = canTrade;
    Open();
    std::vector<std::string> asked;
    // The hooks replace the window's order and close actions and record each request as text, e.g.
    // a double click on the bid of row 0 gives "<symbol> 0".
    form->NewOrder = [&](const std::string& symbol, int side, bool pendingPage) {
      asked.push_back(symbol + " " + std::to_string(side) + (pendingPage ? " pending" : ""));
    };
    form->ClosePosition = [&](const std::string& billId) { asked.push_back("close " + billId); };
    const std::string gold = board->Grid().Rates().Row(0).Symbol;
    DoubleClick(board->Grid(), 0, TRateGridModel::colBid);
    DoubleClick(*positions, 0, TBillGridModel::colBillId);  // the ticket opens it too
    if (canTrade)
      EXPECT_EQ(asked, (std::vector<std::string>{gold + " 0", "close " + dm->Bills->Items(0)->BillId}));
    else
      EXPECT_TRUE(asked.empty()) << "a customer who may not trade asks for nothing";
    // The position grid's menu follows the same rule, closing all included.
    QMenu* menu = RightClick(*positions, 0);
    ASSERT_TRUE(menu);
    // Every visible entry must be enabled exactly when trading is allowed, so the check also
    // covers the close-all entry.
    for (QAction* action : menu->actions())
      if (action->isVisible()) EXPECT_EQ(action->isEnabled(), canTrade == 1) << action->objectName().toStdString();
    menu->close();
    form.reset();
  }
}

TEST_F(GridsArea, ArrowsMoveTheFocusedGridLettersFindAProductAndEnterOrders) {
  Open();
  form->activateWindow();
  // The window is made active first, so setFocus gives the grid real keyboard focus for the key
  // clicks.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  std::vector<std::string> asked;
  form->NewOrder = [&](const std::string& symbol, int side, bool) {
    asked.push_back(symbol + " " + std::to_string(side));
  };
  TQvRateGrid& grid = board->Grid();
  // The spies check that arrow keys are handled by the grid and not also taken as the chart's zoom
  // shortcuts.
  QSignalSpy zoomIn(form->Action("actChart_Zoomin"), &QAction::triggered);
  QSignalSpy zoomOut(form->Action("actChart_Zoomout"), &QAction::triggered);
  grid.setFocus();
  ASSERT_EQ(form->SelectedSymbol(), grid.Rates().Row(0).Symbol);
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(form->SelectedSymbol(), grid.Rates().Row(1).Symbol) << "the grid's selection moves";
  EXPECT_EQ(zoomIn.count() + zoomOut.count(), 0) << "the chart does not zoom";
  QTest::keyClick(&grid, Qt::Key_Up);
  EXPECT_EQ(form->SelectedSymbol(), grid.Rates().Row(0).Symbol);

  // Letters find a product by its symbol or its name; Enter opens an order.
  QTest::keyClicks(&grid, "xag");
  EXPECT_EQ(form->SelectedSymbol(), "XAGUSD");
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(asked, std::vector<std::string>{"XAGUSD 1"});

  EXPECT_EQ(zoomIn.count() + zoomOut.count(), 0);
}

TEST_F(GridsArea, TitleClicksSortTheGridsAndTheOrderIsKept) {
  Open();
  TQvRateGrid& grid = board->Grid();
  std::vector<std::string> dealer;
  for (int row = 0; row < grid.Rates().DataRowCount(); ++row)
    dealer.push_back(grid.Rates().Row(row).Symbol);
  auto symbols = [&] {
    std::vector<std::string> now;
    for (int row = 0; row < grid.Rates().DataRowCount(); ++row) now.push_back(grid.Rates().Row(row).Symbol);
    return now;
  };
  auto names = [&] {
    std::vector<QString> now;
    for (int row = 0; row < grid.Rates().DataRowCount(); ++row) now.push_back(grid.Rates().Row(row).DisplayName);
    return now;
  };
  // The same locale-aware comparison is used for the check, so the expected order matches what the
  // sort considers sorted.
  auto byName = [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; };
  ClickTitle(grid, TRateGridModel::colName);
  const std::vector<QString> sortedNames = names();
  EXPECT_TRUE(std::is_sorted(sortedNames.begin(), sortedNames.end(), byName));
  // Shows that the click changed the dealer's order, which relies on the products not already
  // being in name order.
  EXPECT_NE(symbols(), dealer);

  // Positions by open price, then the other way; the selected row stays selected.
  ASSERT_GE(positions->DataRowCount(), 3);
  const std::string selected = form->SelectedBillId();
  auto descendingPrices = [&] {
    std::vector<double> prices;
    for (int row = 0; row < positions->DataRowCount(); ++row) prices.push_back(positions->Bills().Row(row).OpenPrice);
    return std::is_sorted(prices.rbegin(), prices.rend());
  };
  // The first click sorts ascending and the second reverses it, so prices must then be
  // non-increasing.
  ClickTitle(*positions, TBillGridModel::colOpenPrice);
  ClickTitle(*positions, TBillGridModel::colOpenPrice);
  EXPECT_TRUE(descendingPrices());
  ASSERT_GE(positions->SelectedDataRow(), 0);
  // The selection follows the bill, not the row index: the bill selected before the sort is still
  // the selected one after it.
  EXPECT_EQ(positions->Bills().Row(positions->SelectedDataRow()).BillId, selected);
  // A reload keeps the order.
  positions->Reload();
  EXPECT_TRUE(descendingPrices());

  // The next start of the window shows the same order.
  form.reset();
  Open();
  TQvRateGrid& again = board->Grid();
  EXPECT_EQ(again.Rates().SortColumn(), TRateGridModel::colName);
  EXPECT_EQ(positions->Bills().SortColumn(), TBillGridModel::colOpenPrice);
  EXPECT_EQ(positions->Bills().SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(positions->horizontalHeader()->sortIndicatorSection(), TBillGridModel::colOpenPrice);
  EXPECT_TRUE(descendingPrices());

  // A third click on a title returns to the dealer's own order.
  ClickTitle(again, TRateGridModel::colName);
  ClickTitle(again, TRateGridModel::colName);
  std::vector<std::string> now;
  for (int row = 0; row < again.Rates().DataRowCount(); ++row) now.push_back(again.Rates().Row(row).Symbol);
  EXPECT_EQ(now, dealer);
}

TEST_F(GridsArea, MenusOfThePendingAndHistoryGridsActOnTheRowClicked) {
  Open();
  ASSERT_GE(pending->DataRowCount(), 2);
  std::vector<std::string> asked;
  form->ViewPendingOrder = [&](const std::string& billId) { asked.push_back("view " + billId); };
  form->NewOrder = [&](const std::string& symbol, int side, bool pendingPage) {
    asked.push_back(symbol + " " + std::to_string(side) + (pendingPage ? " pending" : ""));
  };
  form->ShowPage(TExplorerPage::PendOrders);
  // A position starts selected, so the check after the right click shows that the click itself
  // moved the selection to pending row 1.
  ASSERT_NE(form->SelectedBillId(), pending->Bills().Row(1).BillId) << "a position is selected";
  QMenu* menu = RightClick(*pending, 1);
  ASSERT_TRUE(menu);
  EXPECT_EQ(VisibleActions(*menu),
            (std::vector<std::string>{"actTrade_New2", "actTradePend_New2", "actTrade_StopLimitDel"}));
  EXPECT_EQ(form->SelectedBillId(), pending->Bills().Row(1).BillId);
  // The delete entry reaches the ViewPendingOrder hook and is recorded as "view <id>"; both
  // actions act on the row the right click selected.
  form->Action("actTrade_StopLimitDel")->trigger();
  form->Action("actTradePend_New2")->trigger();
  menu->close();
  EXPECT_EQ(asked, (std::vector<std::string>{"view " + pending->Bills().Row(1).BillId,
                                             pending->Bills().Row(1).Symbol + " 1 pending"}));

  // History: closed trades to find first.
  ASSERT_TRUE(dm->Trading->CloseAll(dm->Customer->CustId));
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == 0; }));
  // Starting the query from yesterday includes the trades just closed today.
  form->findChild<QDateEdit*>("dtpStartDate")->setDate(QDate::currentDate().addDays(-1));
  QTest::mouseClick(form->findChild<QPushButton*>("btnQuery"), Qt::LeftButton);
  ASSERT_GE(history->DataRowCount(), 1);
  form->ShowPage(TExplorerPage::History);
  menu = RightClick(*history, 0);
  ASSERT_TRUE(menu);
  EXPECT_EQ(VisibleActions(*menu),
            (std::vector<std::string>{"actHist_NewOrder", "actHist_Chart", "actHist_Query"}));
  asked.clear();
  // The first visible entry is actHist_NewOrder, which asks for an order with side 1 on the
  // clicked trade's symbol.
  menu->actions()[0]->trigger();
  menu->close();
  EXPECT_EQ(asked, std::vector<std::string>{history->Trades().Row(0).Symbol + " 1"});
}

TEST_F(GridsArea, QuoteBoardSwitchIsRememberedForTheAccount) {
  Open();
  QAction* tiles = form->findChild<QAction*>("actView_QuoteTiles");
  ASSERT_TRUE(tiles);
  EXPECT_FALSE(tiles->isChecked());
  tiles->trigger();
  EXPECT_TRUE(board->TilesShown());
  // The choice is written to user.cfg under the QuoteBoard section, keyed by the customer id, with
  // the value "tiles".
  EXPECT_EQ(TIniFile(home.File("user.cfg")).ReadString("QuoteBoard", dm->Customer->CustId, ""),
            "tiles");
  form.reset();
  Open();
  EXPECT_TRUE(board->TilesShown());
  EXPECT_TRUE(form->findChild<QAction*>("actView_QuoteTiles")->isChecked());
}

TEST_F(GridsArea, HistoryQueryFillsTheGrid) {
  Open();
  // Close every position so the account has closed trades to find.
  ASSERT_TRUE(dm->Trading->CloseAll(dm->Customer->CustId));
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == 0 && positions->DataRowCount() == 0; }));
  // Clearing the local history and reloading the grid empties it, so any rows after the query can
  // only come from the query.
  dm->Historys->Clear();
  history->Reload();
  ASSERT_EQ(history->DataRowCount(), 0);
  form->findChild<QDateEdit*>("dtpStartDate")->setDate(QDate::currentDate().addDays(-1));
  QTest::mouseClick(form->findChild<QPushButton*>("btnQuery"), Qt::LeftButton);
  // At least 3 rows, since the demo account holds at least three positions before they are closed.
  EXPECT_GE(history->DataRowCount(), 3);
  EXPECT_EQ(history->DataRowCount(), dm->Historys->Count());
  EXPECT_FALSE(history->Model().index(0, 1).data().toString().isEmpty());
}

}  // namespace
