// The quote grid and the tile panel fed with real product lists and ticks.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "Public/UIniFile.h"
#include "model/UProducts.h"
#include "support/TestSupport.h"
#include "ui/models/URateGridModel.h"
#include "ui/quotes/UQvQuoteBoard.h"
#include "ui/quotes/UQvRateGrid.h"
#include "ui/quotes/UQvRatePanel.h"

namespace {

// Adds one product with the given prices and a fixed DAmount of 100; the state is 1 for tradable
// and 0 for closed, as FillProducts uses them.
void AddProduct(TProducts& products, const char* symbol, const char* name, int digit, int state,
                double bid = 0, double ask = 0) {
  TProductItem* p = products.Add();
  p->Symbol = symbol;
  p->sName = name;
  p->Digit = digit;
  p->State = state;
  p->Bid = bid;
  p->Ask = ask;
  p->DAmount = 100;
}

// Gold and silver tradable, a closed product, and the dollar index.
void FillProducts(TProducts& products) {
  // The product order fixes the rows and the tiles: gold 0, silver 1, euro 2, dollar index 3.
  AddProduct(products, "XAUUSD", "黄金", 2, 1, 1934.5, 1935.0);
  AddProduct(products, "XAGUSD", "白银", 3, 1, 23.456, 23.506);
  AddProduct(products, "EURUSD", "欧元", 4, 0, 1.0834, 1.0836);
  AddProduct(products, "USDX", "美元指数", 3, 1, 103.2, 103.2);
}

// Builds a tick with High one above the ask and Low one below the bid, at a fixed time. The tests
// read direction 1 as rising and 0 as falling.
TTickRecord Tick(const char* symbol, double bid, double ask, uint8_t direction) {
  TTickRecord tick;
  tick.Symbol = symbol;
  tick.Bid = bid, tick.Ask = ask, tick.High = ask + 1, tick.Low = bid - 1;
  tick.Time = 1765580000;
  tick.Direction = direction;
  return tick;
}

// One recorded view callback. The side stays -1 for "select" and "chart" events, and PrintTo lets
// gtest show both lists when a comparison fails.
struct TEvent {
  std::string kind, symbol;
  int side = -1;
  bool operator==(const TEvent&) const = default;
  friend void PrintTo(const TEvent& e, std::ostream* os) {
    *os << e.kind << " " << e.symbol << " " << e.side;
  }
};

// Hooks the three view callbacks to the event list. The lambdas capture the list by reference, so
// it must outlive any callback the view fires.
template <class View>
void Record(View& view, std::vector<TEvent>& events) {
  view.OnSymbolTrade = [&](QObject*, const std::string& s, TTradeType t) {
    // The tests expect 0 from the bid area, 1 from the ask area and 2 from anywhere else in the
    // row.
    events.push_back({"trade", s, static_cast<int>(t)});
  };
  view.OnSymbolSelected = [&](QObject*, const std::string& s) { events.push_back({"select", s}); };
  view.OnSymbolNewChart = [&](QObject*, const std::string& s) { events.push_back({"chart", s}); };
}

class RateGrid : public ::testing::Test {
 protected:
  // The callbacks are hooked before SetProducts so the first row's automatic selection is
  // recorded. The wait for exposure comes first so the column widths are computed on a real
  // viewport.
  void SetUp() override {
    FillProducts(products);
    Record(grid, events);
    grid.ApplyBlueLook();
    grid.resize(260, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetProducts(&products);
  }
  TRateGridModel& rates() { return grid.Rates(); }
  QString text(int row, int column) { return rates().index(row, column).data().toString(); }
  QVariant role(int row, int column, int r) { return rates().index(row, column).data(r); }

  TProducts products;
  TQvRateGrid grid;
  std::vector<TEvent> events;
  // Watches the model's signals and indexes for the whole test and fails on any inconsistency.
  QAbstractItemModelTester tester{&grid.Rates()};
};

TEST_F(RateGrid, RowsFollowTheListAndWaitForTheFirstTick) {
  ASSERT_EQ(rates().DataRowCount(), 4);
  EXPECT_EQ(text(0, 1), "黄金");
  EXPECT_EQ(text(3, 1), "美元指数");
  for (int row = 0; row < 4; ++row) {
    // The bid column stays blank until the first tick, even though the products already carry
    // prices.
    EXPECT_EQ(text(row, 2), "") << row;
    EXPECT_FALSE(role(row, 0, TRateGridModel::RisingRole).toBool()) << "falling before a tick";
  }
  EXPECT_TRUE(role(0, 4, TRateGridModel::ChartRole).toBool());
  EXPECT_FALSE(role(3, 4, TRateGridModel::ChartRole).toBool()) << "USDX shows no chart";
  // The lookup ignores case and returns -1 for an unknown symbol.
  EXPECT_EQ(grid.FindRow("xagusd"), 1);
  EXPECT_EQ(grid.FindRow("NOPE"), -1);
  EXPECT_EQ(grid.SelectedSymbol(), "XAUUSD");
  // SetProducts selected row 0 and fired exactly one select event.
  EXPECT_EQ(events, (std::vector<TEvent>{{"select", "XAUUSD"}}));
  // Blue look with the grid's own rows and type; titles centred.
  EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 30);
  EXPECT_EQ(grid.font().pointSize(), 12);
  EXPECT_EQ(grid.columnWidth(0), 16);
  EXPECT_GE(grid.columnWidth(4), 25);
  // The chart column is widened past its header text so the title is not clipped.
  EXPECT_GT(grid.columnWidth(4),
            QFontMetrics(grid.horizontalHeader()->font()).horizontalAdvance("图表"))
      << "the chart title is not clipped";
  EXPECT_EQ(rates().headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_EQ(rates().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "卖价");
}

// The filled style (a setting): the cell takes the trend colour until the
// second step.
TEST_F(RateGrid, TickFormatsPricesAndFlashesUntilTheSecondStep) {
  TGridLook filled = TGridLook::Blue();
  filled.FilledFlash = true;
  grid.ApplyLook(filled);
  const TGridLook& look = rates().Look();
  // The lowercase symbol still finds row 1. The product has 3 digits, so bid 23.4567 shows as
  // "23.457" and ask 23.5 as "23.500".
  grid.ApplyTick(Tick("xagusd", 23.4567, 23.5, 1));
  grid.ApplyTick(Tick("GBPUSD", 1.2, 1.3, 1));  // no row: nothing
  EXPECT_EQ(text(1, 2), "23.457");
  EXPECT_EQ(text(1, 3), "23.500");
  // Gold has 2 digits, so the prices show as "12345.67" and "12346.50", wider than the texts the
  // columns were sized for.
  grid.ApplyTick(Tick("XAUUSD", 12345.67, 12346.5, 1));
  rates().FlushDirty();  // the frame: the price columns grow to the new texts
  EXPECT_GT(grid.columnWidth(2), QFontMetrics(grid.font()).horizontalAdvance("12345.67"));
  EXPECT_GT(grid.columnWidth(3), QFontMetrics(grid.font()).horizontalAdvance("12346.50"));
  EXPECT_TRUE(role(1, 0, TRateGridModel::RisingRole).toBool());
  // In the filled style a flashing price cell takes the up colour as background and the look's
  // background as text colour.
  EXPECT_EQ(role(1, 2, Qt::BackgroundRole).value<QColor>(), look.Up) << "flash";
  EXPECT_EQ(role(1, 2, Qt::ForegroundRole).value<QColor>(), look.Background);
  EXPECT_NE(role(1, 1, Qt::BackgroundRole).value<QColor>(), look.Up) << "the name does not flash";
  // The flash lasts through one step and ends at the second; after that the background returns and
  // the text keeps the trend colour.
  rates().FlashStep();
  EXPECT_EQ(role(1, 3, Qt::BackgroundRole).value<QColor>(), look.Up) << "still flashing";
  rates().FlashStep();
  EXPECT_NE(role(1, 3, Qt::BackgroundRole).value<QColor>(), look.Up) << "band again";
  EXPECT_EQ(role(1, 3, Qt::ForegroundRole).value<QColor>(), look.Up) << "trend colour stays";

  // A falling tick turns the row's trend down and starts a new flash in the down colour.
  grid.ApplyTick(Tick("XAGUSD", 23.4, 23.45, 0));
  EXPECT_EQ(role(1, 2, Qt::BackgroundRole).value<QColor>(), look.Down);
  EXPECT_FALSE(role(1, 0, TRateGridModel::RisingRole).toBool());
  // The timer itself runs every 500 ms from the first load.
  QTRY_VERIFY_WITH_TIMEOUT(!rates().Row(1).Trend.Flashing(), 3000);
  EXPECT_EQ(role(1, 2, Qt::ForegroundRole).value<QColor>(), look.Down);
}

// The calm default: the price carries the colour and its cell is only tinted
// until the next step; the columns share the pane's whole width.
TEST_F(RateGrid, CalmByDefaultAndTheColumnsFillThePane) {
  const TGridLook& look = rates().Look();
  ASSERT_FALSE(look.FilledFlash);
  grid.ApplyTick(Tick("XAGUSD", 23.4567, 23.5, 1));
  // In the calm style the cell background is only a tint, while the text takes the full trend
  // colour.
  const QVariant tint = role(1, 2, Qt::BackgroundRole);
  ASSERT_TRUE(tint.isValid());
  EXPECT_NE(tint.value<QColor>(), look.Up) << "a tint, not the full colour";
  EXPECT_EQ(role(1, 2, Qt::ForegroundRole).value<QColor>(), look.Up);
  rates().FlashStep();
  EXPECT_NE(role(1, 2, Qt::BackgroundRole), tint) << "the background again after one step";
  EXPECT_EQ(role(1, 2, Qt::ForegroundRole).value<QColor>(), look.Up);

  // Adds up the widths of all columns so they can be compared with the viewport.
  auto columns = [&] {
    int sum = 0;
    for (int column = 0; column < TRateGridModel::kColumnCount; ++column)
      sum += grid.columnWidth(column);
    return sum;
  };
  EXPECT_EQ(columns(), grid.viewport()->width());
  grid.resize(480, 300);
  EXPECT_EQ(columns(), grid.viewport()->width());
  EXPECT_GT(grid.columnWidth(1), grid.columnWidth(2)) << "the name takes the larger share";
  // At 100 px the minimum widths (name at least 80, triangle 16) exceed the viewport, so the sum
  // grows past it.
  grid.resize(100, 300);
  EXPECT_GT(columns(), grid.viewport()->width()) << "narrower than the texts: the grid scrolls";
  EXPECT_GE(grid.columnWidth(1), 80);
  EXPECT_EQ(grid.columnWidth(0), 16);
}

TEST_F(RateGrid, ClosedProductIsGreyed) {
  // The closed product's name is drawn in a colour different from a tradable row's.
  const QColor grey = role(2, 1, Qt::ForegroundRole).value<QColor>();
  EXPECT_NE(grey, role(0, 1, Qt::ForegroundRole).value<QColor>());
  grid.ApplyTick(Tick("EURUSD", 1.08, 1.09, 1));
  // Two steps end any flash, so the colour checked next is the steady one: a tick leaves the
  // closed row grey.
  rates().FlashStep(), rates().FlashStep();
  EXPECT_EQ(role(2, 2, Qt::ForegroundRole).value<QColor>(), grey);
  EXPECT_EQ(rates().GetRowTrend(2), TPriceTrend::kNotTradable);
  // A row beyond the four rows reports trend 0.
  EXPECT_EQ(rates().GetRowTrend(9), 0);
}

TEST_F(RateGrid, DoubleClicksAskForTradesAndCharts) {
  // The plain click comes first, so each double-click lands on a row that is already current.
  auto dblClick = [&](int row, int column) {
    const QRect cell = grid.visualRect(rates().index(row, column));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  };
  struct Case {
    int row, column;
    std::vector<TEvent> expected;
  };
  // Each case gives the cell double-clicked and the asks expected. No ask comes from the dollar
  // index's chart cell or from the closed product's row.
  const Case cases[] = {
      {0, 2, {{"trade", "XAUUSD", 0}}},
      {1, 3, {{"trade", "XAGUSD", 1}}},
      {0, 1, {{"trade", "XAUUSD", 2}}},
      {0, 4, {{"chart", "XAUUSD"}}},
      {3, 4, {}},  // USDX has no chart
      {2, 2, {}},  // closed product
      {0, 0, {{"trade", "XAUUSD", 2}}},  // the triangle too: every column of the row
  };
  for (const Case& c : cases) {
    events.clear();
    dblClick(c.row, c.column);
    // The first click of a double-click may select the row; only asks count here.
    std::erase_if(events, [](const TEvent& e) { return e.kind == "select"; });
    EXPECT_EQ(events, c.expected) << c.row << "," << c.column;
  }
  // Without a chart handler the chart cell asks for a trade.
  grid.OnSymbolNewChart = nullptr;
  events.clear();
  dblClick(0, 4);
  std::erase_if(events, [](const TEvent& e) { return e.kind == "select"; });
  EXPECT_EQ(events, (std::vector<TEvent>{{"trade", "XAUUSD", 2}}));
}

TEST_F(RateGrid, SelectingARowSelectsItsProduct) {
  events.clear();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                    grid.visualRect(rates().index(2, 1)).center());
  EXPECT_EQ(grid.SelectedSymbol(), "EURUSD");
  EXPECT_EQ(events, (std::vector<TEvent>{{"select", "EURUSD"}}));
  grid.setFocus();
  // Down moves the selection from row 2 to row 3.
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.SelectedSymbol(), "USDX");
}

