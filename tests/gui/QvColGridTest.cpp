// The grid base: data coordinates with the one blank row, titles from the
// resources, trend colours, looks, the double-click and selection rules,
// and repainting by frames of dirty rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "Public/USYSResources.h"
#include "support/TerminalHome.h"
#include "ui/UQvColGrid.h"

namespace {

// A grid whose trend per row is scripted and whose events are recorded.
class TSampleGrid : public TQvColGrid {
 public:
  // A scriptable trend source: GetRowTrend returns trends[row], or 0 past the end of the vector.
  // It counts its calls so a test can tell whether the grid asked at all.
  struct TModel : TQvCellGridModel {
    using TQvCellGridModel::TQvCellGridModel;
    // mutable because GetRowTrend is const.
    mutable int trendCalls = 0;
    std::vector<int> trends;
    int GetRowTrend(int row) const override {
      ++trendCalls;
      return row < static_cast<int>(trends.size()) ? trends[row] : 0;
    }
  };

  // Each column is given as title, width, alignment and flicker flag; the two price columns are
  // right-aligned and flicker. "TQvSampleGrid" is the class name that resource keys begin with, as
  // in "TQvSampleGrid_GridTitle(1)".
  TSampleGrid()
      : TQvColGrid(new TModel({{"代码", 60},
                               {"卖出价", 70, Qt::AlignRight, true},
                               {"买入价", 70, Qt::AlignRight, true}}),
                   "TQvSampleGrid") {
    resize(300, 200);
  }
  TModel& Cells() { return static_cast<TModel&>(Model()); }
  // The row count is set before any cell is written so every SetDataCell lands inside the data.
  // Cell (r, c) holds "r,c", and FlushDirty announces the marked rows at once instead of waiting
  // for the next frame.
  void Fill(int rows) {
    Cells().SetDataRowCount(rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 3; ++c) Cells().SetDataCell(c, r, QString("%1,%2").arg(r).arg(c));
    Cells().FlushDirty();
  }
  std::vector<std::pair<int, int>> doubleClicks;
  std::vector<int> selections;

 protected:
  // Recorded in order, so tests compare the exact sequence of (row, column) pairs.
  void DataCellDblClick(int row, int column) override { doubleClicks.emplace_back(row, column); }
  void DataRowSelected(int row) override { selections.push_back(row); }
};

QPoint CellCentre(QTableView& view, int row, int column) {
  return view.visualRect(view.model()->index(row, column)).center();
}

// What a real double-click delivers: press and release, then the double-click.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// With no data the model still reports one row, which is blank and not selectable. Clicks, Enter
// and selection on it produce no data events, and SelectedDataRow stays -1. ClearData after
// filling returns to this same state. The tester aborts on any model consistency violation while
// the grid is driven.
TEST(QvColGrid, EmptyGridHasOneBlankRowThatTakesNoEvents) {
  TSampleGrid grid;
  QAbstractItemModelTester tester(&grid.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  grid.show();
  EXPECT_EQ(grid.DataRowCount(), 0);
  EXPECT_EQ(grid.model()->rowCount(), 1);
  EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), "");
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsSelectable);

  DoubleClick(grid.viewport(), CellCentre(grid, 0, 1));
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_TRUE(grid.selections.empty());
  EXPECT_TRUE(grid.doubleClicks.empty());
  EXPECT_EQ(grid.SelectedDataRow(), -1);

  grid.Fill(2);
  grid.ClearData();
  EXPECT_EQ(grid.DataRowCount(), 0);
  EXPECT_EQ(grid.model()->rowCount(), 1);
}

