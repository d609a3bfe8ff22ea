// The position, pending-order, history and account grids over real lists.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTest>

#include "Public/UDateTime.h"
#include "Public/USYSResources.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/grids/UQvHistOrderGrid.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/grids/UQvPendOrderGridS.h"
#include "ui/paint/UGridPictures.h"

namespace {

using Row = std::vector<QString>;

// Registers three products, each with its display digits and a DAmount that divides bill amounts.
// EURUSD gets a DAmount of 0, so the history grid's amount text can be checked against a zero
// divisor.
void FillProducts(TProducts& products) {
  for (auto [symbol, name, digit, dAmount] :
       {std::tuple{"XAUUSD", "黄金", 2, 100}, {"XAGUSD", "白银", 3, 100}, {"EURUSD", "欧元", 4, 0}}) {
    TProductItem* p = products.Add();
    p->Symbol = symbol, p->sName = name, p->Digit = digit, p->DAmount = dAmount, p->State = 1;
  }
}

// Puts a bill into the given list. The fixed open time keeps the time column's expected text the
// same in every test. The state follows the list kind: 2 in a pending list, 1 in a position list.
TCustBillItem* AddBill(TCustBills& bills, const char* id, const char* symbol, int side,
                       const char* stype, int amount, int closeAmount, double open) {
  TCustBillItem* b = bills.Add();
  b->BillId = id, b->Symbol = symbol, b->itype = side, b->stype = stype;
  b->Amount = amount, b->CloseAmount = closeAmount, b->OpenPrice = open;
  b->State = bills.IsPending ? 2 : 1;
  b->dtOpen = EncodeDateTime(2026, 12, 12, 9, 30, 5);
  return b;
}

// Reads the display text of every data column of one row, so a whole row can be compared with an
// expected vector in one assertion. A row the grid leaves blank yields all empty strings, which
// equals Row(13).
Row RowTexts(const TQvGridModel& model, int row) {
  Row texts;
  for (int column = 0; column < model.DataColCount(); ++column)
    texts.push_back(model.index(row, column).data().toString());
  return texts;
}

// The column has at least its designed width and room for the cell's text.
bool Fits(const TQvColGrid& grid, int row, int column, int designed) {
  // Both checks are needed: a column can be wide enough for its text yet narrower than designed,
  // or at its designed width yet clip a longer text.
  const QString text = grid.Model().index(row, column).data().toString();
  const int width = grid.columnWidth(column);
  return width >= designed && QFontMetrics(grid.font()).horizontalAdvance(text) < width;
}

// The single click comes first so the cell's row is selected before the double-click arrives. The
// click cases expect a selection event ahead of the action only when the row changes.
void DoubleClick(TQvColGrid& grid, int row, int column) {
  const QPoint at = grid.visualRect(grid.Model().index(row, column)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

class AccountGrids : public ::testing::Test {
 protected:
  // Three positions cover the formatting cases: gold with a partial close, silver given in lower
  // case (its row still shows the silver product, so the lookup ignores case), and a symbol no
  // product matches.
  void SetUp() override {
    FillProducts(products);
    positions.Products = &products;
    // Partly closed, with a limit and profit but no stop, margin or commission.
    TCustBillItem* gold = AddBill(positions, "B1", "XAUUSD", 1, "MO", 300, 100, 1930.5);
    gold->ClosePrice = 1934.56, gold->Limit = 1950, gold->MTMpl = 1234.5, gold->Prms = -1.5;
    TCustBillItem* silver = AddBill(positions, "B2", "xagusd", 0, "MO", 5, 0, 23.4567);
    silver->Stop = 24.5, silver->usedMrg = 120, silver->Comm = 3;
    AddBill(positions, "B3", "ZZZ", 1, "MO", 100, 0, 1);  // unknown product
  }

  TProducts products;
  // The bool sets IsPending, which AddBill reads to choose each bill's state.
  TCustBills positions{false}, pending{true};
  TCustHistorys historys;
};

TEST_F(AccountGrids, PositionCellsAndTheirSideTextsFromTheFirstFill) {
  TQvOrderGridS grid;
  grid.Products = &products;
  QAbstractItemModelTester tester(&grid.Model());
  grid.SetBills(&positions);
  // Worked amounts: gold shows (300 - 100) / 100 = 2.0 and silver 5 / 100 = 0.05. Prices use the
  // product's digits, so 23.4567 at 3 digits reads 23.457. Zero close price, stop, limit,
  // commission and Prms stay blank, while zero margin and profit read 0.00.
  const Row gold{"B1", "黄金", "买入", "2.0", "1930.50", "1934.56", "", "1950.00", "0.00",
                 "1,234.50", "", "-1.50", "2026.12.12 09:30:05"};
  const Row silver{"B2", "白银", "卖出", "0.05", "23.457", "", "24.500", "", "120.00",
                   "0.00", "3.00", "", "2026.12.12 09:30:05"};
  EXPECT_EQ(RowTexts(grid.Model(), 0), gold);
  EXPECT_EQ(RowTexts(grid.Model(), 1), silver);
  EXPECT_EQ(RowTexts(grid.Model(), 2), Row(13)) << "unknown product: blank row";
  // The display text carries a thousands separator, while ValueRole returns the unformatted
  // number.
  EXPECT_EQ(grid.Model().index(0, 9).data(TQvGridModel::ValueRole).toDouble(), 1234.5);
  // Column 12 holds the open time and column 9 the profit; each must meet its designed width and
  // still fit its row-0 text.
  EXPECT_TRUE(Fits(grid, 0, 12, 130));
  EXPECT_TRUE(Fits(grid, 0, 9, 50));
  EXPECT_EQ(grid.Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "数量");

  // The side texts stay in the language of the first fill; the titles follow.
  TSYSResources english;
  // Only the resources change. LoadTitles then Reload re-read titles and rows, yet the side cell
  // keeps its first text while the column-3 header takes the English title.
  english.SetText("", "Sell", "Sell", true);
  english.SetText("", "Buy", "Buy", true);
  english.SetText("TQvOrderGridS", "TQvOrderGridS_GridTitle(3)", "Lots", true);
  grid.Resources = &english;
  grid.LoadTitles();
  grid.Reload();
  EXPECT_EQ(grid.Model().index(0, 2).data().toString(), "买入");
  EXPECT_EQ(grid.Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Lots");

  // The history grid looks its side texts up for every fill.
  TQvHistOrderGrid history;
  history.Resources = &english;
  history.Products = &products;
  TCustHistoryItem* trade = historys.Add();
  trade->SYMBOL = "XAUUSD", trade->ITYPE = 0;
  history.SetHistorys(&historys);
  EXPECT_EQ(history.Model().index(0, 2).data().toString(), "Sell");
}

TEST_F(AccountGrids, TickRewritesOnlyTheMovingCellsOfItsSymbol) {
  TQvOrderGridS grid;
  grid.Products = &products;
  grid.SetBills(&positions);
  const Row silverBefore = RowTexts(grid.Model(), 1);
  TCustBillItem& gold = *positions.Items(0);
  // The tick carries only a symbol, so the grid takes close price, margin and profit from the bill
  // item itself. These appear after the tick, while the changed stop still shows blank.
  gold.ClosePrice = 1940.01, gold.usedMrg = 55, gold.MTMpl = -20.25;
  gold.Stop = 1900;  // not a moving cell: shown at the next reload only
  TTickRecord tick;
  tick.Symbol = "XAUUSD";
  grid.ApplyTick(tick);
  const Row goldAfter{"B1", "黄金", "买入", "2.0", "1930.50", "1940.01", "", "1950.00", "55.00",
                      "-20.25", "", "-1.50", "2026.12.12 09:30:05"};
  EXPECT_EQ(RowTexts(grid.Model(), 0), goldAfter);
  // Silver's row must stay as it was, because the tick names only XAUUSD.
  EXPECT_EQ(RowTexts(grid.Model(), 1), silverBefore);
  EXPECT_TRUE(grid.Model().HasDirtyRows());
}

TEST_F(AccountGrids, PositionClicksBecomeBillEvents) {
  TQvOrderGridS grid;
  grid.Products = &products;
  std::vector<std::string> events;
  grid.OnBillCloseTradeEvent = [&](QObject*, const std::string& id) { events.push_back("close " + id); };
  grid.OnBillStopLimit = [&](QObject*, const std::string& id, TTradePendType t) {
    events.push_back((t == TTradePendType::tpStop ? "stop " : "limit ") + id);
  };
  grid.OnBillSelected = [&](QObject*, const std::string& id, const std::string& stype) {
    events.push_back("select " + id + " " + stype);
  };
  // The grid must be shown and exposed so visualRect gives real cell positions for the mouse
  // events.
  grid.resize(800, 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  grid.SetBills(&positions);
  // Filling the grid selects the first position and fires the selection handler with its id and
  // stype.
  EXPECT_EQ(events, std::vector<std::string>{"select B1 MO"}) << "the first position is selected";
  struct Case {
    int row, column;
    std::vector<std::string> expected;
  };
  // Column 6 is the stop cell and column 7 the limit cell; every other column closes. A selection
  // event appears only when the click moves to another row, as with row 1 first and row 0 again
  // later.
  const Case cases[] = {
      {1, 6, {"select B2 MO", "stop B2"}},
      {1, 7, {"limit B2"}},
      {0, 3, {"select B1 MO", "close B1"}},
      {0, 12, {"close B1"}},
      {0, 0, {"close B1"}},  // the ticket too: every column opens the position
  };
  for (const Case& c : cases) {
    events.clear();
    DoubleClick(grid, c.row, c.column);
    EXPECT_EQ(events, c.expected) << c.row << "," << c.column;
  }
  // With the stop/limit handler cleared, a double-click on the stop column produces nothing, not
  // even a close event.
  grid.OnBillStopLimit = nullptr;
  events.clear();
  DoubleClick(grid, 0, 6);
  EXPECT_TRUE(events.empty()) << "no stop/limit handler: nothing";
}

TEST_F(AccountGrids, PendingKindsMarginAndViewEvent) {
  pending.Products = &products;
  // Worked kinds: side 1 and side 0, each with ES and with EL, give the four pending kinds. P5's
  // MO has no kind and shows an empty cell.
  for (auto [id, side, stype] : {std::tuple{"P1", 1, "ES"}, {"P2", 1, "EL"}, {"P3", 0, "ES"},
                                 {"P4", 0, "EL"}, {"P5", 1, "MO"}}) {
    TCustBillItem* b = AddBill(pending, id, "XAUUSD", side, stype, 100, 0, 1920);
    b->usedMrg = 12, b->ClosePrice = 1934.5, b->MTMpl = 5, b->Limit = 1990;
  }
  TQvPendOrderGridS grid;
  grid.Products = &products;
  std::vector<std::string> views;
  grid.OnBillPendViewEvent = [&](QObject*, const std::string& id) { views.push_back(id); };
  grid.resize(800, 200);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  grid.SetBills(&pending);
  // Unlike the position grid, a fresh fill of pending orders selects no row.
  EXPECT_EQ(grid.SelectedDataRow(), -1) << "no order is selected";
  const char* kinds[] = {"买入止损", "买入止盈", "卖出止损", "卖出止盈", ""};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(grid.Model().index(row, 2).data().toString(), kinds[row]);
  // Pending rows leave close price, margin and profit blank although the bills carry them. The
  // amount 100 / 100 reads 1.0 and the limit still shows.
  EXPECT_EQ(RowTexts(grid.Model(), 0),
            (Row{"P1", "黄金", "买入止损", "1.0", "1920.00", "", "", "1990.00", "", "", "", "",
                 "2026.12.12 09:30:05"}));
  // Turning margin on fills column 8 with the bill's usedMrg of 12.
  grid.SetShowMargin(true);
  EXPECT_EQ(grid.Model().index(0, 8).data().toString(), "12.00");
  EXPECT_TRUE(Fits(grid, 0, 2, 50));
  EXPECT_TRUE(Fits(grid, 0, 12, 120));
  // Row 3 holds P4, and a double-click on it passes only that id to the view handler.
  DoubleClick(grid, 3, 4);
  EXPECT_EQ(views, std::vector<std::string>{"P4"});
}

TEST_F(AccountGrids, HistoryRowsWithArrowsByProfit) {
  struct Trade {
    const char *id, *symbol;
    int side, amount;
    double profit;
  };
  for (const Trade& t : {Trade{"H1", "XAUUSD", 1, 250, 0}, {"H2", "XAUUSD", 0, 5, -12.5},
                         {"H3", "ZZZ", 0, 5, 9}, {"H4", "EURUSD", 1, 100, 1500}}) {
    // All trades share prices, times and Prms, so only id, side, amount, profit and product differ
    // between rows.
    TCustHistoryItem* h = historys.Add();
    h->OPENBILLID = t.id, h->SYMBOL = t.symbol, h->ITYPE = t.side, h->AMOUNT = t.amount;
    h->MTMPL = t.profit, h->OPENPRICE = 1934.567, h->CLOSEPRICE = 1940;
    h->OPENDT = EncodeDateTime(2026, 12, 1, 8, 5, 59);
    h->CLOSEDT = EncodeDateTime(2026, 12, 2, 17, 0, 0);
    h->Prms = 2;
  }
  TQvHistOrderGrid grid;
  grid.Products = &products;
  QAbstractItemModelTester tester(&grid.Model());
  // Worked row 0: 250 / 100 = 2.5, 1934.567 at 2 digits reads 1934.57, both times drop their
  // seconds, stop and limit stay blank, zero profit reads 0.00 and Prms 2 reads 2.00.
  grid.SetHistorys(&historys);
  // Prices read as in the position grid and the quote board: no thousands separators.
  EXPECT_EQ(RowTexts(grid.Model(), 0),
            (Row{"H1", "黄金", "买入", "2.5", "2026.12.01 08:05", "1934.57", "", "",
                 "2026.12.02 17:00", "1940.00", "0.00", "", "2.00"}));
  EXPECT_EQ(grid.Model().index(1, 3).data().toString(), "0.05");
  EXPECT_EQ(grid.Model().index(1, 2).data().toString(), "卖出");
  EXPECT_EQ(RowTexts(grid.Model(), 2), Row(13)) << "unknown product: blank row";
  // EURUSD has DAmount 0, and its amount reads 0.00 instead of a division result.
  EXPECT_EQ(grid.Model().index(3, 3).data().toString(), "0.00") << "DAmount 0";
  // The arrow lives in column 0's DecorationRole, and QImage equality compares it with the named
  // grid picture by content.
  auto arrow = [&](int row) {
    return grid.Model().index(row, 0).data(Qt::DecorationRole).value<QImage>();
  };
  EXPECT_EQ(arrow(0), GridPicture("ARROW_UP3")) << "profit 0 rises";
  EXPECT_EQ(arrow(1), GridPicture("ARROW_DOWN3"));
  EXPECT_EQ(arrow(3), GridPicture("ARROW_UP3"));
  // The unknown product's row carries no decoration at all, not merely an empty image.
  EXPECT_FALSE(grid.Model().index(2, 0).data(Qt::DecorationRole).isValid());
}

TEST(AccountInfoGrid, FiguresLabelsAndLook) {
  TCustomerItem customer;
  customer.CustId = "8001", customer.FirstName = "张三";
  // Account figures use thousands separators, so a balance of 10000 reads 10,000.00, unlike the
  // history prices.
  customer.Balance = 10000, customer.Equity = 10250.5, customer.MC = 0, customer.MTMpl = 250.5;
  customer.usedMrg = 0, customer.usblMrg = 10250.5;
  TQvAccountInfoGrid grid;
  QAbstractItemModelTester tester(&grid.Model());
  // Applying the look before the fill is what the later checks rely on: bold label column, bold
  // header, no selection and a 24-pixel header.
  grid.ApplyBlueLook();
  grid.SetCustomer(&customer);
  const TQvGridModel& m = grid.Model();
  // Row 0 pairs the account number with the name. The other seven pair a label with a figure,
  // ending in the risk rate, which reads 0.00% while no margin is used.
  const std::vector<Row> rows{{"8001", "张三"},         {"余额", "10,000.00"},   {"净值", "10,250.50"},
                              {"冻结", "0.00"},         {"盈亏", "250.50"},      {"已用保证金", "0.00"},
                              {"可用保证金", "10,250.50"}, {"风险率", "0.00%"}};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(RowTexts(m, row), rows[row]) << row;
  EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "基本信息资料");
  EXPECT_TRUE(m.index(3, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(m.index(3, 1).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(grid.horizontalHeader()->font().bold());
  EXPECT_EQ(grid.selectionMode(), QAbstractItemView::NoSelection);
  EXPECT_EQ(grid.horizontalHeader()->height(), 24);

  // A tick refills the figures but not the account number.
  customer.CustId = "9999", customer.usedMrg = 1000, customer.Equity = 899.9;
  // Worked risk rate after the tick: equity 899.9 over used margin 1000 is 0.8999, shown as
  // 89.99%.
  grid.ApplyTick();
  EXPECT_EQ(m.index(0, 0).data().toString(), "8001");
  EXPECT_EQ(m.index(7, 1).data().toString(), "89.99%");
  // Refresh, unlike ApplyTick, rewrites row 0 too, so the new account number appears.
  grid.Refresh();
  EXPECT_EQ(m.index(0, 0).data().toString(), "9999");

  TSYSResources english;
  // Title key 0 names the first header column and key n labels row n. Row 2 has no key here and
  // keeps its built-in label, and column 1's header stays empty.
  english.SetText("TQvAccountInfoGrid", "TQvAccountInfoGrid_GridTitle(1)", "Balance", true);
  english.SetText("TQvAccountInfoGrid", "TQvAccountInfoGrid_GridTitle(0)", "Account", true);
  grid.Resources = &english;
  grid.LoadTitles();
  EXPECT_EQ(m.index(1, 0).data().toString(), "Balance");
  EXPECT_EQ(m.index(2, 0).data().toString(), "净值") << "missing key: built-in label";
  EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Account");
  EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "");
}

}  // namespace
