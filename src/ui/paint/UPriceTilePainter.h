#pragma once
// Paints one price tile of the quote panel (198 x 112): frame and direction
// picture, the title strip with the tick's time, the sell and buy labels, both
// prices in large figures, the day's low and high and two direction triangles.
#include <QColor>
#include <QImage>
#include <QString>
#include <string>

#include "Public/UTickRecord.h"

class QPainter;
class QRect;

// A price split for large figures: the head in small type, the two figures
// that move most in big type and, for prices with more than one decimal, the
// last figure as a small raised part ("1234.5|6|7" -> "1234.", "56", "7").
struct TLargeFigures {
  std::string Head;
  std::string Big;
  std::string Small;
};
TLargeFigures SplitLargeFigures(int digit, double price);

struct TTileLook {
  QColor Back{0x00, 0x00, 0x00};
  QColor Frame{0xFF, 0x00, 0xFF};
  QColor Text{0xFF, 0xFF, 0xFF};
  QColor NotTradableText{0x80, 0x80, 0x00};  // the title of a product not traded
  int BaseFontSize = 8;
  int SmallFontSize = 7;
  QString FontFamily = QStringLiteral("Microsoft Sans Serif");
};

struct TTileContent {
  QString DisplayName;
  QString SellLabel, BuyLabel, LowLabel, HighLabel;
  int Digit = 0;
  bool Tradable = false;
  TTickRecord LastTick;
  int StaleSeconds = -1;  // the age of a stale price, greyed; -1 while fresh
};

// `rising` and `falling` are the pictures stretched behind the figures.
void PaintPriceTile(QPainter& painter, const QRect& tile, const TTileContent& content,
                    const TTileLook& look, const QImage& rising, const QImage& falling);
