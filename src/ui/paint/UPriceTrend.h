#pragma once
// The trend of one quoted product as the quote grid shows it: which way the
// last tick went, and the flash countdown that makes its price cells blink.
//
// A tick sets the countdown to 1200; every 500 ms step lowers it by 500 to a
// floor of 200, so the price cells flash (countdown 501 or more) until the
// second step after the tick and then keep their trend colour.
//
// The calm style (the default) only tints a cell until the first step after
// its tick and writes the price in the trend colour; the filled style fills
// the cell with the trend colour for the whole flash.
#include <QColor>
#include <cstdint>
#include <optional>

class QPainter;
class QRect;

class TPriceTrend {
 public:
  static constexpr int32_t kTickCountdown = 1200;
  static constexpr int32_t kStep = 500;
  static constexpr int32_t kFloor = 200;
  static constexpr int32_t kFlashFrom = 501;
  // Trend value of a product that cannot be traded (greyed prices).
  static constexpr int16_t kNotTradable = 100;

  // The wire's direction byte is a rising flag (1 or more rising), so after a
  // tick the trend is 1 or -1; 0 remains only before the first tick.
  void Tick(uint8_t wireDirection);
  // One step of the flash timer; true when the price cells must be repainted.
  bool TimerStep();

  bool Flashing() const { return Countdown >= kFlashFrom; }
  // No timer step since the last tick.
  bool Fresh() const { return Countdown == kTickCountdown; }
  bool Rising() const { return Direction >= 1; }
  // 1 rising, -1 falling, 0 no tick yet; kNotTradable for a product not traded.
  int16_t RowTrend(bool tradable) const { return tradable ? Direction : kNotTradable; }

  int16_t Direction = 0;
  int32_t Countdown = 0;
};

// The colours a look gives trends and flashes.
struct TTrendColours {
  QColor Up{0x00, 0x00, 0xFF};
  QColor Down{0xFF, 0x00, 0x00};
  QColor Background{0xFF, 0xFF, 0xFF};  // the grid's background: text of a flashing cell
  QColor Inactive{0x80, 0x80, 0x80};    // greyed text of a product not traded
  bool Filled = false;                  // the filled style instead of the calm one
};

// What a price cell paints over its band. Filled style: a flash fills the cell
// with the trend colour and writes in the grid's background colour. Calm
// style: a fresh tick tints the cell faintly with the trend colour. Otherwise
// the text takes the trend colour (grey when not tradable) and the band stays.
struct TCellColours {
  std::optional<QColor> Fill;
  std::optional<QColor> Text;
};
TCellColours PriceCellColours(const TPriceTrend& trend, bool tradable,
                              const TTrendColours& colours);

// The 10 x 10 trend triangle centred in `cell`: up in the rising colour, down
// in the falling colour (also before the first tick).
void PaintTrendTriangle(QPainter& painter, const QRect& cell, bool rising,
                        const TTrendColours& colours);
