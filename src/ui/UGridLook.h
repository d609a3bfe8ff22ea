#pragma once
// The colours, fonts and sizes of a grid. The five looks are values; a grid
// applies one (TQvColGrid::ApplyLook) and its model answers the colour roles
// from it.
#include <QColor>
#include <QString>

struct TGridLook {
  enum class TKind { Standard, Dark, Silver, System, DarkLarge, Blue };
  TKind Kind = TKind::Standard;

  QColor Background;  // invalid: the palette's base colour
  QColor Text;        // invalid: the palette's text colour
  QColor GridLines = QColor::fromRgb(0xC0C0C0);
  QColor FixedLines = QColor::fromRgb(0xA0A0A0);
  QColor HeaderTop, HeaderBottom;  // invalid: the style's own header
  QColor HeaderText;
  QColor Selection;      // invalid: the palette's highlight
  QColor SelectionText;  // invalid: the palette's highlighted text
  bool Border = true;
  bool Bands = false;
  QColor BandPrimary, BandSecondary;  // odd and even grid rows (row 0 is the header)
  QColor Up = QColor::fromRgb(0x0000FF), Down = QColor::fromRgb(0xFF0000);
  // The quote board fills a price cell with the trend colour for its whole
  // flash (the filled style) instead of tinting it until the next step.
  bool FilledFlash = false;
  int RowHeight = 19, HeaderHeight = 19;
  QString FontFamily = "Tahoma", HeaderFontFamily = "Tahoma";
  int FontSize = 8, HeaderFontSize = 8;

  static TGridLook Standard() { return {}; }
  static TGridLook Dark();
  static TGridLook Silver();
  static TGridLook System();
  static TGridLook DarkLarge();
  static TGridLook Blue();
  // The look of a kind.
  static TGridLook OfKind(TKind kind);
  // Sets Up and Down to the red and green that read well on the look's
  // background: red rising and green falling, or the reverse with greenUp.
  // Every look of the main window takes the same choice.
  void SetTrendColours(bool greenUp);
  // True when the look's background is dark.
  bool IsDark() const;
};
