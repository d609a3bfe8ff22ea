// The quote board's painters and tile geometry, without windows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/paint/UGridPictures.h"
#include "ui/paint/UPriceTilePainter.h"
#include "ui/paint/UPriceTrend.h"
#include "ui/quotes/UTileLayout.h"

namespace {

// Drives one TPriceTrend through scripted ticks and timer steps and checks its state after each
// one. A Tick sets Countdown to 1200, and each TimerStep takes 500 off down to a floor of 200, so
// the sequence is 1200 → 700 → 200 → 200. Flashing is true only while Countdown is above 200,
// which here means 1200 and 700.
TEST(PriceTrend, FlashCountsDownOverTimerSteps) {
  struct Step {
    const char* what;
    // Any value of 0 or more is passed to Tick as the direction flag: 0 gives Direction -1, while
    // both 1 and 7 give Direction 1.
    int tickDirection;  // -1: a timer step instead of a tick
    int16_t direction;
    int32_t countdown;
    // repaint is the expected return of TimerStep, true only when the step changed Countdown; tick
    // rows expect false because the loop never assigns repaint for them.
    bool flashing, repaint;
  };
  const Step steps[] = {
      {"before any tick the step clears", -1, 0, 0, false, false},
      {"a rising tick", 1, 1, 1200, true, false},
      {"first step still flashes, ends the tint", -1, 1, 700, true, true},
      {"second step ends the flash", -1, 1, 200, false, true},
      {"the floor holds", -1, 1, 200, false, false},
      {"a falling tick (flag 0)", 0, -1, 1200, true, false},
      {"first step", -1, -1, 700, true, true},
      {"a rising tick restarts", 7, 1, 1200, true, false},
      {"first step", -1, 1, 700, true, true},
      {"second step", -1, 1, 200, false, true},
  };
  TPriceTrend trend;
  // All rows share one trend object, so each row's expectations depend on every row before it.
  for (const Step& s : steps) {
    bool repaint = false;
    if (s.tickDirection < 0)
      repaint = trend.TimerStep();
    else
      trend.Tick(static_cast<uint8_t>(s.tickDirection));
    EXPECT_EQ(trend.Direction, s.direction) << s.what;
    EXPECT_EQ(trend.Countdown, s.countdown) << s.what;
    EXPECT_EQ(trend.Flashing(), s.flashing) << s.what;
    EXPECT_EQ(repaint, s.repaint) << s.what;
  }
}

// In the filled style (last TTrendColours member true), a flashing cell is filled with the rising
// or falling colour and gets the flash text colour. Once settled, only the text keeps the trend
// colour. A non-tradable cell gets the grey text and no fill, whatever its trend or tick state.
TEST(PriceTrend, CellColoursByFlashTrendAndState) {
  const TTrendColours colours{Qt::red, Qt::darkGreen, Qt::white, Qt::gray, true};
  TPriceTrend none, up, down, upSettled, downSettled;
  up.Tick(1);
  down.Tick(0);
  // Two timer steps take Countdown from 1200 to 200, which ends Flashing.
  upSettled.Tick(1), upSettled.TimerStep(), upSettled.TimerStep();
  downSettled.Tick(0), downSettled.TimerStep(), downSettled.TimerStep();
  struct Case {
    const char* what;
    const TPriceTrend& trend;
    bool tradable;
    // An empty optional means no colour is set for that part of the cell.
    std::optional<QColor> fill, text;
  };
  const Case cases[] = {
      {"no tick yet", none, true, {}, {}},
      {"rising flash", up, true, QColor(Qt::red), QColor(Qt::white)},
      {"falling flash", down, true, QColor(Qt::darkGreen), QColor(Qt::white)},
      {"rising after the flash", upSettled, true, {}, QColor(Qt::red)},
      {"falling after the flash", downSettled, true, {}, QColor(Qt::darkGreen)},
      {"not tradable is grey", downSettled, false, {}, QColor(Qt::gray)},
      {"not tradable before a tick is grey", none, false, {}, QColor(Qt::gray)},
  };
  for (const Case& c : cases) {
    const TCellColours cell = PriceCellColours(c.trend, c.tradable, colours);
    EXPECT_EQ(cell.Fill, c.fill) << c.what;
    EXPECT_EQ(cell.Text, c.text) << c.what;
  }
}

// The calm style: a fresh tick tints the cell and colours the price; after the
// first timer step only the price keeps the colour, the cell its background.
TEST(PriceTrend, CalmStyleTintsOnlyUntilTheFirstStep) {
  // With four values Filled keeps its default, which the next line requires to be false.
  const TTrendColours colours{Qt::red, Qt::darkGreen, Qt::white, Qt::gray};
  ASSERT_FALSE(colours.Filled) << "the calm style is the default";
  TPriceTrend up, down, upStepped;
  up.Tick(1);
  down.Tick(0);
  // One step leaves Countdown at 700, so Flashing() is still true here.
  upStepped.Tick(1), upStepped.TimerStep();
  const TCellColours fresh = PriceCellColours(up, true, colours);
  ASSERT_TRUE(fresh.Fill);
  EXPECT_EQ(fresh.Text, QColor(Qt::red));
  // The tint is a pale blend: red stays near full while green sits between 150 and 240, lighter
  // than pure red but short of white.
  EXPECT_GT(fresh.Fill->red(), 240) << "a faint tint of the rising colour";
  EXPECT_LT(fresh.Fill->green(), 240);
  EXPECT_GT(fresh.Fill->green(), 150);
  const TCellColours falling = PriceCellColours(down, true, colours);
  ASSERT_TRUE(falling.Fill);
  EXPECT_GT(falling.Fill->green(), falling.Fill->red());
  EXPECT_EQ(falling.Text, QColor(Qt::darkGreen));
  const TCellColours stepped = PriceCellColours(upStepped, true, colours);
  EXPECT_FALSE(stepped.Fill) << "back to the background while the old style still flashes";
  EXPECT_EQ(stepped.Text, QColor(Qt::red));
  EXPECT_EQ(PriceCellColours(up, false, colours).Fill, std::nullopt) << "not tradable";
}

// In a 16 x 30 rect the 10 x 10 square is centred at x 3..12, y 10..19. The triangle's base
// therefore covers x 4 and x 11, its tip row leaves x 4 unpainted, and the centre (8, 15) is
// inside for either direction.
TEST(PriceTrend, TriangleIsCentredAndPointsTheTrendsWay) {
  const TTrendColours colours{Qt::red, Qt::green, Qt::white, Qt::gray};
  for (bool rising : {true, false}) {
    QImage image(16, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintTrendTriangle(painter, QRect(0, 0, 16, 30), rising, colours);
    painter.end();
    const QRgb colour = (rising ? QColor(Qt::red) : QColor(Qt::green)).rgb();
    // The wide edge is at the bottom of a rising triangle and at the top of a falling one.
    const int wideRow = rising ? 19 : 10, tipRow = rising ? 10 : 19;
    EXPECT_EQ(image.pixel(4, wideRow), colour) << rising;
    EXPECT_EQ(image.pixel(11, wideRow), colour) << rising;
    EXPECT_NE(image.pixel(4, tipRow), colour) << rising;
    EXPECT_EQ(image.pixel(8, 15), colour) << rising;
    EXPECT_EQ(image.pixel(8, 3), QColor(Qt::white).rgb()) << "outside the 10 x 10 square";
  }
}

// The price is formatted with digit decimals and split from the right. With two or more decimals
// the last character is Small and the two before it are Big; with one or none, Small is empty and
// the last two characters are Big. Head gets the rest, e.g. digit 2, 1934.56 → "1934" + ".5" +
// "6".
TEST(PriceTile, LargeFiguresSplitByDigits) {
  struct Case {
    int digit;
    double price;
    const char *head, *big, *small;
  };
  // A price shorter than the Big part leaves Head empty, as 7 with no decimals shows.
  const Case cases[] = {
      {4, 1.23456, "1.2", "34", "6"},  // rounded to 1.2346
      {3, 7.1234, "7.", "12", "3"},
      {2, 1934.56, "1934", ".5", "6"},
      {1, 1934.5, "1934", ".5", ""},
      {0, 1934, "19", "34", ""},
      {2, 0, "0", ".0", "0"},
      {0, 7, "", "7", ""},
  };
  for (const Case& c : cases) {
    const TLargeFigures f = SplitLargeFigures(c.digit, c.price);
    EXPECT_EQ(f.Head, c.head) << c.digit << " " << c.price;
    EXPECT_EQ(f.Big, c.big) << c.digit << " " << c.price;
    EXPECT_EQ(f.Small, c.small) << c.digit << " " << c.price;
  }
}

TEST(PriceTile, PaintsFramePictureAndFigures) {
  const QImage rising = GridPicture("tick_up"), falling = GridPicture("tick_down");
  ASSERT_FALSE(rising.isNull());
  ASSERT_FALSE(falling.isNull());
  TTileContent content;
  content.DisplayName = "黄金";
  content.SellLabel = "卖", content.BuyLabel = "买";
  content.LowLabel = "最低", content.HighLabel = "最高";
  content.Digit = 2;
  content.Tradable = true;
  // The last field is the tick direction, which paint overwrites before each drawing; 1 selects
  // the rising picture and 0 the falling one.
  content.LastTick = {"XAUUSD", 1934.56, 1935.06, 1940.0, 1920.0, 0, 1};
  const TTileLook look;
  auto paint = [&](uint8_t direction) {
    content.LastTick.Direction = direction;
    // The image is not cleared first, so the checks at (0, 0) and (1, 1) hold only because
    // PaintPriceTile paints the background and the frame itself.
    QImage image(198, 112, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintPriceTile(painter, image.rect(), content, look, rising, falling);
    return image;
  };
  const QImage up = paint(1), down = paint(0);
  // The outermost pixel keeps the background and the frame begins one pixel in.
  EXPECT_EQ(up.pixel(1, 1), look.Frame.rgb());
  EXPECT_EQ(up.pixel(0, 0), look.Back.rgb());
  EXPECT_NE(up.pixel(100, 100), down.pixel(100, 100)) << "the picture follows the direction";
  // White figures in the big-figure band of both halves.
  auto whiteIn = [](const QImage& image, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(image.pixel(x, y)) > 200) return true;
    return false;
  };
  // The two rects, x 45..94 and x 144..193 at y 40..69, lie in the left and right halves of the
  // 198-wide tile.
  EXPECT_TRUE(whiteIn(up, QRect(45, 40, 50, 30)));
  EXPECT_TRUE(whiteIn(up, QRect(144, 40, 50, 30)));
}

// Places follow a 3-pixel margin and a pitch of 199 across and 113 down (198 x 112 tiles plus a
// 1-pixel gap). Column c, row r therefore sits at (3 + 199c, 3 + 113r).
TEST(TileLayout, ArrangeByWidthAndGrouping) {
  using TileLayout::Arrange;
  const std::vector<bool> tradable{true, false, true, false, true};
  struct Case {
    const char* what;
    int width;
    bool group;
    std::vector<QPoint> places;
  };
  // In one column the tradable tiles 0, 2 and 4 come first at y 3, 116 and 229, and the others
  // follow at 342 and 455, whether or not grouping is asked for.
  const Case cases[] = {
      {"one column: tradable first", 198, true,
       {{3, 3}, {3, 342}, {3, 116}, {3, 455}, {3, 229}}},
      {"narrower than a tile: still one column", 120, false,
       {{3, 3}, {3, 342}, {3, 116}, {3, 455}, {3, 229}}},
      {"two columns grouped by tradability", 400, true,
       {{3, 3}, {202, 3}, {3, 116}, {202, 116}, {3, 229}}},
      {"two columns without grouping flow", 400, false,
       {{3, 3}, {202, 3}, {3, 116}, {202, 116}, {3, 229}}},
      {"three columns flow", 600, true, {{3, 3}, {202, 3}, {401, 3}, {3, 116}, {202, 116}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Arrange(c.width, tradable, c.group), c.places) << c.what;

  // Grouping differs from flow once the tradable tiles do not alternate.
  const std::vector<bool> mixed{false, true, true, true};
  EXPECT_EQ(Arrange(396, mixed, true),
            (std::vector<QPoint>{{202, 3}, {3, 3}, {3, 116}, {3, 229}}));
  EXPECT_EQ(Arrange(396, mixed, false),
            (std::vector<QPoint>{{3, 3}, {202, 3}, {3, 116}, {202, 116}}));
  EXPECT_TRUE(Arrange(400, {}, true).empty());
}

// On a 198 x 112 tile, Sell is x 1..98 and Buy is x 99..196, both for y 20..69 and only when
// tradable. Chart is x 178..196, y 1..19 in either state, and the rest of that top strip is Title.
// The edge columns x 0 and x 197 hit nothing. Only Sell, Buy and Chart show the hand.
TEST(TileLayout, ClickAreasAndHandCursor) {
  using TileLayout::THit;
  const QSize tile(198, 112);
  struct Case {
    QPoint point;
    bool tradable;
    THit hit;
    bool hand;
  };
  const Case cases[] = {
      {{1, 20}, true, THit::Sell, true},      {{98, 69}, true, THit::Sell, true},
      {{99, 20}, true, THit::Buy, true},      {{196, 69}, true, THit::Buy, true},
      {{197, 40}, true, THit::None, false},   {{50, 70}, true, THit::None, false},
      {{50, 40}, false, THit::None, false},   {{150, 40}, false, THit::None, false},
      {{178, 1}, true, THit::Chart, true},    {{196, 19}, false, THit::Chart, true},
      {{177, 10}, true, THit::None, false},   {{1, 1}, true, THit::Title, false},
      {{176, 19}, false, THit::Title, false}, {{0, 10}, true, THit::None, false},
      {{100, 100}, true, THit::None, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileLayout::HitTest(c.point, tile, c.tradable), c.hit)
        << c.point.x() << "," << c.point.y();
    EXPECT_EQ(TileLayout::ShowsHand(c.point, tile, c.tradable), c.hand)
        << c.point.x() << "," << c.point.y();
  }
}

TEST(GridPictures, AllFivePicturesAreShipped) {
  for (const char* name : {"chart", "tick_up", "tick_down", "ARROW_UP3", "ARROW_DOWN3"})
    EXPECT_FALSE(GridPicture(name).isNull()) << name;
}

}  // namespace
