/*
 * Paints one price tile with its painter moved to the tile's top-left, so all geometry below is
 * local to the tile. The layers are the background, the frame and the direction picture, then the
 * title and time, the sell and buy labels, and bid and ask in large figures. Last come the low and
 * high and two triangles. SplitLargeFigures cuts the price text into head, big and small parts for
 * PaintLargeFigures. save/restore leaves the caller's painter state unchanged.
 */
#include "ui/paint/UPriceTilePainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QRect>

#include "Public/UDateTime.h"
#include "Public/UNumbers.h"

TLargeFigures SplitLargeFigures(int digit, double price) {
  const std::string text = FormatPrice(digit, false, "", price);
  // Three characters go to large type when there is more than one decimal, otherwise two. With
  // digit 1 and text "98.7", n is 2, so Head is "98" and Big is ".7".
  const size_t n = digit > 1 ? 3 : 2;
  TLargeFigures figures;
  // A text no longer than n goes whole into Big, leaving Head and Small empty.
  if (text.size() <= n) {
    figures.Big = text;
    return figures;
  }
  figures.Head = text.substr(0, text.size() - n);
  if (n == 3) {
    figures.Big = text.substr(text.size() - 3, 2);
    figures.Small = text.substr(text.size() - 1);
  } else {
    figures.Big = text.substr(text.size() - 2);
  }
  return figures;
}

namespace {

// Rectangles as the tile's geometry gives them, from (left, top) to (right, bottom).
QRect Area(int left, int top, int right, int bottom) {
  // QRect with two points includes its bottom-right corner, so 1 is subtracted to make right and
  // bottom exclusive: Area(0, 0, 10, 10) is 10 × 10.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QFont TileFont(const TTileLook& look, int pointSize, bool bold) {
  QFont font(look.FontFamily);
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

void PaintLargeFigures(QPainter& painter, const QRect& area, const TTileLook& look, int digit,
                       double price) {
  const TLargeFigures figures = SplitLargeFigures(digit, price);
  const int left = area.left(), top = area.top();
  const int right = area.left() + area.width(), bottom = area.top() + area.height();
  // The head ends, right-aligned, at the split, 8 pixels left of the area's middle, and the big
  // figures start there. For a width of 98, split is left + 41.
  const int split = left + area.width() / 2 - 8;

  painter.setFont(TileFont(look, look.BaseFontSize + 2, false));
  painter.drawText(Area(left, top, split, bottom), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(figures.Head));

  const QFont bigFont = TileFont(look, look.BaseFontSize + 14, true);
  const QString big = QString::fromStdString(figures.Big);
  const int bigWidth = QFontMetrics(bigFont).horizontalAdvance(big);
  // The big figures' area starts 3 pixels higher, so the taller type stays centred in the row.
  const int bigTop = top - 3;
  painter.setFont(bigFont);
  painter.drawText(Area(split, bigTop, right, bottom), Qt::AlignLeft | Qt::AlignVCenter, big);

  if (figures.Small.empty()) return;
  painter.setFont(TileFont(look, look.SmallFontSize, false));
  // The small figure starts where the measured big figures end. Its area's bottom is lifted by
  // half their width, which raises its centre: a bigWidth of 30 lifts the bottom 15 pixels and the
  // centre about 7.
  painter.drawText(Area(split + bigWidth, bigTop, right, bottom - bigWidth / 2),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(figures.Small));
}

// A 10 x 6 triangle placed in its rectangle as the tile has always placed it.
void PaintDirectionTriangle(QPainter& painter, int left, int top, int right, int bottom,
                            bool rising) {
  // With the tile's call (half − 20, 35, half, 40), x is half − 23 and y is 35 + 2 − 6 = 31.
  const int x = left + (right - left) / 4 - 8;
  const int y = top + (bottom - top) / 2 - 6;
  QPolygon triangle;
  if (rising)
    triangle << QPoint(x + 5, y) << QPoint(x + 10, y + 6) << QPoint(x, y + 6);
  else
    triangle << QPoint(x, y) << QPoint(x + 10, y) << QPoint(x + 5, y + 6);
  painter.drawPolygon(triangle);
}

}  // namespace

void PaintPriceTile(QPainter& painter, const QRect& tile, const TTileContent& content,
                    const TTileLook& baseLook, const QImage& rising, const QImage& falling) {
  painter.save();
  painter.translate(tile.topLeft());
  const int width = tile.width(), height = tile.height(), half = width / 2;
  // A Direction of 1 or more counts as rising; 0 or below paints as falling.
  const bool up = content.LastTick.Direction >= 1;
  // A stale price is greyed, its title carrying its age.
  TTileLook look = baseLook;
  QString title = content.DisplayName;
  // StaleSeconds of 0 or more marks a stale price. Both text colours turn grey, and the title
  // becomes, for example, "name (12s)".
  if (content.StaleSeconds >= 0) {
    look.Text = look.NotTradableText = QColor(0x9A, 0x9A, 0x9A);
    title += QString(" (%1s)").arg(content.StaleSeconds);
  }

  painter.fillRect(QRect(0, 0, width, height), look.Back);
  painter.setPen(look.Frame);
  painter.setBrush(Qt::NoBrush);
  // The frame is inset 1 pixel, and the picture is stretched 2 pixels in, inside it.
  painter.drawRect(Area(1, 1, width - 1, height - 1));
  const QImage& picture = up ? rising : falling;
  // A missing picture is skipped, leaving the plain background.
  if (!picture.isNull()) painter.drawImage(Area(2, 2, width - 2, height - 2), picture);

  // Only the title and time depend on Tradable; the labels and prices below always use look.Text.
  painter.setPen(content.Tradable ? look.Text : look.NotTradableText);
  painter.setFont(TileFont(look, look.BaseFontSize, false));
  painter.drawText(Area(0, 7, half, 20), Qt::AlignCenter, title);
  // Before its first tick a tile has prices from the product list but no time.
  if (content.LastTick.Time != 0)
    painter.drawText(Area(half, 7, width, 20), Qt::AlignCenter,
                     QString::fromStdString(UnixTimeToStr(content.LastTick.Time)));

  painter.setPen(look.Text);
  painter.setFont(TileFont(look, look.BaseFontSize + 2, true));
  painter.drawText(Area(11, 25, half, 50), Qt::AlignLeft | Qt::AlignVCenter, content.SellLabel);
  painter.drawText(Area(half + 16, 25, width, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   content.BuyLabel);

  // Bid fills the left half and ask the right, both in the same band.
  PaintLargeFigures(painter, Area(1, 38, half, 75), look, content.Digit, content.LastTick.Bid);
  PaintLargeFigures(painter, Area(half, 38, width - 1, 75), look, content.Digit,
                    content.LastTick.Ask);

  painter.setFont(TileFont(look, look.BaseFontSize, false));
  const auto lowHigh = [&](const QString& label, double price) {
    return label + QStringLiteral(":  ") +
           QString::fromStdString(FormatPrice(content.Digit, false, "", price));
  };
  painter.drawText(Area(0, 70, half, 110), Qt::AlignCenter,
                   lowHigh(content.LowLabel, content.LastTick.Low));
  painter.drawText(Area(half, 70, width, 110), Qt::AlignCenter,
                   lowHigh(content.HighLabel, content.LastTick.High));

  // Antialiasing is on only for the triangles; restore turns it off again. The pen was already set
  // to look.Text above.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(look.Text);
  PaintDirectionTriangle(painter, half - 20, 35, half, 40, up);
  // Both triangles point the same way, following `up`.
  PaintDirectionTriangle(painter, width - 20, 35, width - 1, 40, up);
  painter.restore();
}
