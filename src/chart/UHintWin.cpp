/*
 * Shows the hint's lines under a title strip with a drawn close cross. The left button either
 * hides the window through the close button or drags it by its title strip within the parent.
 * Every drag step goes through PlaceAt, which marks the window as placed.
 */
#include "chart/UHintWin.h"

#include <QMouseEvent>
#include <QPainter>

THintWin::THintWin(QWidget* parent) : QWidget(parent) {
  setObjectName("HintWin");
  setFixedSize(kWidth, kHeight);
  // It is shown without activation and never takes focus, so showing it while the mouse moves
  // leaves the keyboard focus where it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void THintWin::SetLines(const QStringList& lines) {
  // Equal lines skip the repaint, so the same lines can be fed at every mouse move.
  if (lines == lines_) return;
  lines_ = lines;
  update();
}

void THintWin::PlaceAt(const QPoint& topLeft) {
  move(topLeft);
  placed_ = true;
}

// A square as tall as the title, flush with the top-right corner; at width 135 it spans x
// 117..134.
QRect THintWin::CloseButton() const {
  return QRect(width() - kTitleHeight, 0, kTitleHeight, kTitleHeight);
}

void THintWin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF, 0xFF, 0xE1));
  p.fillRect(QRect(0, 0, width(), kTitleHeight), QColor(0x1F, 0x4E, 0x9A));
  p.setPen(Qt::white);
  QFont f = font();
  f.setPointSize(9);
  p.setFont(f);
  const QRect close = CloseButton().adjusted(5, 5, -5, -5);
  p.drawLine(close.topLeft(), close.bottomRight());
  p.drawLine(close.topRight(), close.bottomLeft());
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  int y = kTitleHeight + 4;
  const int line = fontMetrics().height() + 3;
  for (const QString& text : lines_) {
    p.drawText(QRect(4, y, width() - 8, line), Qt::AlignLeft | Qt::AlignVCenter, text);
    y += line;
  }
}

void THintWin::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() != Qt::LeftButton) return;
  if (CloseButton().contains(at)) {
    hide();
    if (OnClose) OnClose();
  } else if (at.y() < kTitleHeight) {
    dragging_ = true;
    // The grab point inside the window; moves subtract it, so that point stays under the mouse.
    dragOffset_ = at;
  }
}

void THintWin::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  // Grabbing at (30, 5) with the mouse at (200, 100) in the parent puts the top-left at (170, 95).
  QPoint topLeft = mapToParent(e->position().toPoint()) - dragOffset_;
  if (parentWidget()) {
    const QRect room = parentWidget()->rect();
    // Keeps the whole window inside the parent; max(0, …) pins it to 0 when the parent is smaller
    // than the window.
    topLeft.setX(std::clamp(topLeft.x(), 0, std::max(0, room.width() - width())));
    topLeft.setY(std::clamp(topLeft.y(), 0, std::max(0, room.height() - height())));
  }
  PlaceAt(topLeft);
}

void THintWin::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}
