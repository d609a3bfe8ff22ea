#pragma once
// Where the price tiles of the quote panel go, and what a point on a tile means.
#include <QPoint>
#include <QSize>
#include <vector>

namespace TileLayout {

constexpr int kTileWidth = 198;
constexpr int kTileHeight = 112;

// Top-left corners of the tiles, in the tiles' order. With room for exactly
// two columns and `groupByTradable`, the tradable tiles fill the left column
// and the others the right one; with room for one column (or less: no tile is
// lost on a narrow panel) the tradable tiles come first, then the others;
// otherwise the tiles flow left to right, row after row.
std::vector<QPoint> Arrange(int clientWidth, const std::vector<bool>& tradable,
                            bool groupByTradable);

// The parts of a tile a click can hit; the first match in this order wins.
enum class THit { None, Sell, Buy, Chart, Title };
THit HitTest(QPoint point, QSize tile, bool tradable);
// The pointing hand shows over the chart corner and the sell and buy areas of a
// tradable tile.
bool ShowsHand(QPoint point, QSize tile, bool tradable);

}  // namespace TileLayout
