#pragma once
// Colours of the chart. Formulas, styles and the chart's settings give
// colours as BBGGRR (red in the low byte); this is the one place they become
// Qt colours.
#include <QColor>

#include <cstdint>

inline QColor ColorOfBgr(uint32_t bbggrr) {
  return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>(bbggrr >> 8 & 0xFF),
                static_cast<int>(bbggrr >> 16 & 0xFF));
}

// The chart's fixed colours, BBGGRR.
namespace ChartColor {
inline constexpr uint32_t Border = 0x800000;   // dark blue frame and labels
inline constexpr uint32_t UpBar = 0x0000FF;    // red
inline constexpr uint32_t DownBar = 0x00FF00;  // green
inline constexpr uint32_t UpOhlc = 0xFF0000;   // blue
inline constexpr uint32_t DownOhlc = 0x804000;
inline constexpr uint32_t DownShade = 0xFFFF00;  // cyan
inline constexpr uint32_t Silver = 0xC0C0C0;
inline constexpr uint32_t LastPrice = 0xFF0000;  // blue
inline constexpr uint32_t HighMark = 0x0080FF;   // orange
inline constexpr uint32_t LowMark = 0x008000;    // dark green
inline constexpr uint32_t Leader = 0x00FFFF;     // yellow
inline constexpr uint32_t UnitBox = 0x0000FF;    // red
inline constexpr uint32_t White = 0xFFFFFF;
}  // namespace ChartColor

// The inverse of a background colour (title row, cursor lines).
inline QColor InverseOf(const QColor& c) {
  return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Labels and the frame are dark blue; on a dark background the labels take
// a light blue of the same hue so that they stay readable.
inline QColor LabelColorOn(const QColor& background) {
  return background.lightness() < 96 ? QColor(0x8C, 0xA8, 0xE8) : ColorOfBgr(ChartColor::Border);
}
