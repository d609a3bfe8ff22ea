/*
 * TPriceTrend keeps a cell's last tick direction and a countdown: Tick sets the direction and
 * restarts the countdown, and each TimerStep lowers it and says whether the cell needs repainting.
 * PriceCellColours turns that state, the product's tradability and the chosen colours into the
 * cell's fill and text colour. PaintTrendTriangle draws a 10-pixel arrow centred in a cell.
 */
#include "ui/paint/UPriceTrend.h"

#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <algorithm>

void TPriceTrend::Tick(uint8_t wireDirection) {
  // Any wire value of 1 or more is rising; 0 is falling.
  Direction = wireDirection >= 1 ? 1 : -1;
  Countdown = kTickCountdown;
}

bool TPriceTrend::TimerStep() {
  // A Direction of 0 means no tick has arrived, so there is nothing to count down or repaint.
  if (Direction == 0) {
    Countdown = 0;
    return false;
  }
  const int32_t before = Countdown;
  // The countdown never drops below kFloor.
  Countdown = std::max(Countdown - kStep, kFloor);
  // A cell repaints only when its look changes: the step that ends the calm
  // tint, and the step that ends the flash.
  return before == kTickCountdown || (before >= kFlashFrom && !Flashing());
}

TCellColours PriceCellColours(const TPriceTrend& trend, bool tradable,
                              const TTrendColours& colours) {
  TCellColours cell;
  // Three cases in order: a tint for a fresh, tradable tick in unfilled style; a full fill while
  // flashing in filled style; otherwise only a text colour chosen by RowTrend.
  if (!colours.Filled && trend.Fresh() && tradable) {
    const QColor& mark = trend.Rising() ? colours.Up : colours.Down;
    QColor tint = colours.Background;
    constexpr float kTint = 0.22f;
    // The fill moves 22% of the way from the background to the mark. A black background with a
    // pure red mark gives red 0.22, green 0 and blue 0.
    tint.setRgbF(tint.redF() + (mark.redF() - tint.redF()) * kTint,
                 tint.greenF() + (mark.greenF() - tint.greenF()) * kTint,
                 tint.blueF() + (mark.blueF() - tint.blueF()) * kTint);
    cell.Fill = tint;
    cell.Text = mark;
    return cell;
  }
  if (colours.Filled && trend.Flashing()) {
    cell.Fill = trend.Rising() ? colours.Up : colours.Down;
    cell.Text = colours.Background;
    return cell;
  }
  switch (trend.RowTrend(tradable)) {
    case 1: cell.Text = colours.Up; break;
    case -1: cell.Text = colours.Down; break;
    case TPriceTrend::kNotTradable: cell.Text = colours.Inactive; break;
    default: break;
  }
  return cell;
}

void PaintTrendTriangle(QPainter& painter, const QRect& cell, bool rising,
                        const TTrendColours& colours) {
  constexpr int kSide = 10;
  // The triangle is centred in the cell: in a 20 × 20 cell, it starts 5 pixels in from the left
  // and top.
  const int left = cell.left() + (cell.width() - kSide) / 2;
  const int top = cell.top() + (cell.height() - kSide) / 2;
  const QColor colour = rising ? colours.Up : colours.Down;
  QPolygon triangle;
  if (rising)
    triangle << QPoint(left + kSide / 2, top) << QPoint(left + kSide, top + kSide)
             << QPoint(left, top + kSide);
  else
    triangle << QPoint(left, top) << QPoint(left + kSide, top)
             << QPoint(left + kSide / 2, top + kSide);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(colour);
  painter.setBrush(colour);
  painter.drawPolygon(triangle);
  painter.restore();
}
