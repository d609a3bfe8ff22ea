/*
 * Provides the tile panel's geometry. Arrange turns the client width and each tile's tradability
 * into top-left corners. HitTest maps a point on a tile to the part it lands on, and ShowsHand
 * derives the cursor from that part.
 */
#include "ui/quotes/UTileLayout.h"

#include <QRect>

namespace TileLayout {

namespace {

constexpr int kMargin = 3;
constexpr int kRowPitch = 113;
constexpr int kColumnPitch = 199;
constexpr int kSecondColumnLeft = 202;

// Left and top inclusive, right and bottom exclusive.
bool Inside(QPoint p, int left, int top, int right, int bottom) {
  return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
}

}  // namespace

std::vector<QPoint> Arrange(int clientWidth, const std::vector<bool>& tradable,
                            bool groupByTradable) {
  // Example: a width of 400 gives 2 columns, 600 gives 3, and 150 gives 0, which is handled as one
  // column.
  const int columns = clientWidth / kTileWidth;
  std::vector<QPoint> places(tradable.size());
  if (columns == 2 && groupByTradable) {
    int left = 0, right = 0;
    for (size_t i = 0; i < tradable.size(); ++i) {
      // k refers to the left or the right counter, so each column stacks on its own: tradable
      // tiles at x 3, the others at x 202, rows 113 apart.
      int& k = tradable[i] ? left : right;
      places[i] = QPoint(tradable[i] ? kMargin : kSecondColumnLeft, k++ * kRowPitch + kMargin);
    }
  } else if (columns <= 1) {
    int k = 0;
    // The first pass places the tradable tiles, the second the rest, continuing the same row
    // count.
    for (bool pass : {true, false})
      for (size_t i = 0; i < tradable.size(); ++i)
        if (tradable[i] == pass) places[i] = QPoint(kMargin, k++ * kRowPitch + kMargin);
  } else {
    for (size_t i = 0; i < tradable.size(); ++i) {
      // Example: with 3 columns, tile 4 is at b=1, r=1, so it goes to (202, 116).
      const int b = static_cast<int>(i) % columns, r = static_cast<int>(i) / columns;
      places[i] = QPoint(b * kColumnPitch + kMargin, r * kRowPitch + kMargin);
    }
  }
  return places;
}

THit HitTest(QPoint p, QSize tile, bool tradable) {
  // For a tile 198 wide, half is 99. Sell covers x 1 to 98 and buy x 99 to 196, both on rows 20 to
  // 69. Chart covers x 178 to 196 on rows 1 to 19; title covers x 1 to 176 on the same rows.
  const int w = tile.width(), half = w / 2;
  if (tradable && Inside(p, 1, 20, half, 70)) return THit::Sell;
  if (tradable && Inside(p, half, 20, w - 1, 70)) return THit::Buy;
  if (Inside(p, w - 20, 1, w - 1, 20)) return THit::Chart;
  if (Inside(p, 1, 1, w - 21, 20)) return THit::Title;
  return THit::None;
}

bool ShowsHand(QPoint p, QSize tile, bool tradable) {
  const THit hit = HitTest(p, tile, tradable);
  return hit == THit::Sell || hit == THit::Buy || hit == THit::Chart;
}

}  // namespace TileLayout