class RatePanel : public ::testing::Test {
 protected:
  // The same order as the grid fixture: callbacks first, a shown panel at 420 px, then the
  // products.
  void SetUp() override {
    FillProducts(products);
    Record(panel, events);
    panel.resize(420, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.SetProducts(&products);
  }
  // Dereferences the tile found for the symbol, so the symbol must be one of the four products.
  TQvTickControl& tile(const char* symbol) { return *panel.Tile(panel.FindTile(symbol)); }

  TProducts products;
  TQvRatePanel panel;
  std::vector<TEvent> events;
};

TEST_F(RatePanel, TilesStartFromTheProductListAndGroupThenFlow) {
  ASSERT_EQ(panel.TileCount(), 4);
  EXPECT_EQ(panel.SelectedSymbol(), "XAUUSD");
  // Before any tick, the tile's last tick comes from the product: bid and ask as listed, with High
  // and Low both set to the bid.
  const TTickRecord& first = tile("XAGUSD").Content().LastTick;
  EXPECT_EQ(first.Bid, 23.456);
  EXPECT_EQ(first.Ask, 23.506);
  EXPECT_EQ(first.High, 23.456);
  EXPECT_EQ(first.Low, 23.456);
  EXPECT_EQ(tile("EURUSD").Content().SellLabel, "卖");
  // Two columns grouped by tradability: the closed product alone on the right.
  EXPECT_EQ(tile("EURUSD").pos(), QPoint(202, 3));
  EXPECT_EQ(tile("USDX").pos(), QPoint(3, 229));
  // The main window clears the grouping after the first load: tiles flow.
  panel.GroupByTradable = false;
  panel.Arrange();
  // In the flowing layout tiles fill rows left to right: silver moves up next to gold, and the
  // euro wraps to the second row.
  EXPECT_EQ(tile("XAGUSD").pos(), QPoint(202, 3));
  EXPECT_EQ(tile("EURUSD").pos(), QPoint(3, 116));
  // Narrower than a tile: one column, nothing lost.
  panel.resize(150, 300);
  EXPECT_EQ(tile("XAGUSD").pos(), QPoint(3, 116));
  EXPECT_EQ(tile("EURUSD").pos(), QPoint(3, 342));
  // The tile lookup also ignores case.
  EXPECT_EQ(panel.FindTile("usdx"), 3);
}

TEST_F(RatePanel, TickReachesItsTileOnly) {
  // The lowercase symbol reaches gold's tile; the unknown symbol changes no tile.
  panel.ApplyTick(Tick("xauusd", 1940.25, 1940.75, 1));
  panel.ApplyTick(Tick("NOPE", 1, 2, 1));
  EXPECT_EQ(tile("XAUUSD").Content().LastTick.Bid, 1940.25);
  EXPECT_EQ(tile("XAUUSD").Content().LastTick.Direction, 1);
  EXPECT_EQ(tile("XAGUSD").Content().LastTick.Bid, 23.456);
}

TEST_F(RatePanel, ClicksByArea) {
  struct Case {
    const char* symbol;
    QPoint point;
    std::vector<TEvent> expected;
  };
  // The points are in tile coordinates: the left half at y 50 sells (0) and the right half buys
  // (1). The top right at (188, 10) asks for a chart, the top left at (60, 10) selects, and (100,
  // 100) does nothing. The closed product and the dollar index ignore their areas.
  const Case cases[] = {
      {"XAUUSD", {40, 50}, {{"trade", "XAUUSD", 0}}},
      {"XAUUSD", {150, 50}, {{"trade", "XAUUSD", 1}}},
      {"EURUSD", {40, 50}, {}},  // not tradable
      {"XAGUSD", {188, 10}, {{"chart", "XAGUSD"}}},
      {"USDX", {188, 10}, {}},
      {"XAGUSD", {60, 10}, {{"select", "XAGUSD"}}},
      {"XAUUSD", {100, 100}, {}},
  };
  for (const Case& c : cases) {
    events.clear();
    QTest::mouseClick(&tile(c.symbol), Qt::LeftButton, {}, c.point);
    EXPECT_EQ(events, c.expected) << c.symbol << " " << c.point.x() << "," << c.point.y();
  }
  // The selection ends on silver, the symbol of the only select event among the cases.
  EXPECT_EQ(panel.SelectedSymbol(), "XAGUSD");

  QTest::mouseMove(&tile("XAUUSD"), QPoint(40, 50));
  // The hand cursor shows only over a trade area of a tradable tile.
  EXPECT_EQ(tile("XAUUSD").cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&tile("XAUUSD"), QPoint(100, 100));
  EXPECT_EQ(tile("XAUUSD").cursor().shape(), Qt::ArrowCursor);
  QTest::mouseMove(&tile("EURUSD"), QPoint(40, 50));
  EXPECT_EQ(tile("EURUSD").cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RatePanel, KeyboardMovesTheSelectionAndTrades) {
  panel.setFocus();
  events.clear();
  // Right selects the next tile, silver, and Return asks for a row-wide trade (side 2) on it.
  QTest::keyClick(&panel, Qt::Key_Right);
  QTest::keyClick(&panel, Qt::Key_Return);
  EXPECT_EQ(events, (std::vector<TEvent>{{"select", "XAGUSD"}, {"trade", "XAGUSD", 2}}));
}

TEST(QuoteBoard, GridByDefaultTilesOnChoiceBothFed) {
  TProducts products;
  FillProducts(products);
  TQvQuoteBoard board;
  board.Grid().SetProducts(&products);
  board.Panel().SetProducts(&products);
  EXPECT_FALSE(board.TilesShown());
  // One tick given to the board reaches both the grid and the tile panel, though the grid is the
  // view shown.
  board.ApplyTick(Tick("XAUUSD", 1940.25, 1940.75, 1));
  EXPECT_EQ(board.Grid().Rates().CellText(0, 2), "1940.25");
  EXPECT_EQ(board.Panel().Tile(0)->Content().LastTick.Bid, 1940.25);
  // Showing the tiles makes the panel the board's current widget.
  board.ShowTiles(true);
  EXPECT_TRUE(board.TilesShown());
  EXPECT_EQ(board.currentWidget(), &board.Panel());
}

TEST(QuoteBoard, ChoiceIsKeptPerAccountInUserConfig) {
  TempDir dir;
  {
    TIniFile ini(dir.File("user.cfg"));
    ini.WriteString("userConfig", "lastuser", "8001");
    ASSERT_TRUE(ini.UpdateFile());
  }
  EXPECT_FALSE(LoadTilesChoice(dir.Path(), "8001")) << "the grid is the default";
  // The choice is stored per account: saving for 8001 leaves 9001 at the grid default.
  ASSERT_TRUE(SaveTilesChoice(dir.Path(), "8001", true));
  EXPECT_TRUE(LoadTilesChoice(dir.Path(), "8001"));
  EXPECT_FALSE(LoadTilesChoice(dir.Path(), "9001")) << "another account keeps the default";
  ASSERT_TRUE(SaveTilesChoice(dir.Path(), "8001", false));
  EXPECT_FALSE(LoadTilesChoice(dir.Path(), "8001"));
  // Saving the choice leaves the "lastuser" entry intact.
  EXPECT_EQ(TIniFile(dir.File("user.cfg")).ReadString("userConfig", "lastuser", ""), "8001");
  EXPECT_FALSE(SaveTilesChoice(dir.Path(), "[bad", true)) << "not a usable key";
}

}  // namespace
