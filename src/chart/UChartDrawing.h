#pragma once
// The objects drawn over the price pane with the drawing tools, and the tool
// that collects the anchors of the next one. Anchors are bars and prices, so
// the objects follow scrolling and zooming; the pixels are laid out at every
// paint from the price pane's layout.
#include <QColor>
#include <QDialog>
#include <QPoint>

#include <optional>
#include <vector>

#include "chart/UChartTools.h"
#include "chart/UPaneRenderer.h"

class QPainter;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TChartDrawing {
 public:
  // Starts collecting the anchors of a new object (a tool number of
  // UChartTools); another tool in progress is dropped.
  void Start(int tool, uint32_t color);
  void Cancel();
  int ActiveTool() const { return tool_; }
  // True once the first anchor is down, until the object is complete.
  bool Collecting() const { return !anchors_.empty(); }

  // Records the next anchor; true when the tool has all its anchors, and
  // `object` is then its object (without the text tool's text). The tool
  // stops then.
  bool AddAnchor(const TToolAnchor& anchor, TDrawnObject& object);
  // The point the mouse is at while collecting: the object is previewed to it.
  void SetCurrent(const TToolAnchor& anchor) { current_ = anchor; }

  const std::vector<TDrawnObject>& Objects() const { return objects_; }
  void Add(TDrawnObject object) { objects_.push_back(std::move(object)); }
  void Clear();

  // Draws every object, and the one being collected, clipped to the price
  // pane's plot. Price labels get `decimals` decimals; labels sit on a patch
  // of the background.
  void Paint(QPainter& painter, const TPaneLayout& price, int decimals,
             const QColor& background) const;

  // The anchor under a pixel of the price pane, and back.
  static TToolAnchor AnchorAt(const TPaneLayout& price, const QPoint& at);
  static QPoint PixelOf(const TPaneLayout& price, const TToolAnchor& anchor);

 private:
  int tool_ = ctNone;
  uint32_t color_ = kDefaultToolColor;
  std::vector<TToolAnchor> anchors_;
  std::optional<TToolAnchor> current_;
  std::vector<TDrawnObject> objects_;
};

// "添加文字": the text tool's text, colour and size.
class TfrmAddText : public QDialog {
 public:
  explicit TfrmAddText(QWidget* parent = nullptr);
  // Fills the object's text, colour and font size from the dialog.
  void ApplyTo(TDrawnObject& object) const;
  QLineEdit& TextEdit() { return *text_; }
  QSpinBox& SizeBox() { return *size_; }
  void SetColor(const QColor& color);

 private:
  QLineEdit* text_;
  QSpinBox* size_;
  QPushButton* color_;
  QColor chosen_;
};