TEST(QvColGrid, DoubleClickAndSelectionRules) {
  TSampleGrid grid;
  grid.Fill(3);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

  // Every column of a data row takes it, the first (the ticket) included.
  struct TCase {
    const char* what;
    int row, column;
  } cases[] = {
      {"first column", 1, 0},
      {"price column", 1, 1},
      {"last column", 2, 2},
  };
  // Each case starts from cleared records, so exactly one (row, column) pair must arrive per
  // double-click.
  for (const TCase& c : cases) {
    grid.doubleClicks.clear();
    DoubleClick(grid.viewport(), CellCentre(grid, c.row, c.column));
    EXPECT_EQ(grid.doubleClicks, (std::vector<std::pair<int, int>>{{c.row, c.column}})) << c.what;
  }
  // A double-click on the header is no data event.
  grid.doubleClicks.clear();
  DoubleClick(grid.horizontalHeader()->viewport(), {30, 5});
  EXPECT_TRUE(grid.doubleClicks.empty());

  // Selection by mouse and by keyboard reports data rows; Enter activates.
  grid.selections.clear();
  // Clearing the selection and the current index first makes the click on row 0 a real change. It
  // reports row 0 and Down then reports row 1, each both through DataRowSelected and through the
  // dataRowSelected signal.
  grid.clearSelection();
  grid.setCurrentIndex({});
  QSignalSpy selected(&grid, &TQvColGrid::dataRowSelected);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(grid, 0, 1));
  QTest::keyClick(&grid, Qt::Key_Down);
  EXPECT_EQ(grid.selections, (std::vector<int>{0, 1}));
  EXPECT_EQ(selected.count(), 2);
  EXPECT_EQ(grid.SelectedDataRow(), 1);
  grid.doubleClicks.clear();
  // Return activates the current cell and is reported like a double-click at (1, 1).
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(grid.doubleClicks, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// Each title comes from the resource key "<class>_GridTitle(column)" when it exists and otherwise
// stays the built-in one, column by column. ResText falls back to its given default.
TEST(QvColGrid, TitlesFromResourcesWithBuiltInFallback) {
  TSampleGrid grid;
  grid.LoadTitles();  // no resources: the built-in titles stay
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "卖出价");

  TSYSResources english;
  english.SetText("TQvSampleGrid", "TQvSampleGrid_GridTitle(1)", "Bid", true);
  grid.Resources = &english;
  grid.LoadTitles();
  EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "代码");  // key missing
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Bid");
  EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "买入价");
  EXPECT_EQ(grid.ClassResText("TQvSampleGrid_GridTitle(1)", "x"), "Bid");
  EXPECT_EQ(grid.ResText("NoSuchKey", "默认"), "默认");
}

// The scripted trends are -1 falling, 1 rising, and 100, which is greyed like a non-tradable row.
// Trend 7 gives the same colour as a column without flicker, so it counts as no trend.
TEST(QvColGrid, TrendColoursFollowLookAndFlickerColumns) {
  TSampleGrid grid;
  grid.Fill(4);
  grid.Cells().trends = {-1, 1, 100, 7};
  auto colour = [&](int row, int column) {
    return grid.model()->data(grid.model()->index(row, column), Qt::ForegroundRole).value<QColor>();
  };

  // The counter is reset so only the reads made after the blue look are counted.
  grid.Cells().trendCalls = 0;
  grid.ApplyBlueLook();
  for (int row = 0; row < 4; ++row) colour(row, 1);
  EXPECT_EQ(grid.Cells().trendCalls, 0) << "trend consulted with FlickerActive off";

  grid.SetFlickerActive(true);
  struct TCase {
    TGridLook look;
    QColor up, down;
  } looks[] = {{TGridLook::Blue(), QColor::fromRgb(0xFF0000), QColor::fromRgb(0x008000)},
               {TGridLook::Dark(), QColor::fromRgb(0x008000), QColor::fromRgb(0xF2E37B)},
               {TGridLook::DarkLarge(), QColor::fromRgb(0x00FF00), QColor::fromRgb(0xFF0000)},
               {TGridLook::Silver(), QColor::fromRgb(0xFF0000), QColor::fromRgb(0x008000)},
               {TGridLook::Standard(), QColor::fromRgb(0x0000FF), QColor::fromRgb(0xFF0000)}};
  // Each look maps rising and falling to its own pair, e.g. Dark rises in 0x008000 and falls in
  // 0xF2E37B, while Standard rises in blue and falls in red.
  for (const auto& l : looks) {
    grid.ApplyLook(l.look);
    EXPECT_EQ(colour(0, 1), l.down);
    EXPECT_EQ(colour(1, 2), l.up);
    EXPECT_NE(colour(2, 1), l.up);  // not tradable: greyed
    EXPECT_NE(colour(2, 1), l.down);
    EXPECT_EQ(colour(1, 0), colour(3, 1)) << "a column without IsFlicker, or no trend";
  }
  // Standard was the last look applied; turning flicker off for column 1 takes row 0's falling
  // colour away there.
  grid.Model().SetColFlicker(1, false);
  EXPECT_FALSE(grid.Model().GetColFlicker(1));
  EXPECT_NE(colour(0, 1), TGridLook::Standard().Down);
}

