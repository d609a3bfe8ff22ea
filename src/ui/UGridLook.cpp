/*
 * Builds the grid looks as plain values. Each named constructor starts from the defaults and
 * overrides colours, and Dark takes its sizes and fonts from Blue, which DarkLarge inherits.
 * OfKind maps a kind to its constructor. IsDark judges a look's background, and SetTrendColours
 * uses it to pick a red and green that read well on it.
 */
#include "ui/UGridLook.h"

#include <QApplication>
#include <QPalette>

TGridLook TGridLook::Dark() {
  TGridLook look;
  look.Kind = TKind::Dark;
  look.Background = QColor::fromRgb(0x000000);
  look.Text = QColor::fromRgb(0xFFFFFF);
  // The grid lines and fixed lines share one near-black grey.
  look.GridLines = look.FixedLines = QColor::fromRgb(0x1B1B1B);
  look.HeaderTop = QColor::fromRgb(0x2C2C2C);
  look.HeaderBottom = QColor::fromRgb(0x141414);
  look.HeaderText = QColor::fromRgb(0xFFFFFF);
  look.Selection = QColor::fromRgb(0x26415E);
  look.SelectionText = QColor::fromRgb(0xFFFFFF);
  look.Bands = true;
  look.BandPrimary = QColor::fromRgb(0x090909);
  look.BandSecondary = QColor::fromRgb(0x161615);
  look.Up = QColor::fromRgb(0x008000);
  look.Down = QColor::fromRgb(0xF2E37B);
  // The same type and rows as the light (blue) look: a look changes colours only.
  const TGridLook light = Blue();
  look.RowHeight = light.RowHeight;
  look.HeaderHeight = light.HeaderHeight;
  look.FontFamily = light.FontFamily;
  look.HeaderFontFamily = light.HeaderFontFamily;
  look.FontSize = light.FontSize;
  look.HeaderFontSize = light.HeaderFontSize;
  return look;
}

TGridLook TGridLook::Silver() {
  TGridLook look;
  look.Kind = TKind::Silver;
  // Silver leaves the header, selection and sizes at their defaults, so the style's header and the
  // palette's highlight apply.
  look.Background = QColor::fromRgb(0xC0C0C0);
  look.Text = QColor::fromRgb(0x0000FF);
  look.GridLines = QColor::fromRgb(0x808000);
  look.HeaderText = QColor::fromRgb(0x0000FF);
  look.Bands = true;
  look.BandPrimary = QColor::fromRgb(0xC0C0C0);
  look.BandSecondary = QColor::fromRgb(0xB4B4B4);
  look.Up = QColor::fromRgb(0xFF0000);
  look.Down = QColor::fromRgb(0x008000);
  return look;
}

TGridLook TGridLook::System() {
  // The palette is read when this is called, so a look made before a palette change keeps the old
  // colours.
  const QPalette palette = QApplication::palette();
  TGridLook look;
  look.Kind = TKind::System;
  look.Background = palette.color(QPalette::Base);
  look.Text = palette.color(QPalette::Text);
  look.Bands = true;
  look.BandPrimary = palette.color(QPalette::Base);
  look.BandSecondary = palette.color(QPalette::AlternateBase);
  look.Up = QColor::fromRgb(0xFF0000);
  look.Down = QColor::fromRgb(0x008000);
  return look;
}

TGridLook TGridLook::DarkLarge() {
  // Starts from Dark, keeping Blue's header height and fonts, then sets a larger font and brighter
  // trend colours.
  TGridLook look = Dark();
  look.Kind = TKind::DarkLarge;
  look.RowHeight = 21;
  look.FontSize = 9;
  look.Up = QColor::fromRgb(0x00FF00);
  look.Down = QColor::fromRgb(0xFF0000);
  return look;
}

TGridLook TGridLook::Blue() {
  TGridLook look;
  look.Kind = TKind::Blue;
  look.Background = QColor::fromRgb(0xECF2FF);
  look.Text = QColor::fromRgb(0x000080);
  look.HeaderTop = QColor::fromRgb(0xDEECF8);
  look.HeaderBottom = QColor::fromRgb(0xC5E1FC);
  look.HeaderText = QColor::fromRgb(0x000080);
  look.FixedLines = QColor::fromRgb(0xA6D5F0);
  look.GridLines = QColor::fromRgb(0xDCEEF9);
  look.Selection = QColor::fromRgb(0xABD5FB);
  look.SelectionText = QColor::fromRgb(0x000080);
  look.Border = false;
  look.RowHeight = 21;
  look.HeaderHeight = 18;
  look.Bands = true;
  look.BandPrimary = QColor::fromRgb(0xECF5FF);
  look.BandSecondary = QColor::fromRgb(0xE7F1FA);
  look.Up = QColor::fromRgb(0xFF0000);
  look.Down = QColor::fromRgb(0x008000);
  look.FontFamily = look.HeaderFontFamily = "宋体";
  look.FontSize = 11;
  look.HeaderFontSize = 9;
  return look;
}

bool TGridLook::IsDark() const {
  // An invalid background falls back to the palette's base colour. 0x000000 has lightness 0 and is
  // dark; 0xECF2FF has (255+236)/510 ≈ 0.96 and 0xC0C0C0 about 0.75, so both are light.
  const QColor base =
      Background.isValid() ? Background : QApplication::palette().color(QPalette::Base);
  return base.lightnessF() < 0.5;
}

void TGridLook::SetTrendColours(bool greenUp) {
  const bool dark = IsDark();
  // Brighter shades on a dark background and deeper ones on a light one.
  const QColor red = QColor::fromRgb(dark ? 0xFF5C5C : 0xD0101B);
  const QColor green = QColor::fromRgb(dark ? 0x35C759 : 0x008A2E);
  Up = greenUp ? green : red;
  Down = greenUp ? red : green;
}

// Standard has no constructor of its own here; it breaks out of the switch and gets the defaults.
TGridLook TGridLook::OfKind(TKind kind) {
  switch (kind) {
    case TKind::Dark:
      return Dark();
    case TKind::Silver:
      return Silver();
    case TKind::System:
      return System();
    case TKind::DarkLarge:
      return DarkLarge();
    case TKind::Blue:
      return Blue();
    case TKind::Standard:
      break;
  }
  return Standard();
}
