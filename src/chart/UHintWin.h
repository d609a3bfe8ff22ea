#pragma once
// The crosshair's floating hint: a small window over the chart with the
// cursor bar's time, price and change. It never takes the focus; it is
// dragged by its title bar, and its close button hides it.
#include <QStringList>
#include <QWidget>

#include <functional>

class THintWin : public QWidget {
 public:
  static constexpr int kWidth = 135;
  static constexpr int kHeight = 215;
  static constexpr int kTitleHeight = 18;

  explicit THintWin(QWidget* parent);
  void SetLines(const QStringList& lines);
  const QStringList& Lines() const { return lines_; }
  // Whether the user has placed it (it keeps that place from then on).
  bool Placed() const { return placed_; }
  void PlaceAt(const QPoint& topLeft);
  // The close button's rectangle, in the window's coordinates.
  QRect CloseButton() const;

  std::function<void()> OnClose;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QStringList lines_;
  QPoint dragOffset_;
  bool dragging_ = false;
  bool placed_ = false;
};