// A look sets the alternating row bands, the row height and the font size together. Blue gives
// 21-pixel rows and size 11, DarkLarge size 9, and System 19-pixel rows. Font styles combine as
// bit flags.
TEST(QvColGrid, LooksSetBandsSizesAndFonts) {
  TSampleGrid grid;
  grid.Fill(2);
  auto band = [&](int row) {
    return grid.model()->data(grid.model()->index(row, 0), Qt::BackgroundRole).value<QColor>();
  };
  grid.ApplyBlueLook();
  EXPECT_EQ(band(0), QColor::fromRgb(0xECF5FF));  // grid row 1: primary
  EXPECT_EQ(band(1), QColor::fromRgb(0xE7F1FA));
  EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 21);
  EXPECT_EQ(grid.FontSize(), 11);
  grid.ApplyDarkLargeLook();
  EXPECT_EQ(band(0), QColor::fromRgb(0x090909));
  EXPECT_EQ(grid.FontSize(), 9);
  grid.ApplySystemLook();
  EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 19);

  grid.SetFontStyles(TQvColGrid::fsBold | TQvColGrid::fsItalic);
  grid.SetFontSize(12);
  EXPECT_TRUE(grid.font().bold());
  EXPECT_TRUE(grid.font().italic());
  EXPECT_EQ(grid.font().pointSize(), 12);
  // Column 1 was declared AlignRight, and the model adds vertical centring.
  EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1), Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
}

// Writes only mark rows dirty. A frame timer later emits one dataChanged per run of adjacent dirty
// rows, so 50 writes to row 3 give a single signal spanning rows 3..3.
TEST(QvColGrid, DirtyRowsRepaintOncePerFrameAndOnlyThemselves) {
  TSampleGrid grid;
  grid.Fill(6);
  QSignalSpy changed(&grid.Model(), &QAbstractItemModel::dataChanged);
  for (int tick = 0; tick < 50; ++tick) grid.Cells().SetDataCell(1, 3, QString::number(tick));
  EXPECT_EQ(changed.count(), 0);  // marked, not yet announced
  ASSERT_TRUE(WaitUntil([&] { return changed.count() > 0; }, 2000));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 3);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 3);

  // Rows 0, 1 and 4 dirty: one announcement per run of adjacent rows.
  changed.clear();
  // Marks arrive out of order and are merged by row number into the runs {0, 1} and {4}.
  grid.Model().MarkRowDirty(4);
  grid.Model().MarkRowDirty(0);
  grid.Model().MarkRowDirty(1);
  grid.Model().MarkRowDirty(99);  // outside: ignored
  grid.Model().FlushDirty();
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
  EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
  EXPECT_EQ(changed[1][0].toModelIndex().row(), 4);
  EXPECT_FALSE(grid.Model().HasDirtyRows());
}

// Counts the paints a widget receives.
struct TPaintCounter : QObject {
  int paints = 0;
  // Returning false lets the paint still reach the viewport after it is counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// 200 writes alternate between columns 1 and 2 over rows 0..5 within one frame. They merge into
// one run, one dataChanged and one paint. Waiting three frame periods without a second paint shows
// that no later frame repaints.
TEST(QvColGrid, ABurstOfTicksPaintsOnce) {
  TSampleGrid grid;
  grid.Fill(6);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  TPaintCounter counter;
  grid.viewport()->installEventFilter(&counter);
  grid.Model().FlushDirty();  // what filling marked, announced and painted now
  // Forces any pending paint now, so the count starts from a quiet viewport.
  grid.viewport()->repaint();
  counter.paints = 0;
  QSignalSpy changed(&grid.Model(), &QAbstractItemModel::dataChanged);
  for (int tick = 0; tick < 200; ++tick)
    grid.Cells().SetDataCell(1 + tick % 2, tick % 6, QString::number(tick));
  ASSERT_TRUE(WaitUntil([&] { return counter.paints > 0; }, 2000));
  EXPECT_FALSE(WaitUntil([&] { return counter.paints > 1; }, 3 * TQvGridModel::kFrameMs));
  EXPECT_EQ(changed.count(), 1);  // rows 0 to 5 in one run
  EXPECT_EQ(counter.paints, 1);
}

// A subclass indexing rows by key: what every concrete model does.
struct TKeyedModel : TQvGridModel {
  std::vector<std::string> symbols{"XAUUSD", "xagusd", "EURUSD"};
  TKeyedModel() : TQvGridModel({{"代码"}}) {
    for (int i = 0; i < 3; ++i) SetRowKey(symbols[i], i);
  }
  int DataRowCount() const override { return 3; }
  QString CellText(int row, int) const override { return QString::fromStdString(symbols[row]); }
  void ClearData() override {}
};

TEST(QvColGrid, RowsByKeyIgnoreCase) {
  TKeyedModel model;
  EXPECT_EQ(model.RowOfKey("xauusd"), 0);
  EXPECT_EQ(model.RowOfKey("XAGUSD"), 1);
  EXPECT_EQ(model.RowOfKey("GBPUSD"), -1);
  // ValueRole carries the row's CellText.
  EXPECT_EQ(model.data(model.index(1, 0), TQvGridModel::ValueRole).toString(), "xagusd");
}

}  // namespace
