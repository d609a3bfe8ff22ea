/*
 * Holds the objects drawn with the chart tools and the tool that is gathering anchors for the next
 * one. Start arms a tool. AddAnchor takes clicks until AnchorCount is reached, then returns the
 * finished object and disarms the tool; the caller adds it with Add. At each paint, PaintObject
 * turns the bar and price anchors into pixels, has ToolShape lay out lines, arcs and labels, and
 * draws them. TfrmAddText supplies the text tool's text, colour and size. Colours are stored as
 * BBGGRR throughout and turned into QColor only for painting.
 */
#include "chart/UChartDrawing.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "chart/UChartColors.h"
#include "ui/UUserDialogs.h"

namespace {

// The inverse of ColorOfBgr: QColor(255, 128, 0) gives 0x0080FF.
uint32_t BgrOf(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue()) << 16;
}

void PaintObject(QPainter& p, const TPaneLayout& price, const TDrawnObject& object, int decimals,
                 const QColor& background) {
  if (object.Anchors.empty()) return;
  TToolInput in;
  in.Tool = object.Tool;
  // Objects with one anchor leave Second and SecondPrice at their defaults.
  const QPoint first = TChartDrawing::PixelOf(price, object.Anchors[0]);
  in.First = {first.x(), first.y()};
  in.FirstPrice = object.Anchors[0].Price;
  if (object.Anchors.size() > 1) {
    const QPoint second = TChartDrawing::PixelOf(price, object.Anchors[1]);
    in.Second = {second.x(), second.y()};
    in.SecondPrice = object.Anchors[1].Price;
  }
  in.Plot = {price.Plot.left(), price.Plot.top(), price.Plot.right(), price.Plot.bottom()};
  in.Decimals = decimals;
  in.Text = object.Text;
  // Lets ToolShape turn any price into a row of this pane, for levels between the anchors.
  in.RowOf = [&price](double value) { return price.Values.YOf(value); };
  const TToolShape shape = ToolShape(in);

  const QColor color = ColorOfBgr(object.Color);
  for (const TToolSegment& s : shape.Lines) {
    p.setPen(QPen(color, 1, s.Dotted ? Qt::DotLine : Qt::SolidLine));
    p.drawLine(s.From.X, s.From.Y, s.To.X, s.To.Y);
  }
  p.setPen(QPen(color, 1));
  for (const TToolArc& a : shape.Arcs)
    p.drawArc(QRect(a.Centre.X - a.Radius, a.Centre.Y - a.Radius, 2 * a.Radius, 2 * a.Radius),
              a.Upper ? 0 : 180 * 16, 180 * 16);
  QFont font = p.font();
  // Only the text tool uses its own size, kept within 4..72 like the dialog's spin box; all other
  // labels are 8 points.
  font.setPointSize(object.Tool == ctText ? std::clamp(object.FontSize, 4, 72) : 8);
  p.setFont(font);
  // Labels sit on a patch of the background so the bars under them do not
  // garble them.
  QColor patch = background;
  // An alpha of 200 out of 255 leaves the patch slightly see-through.
  patch.setAlpha(200);
  const QFontMetrics metrics(font);
  for (const TToolLabel& l : shape.Labels) {
    const QString text = QString::fromStdString(l.Text);
    // The text is measured inside a 2000 by 400 box, so long text wraps no earlier than that.
    QRect box = metrics.boundingRect(QRect(0, 0, 2000, 400), Qt::AlignLeft | Qt::AlignTop, text);
    box.moveTopLeft(l.TopLeft ? QPoint(l.At.X, l.At.Y)
                              : QPoint(l.At.X + 2, l.At.Y - 1 - box.height()));
    p.fillRect(box, patch);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
}

}  // namespace

void TChartDrawing::Start(int tool, uint32_t color) {
  // An unknown tool number arms nothing, so AddAnchor rejects every anchor until the next Start.
  tool_ = IsChartTool(tool) ? tool : ctNone;
  color_ = color;
  anchors_.clear();
  current_.reset();
}

void TChartDrawing::Cancel() {
  Start(ctNone, kDefaultToolColor);
}

bool TChartDrawing::AddAnchor(const TToolAnchor& anchor, TDrawnObject& object) {
  if (tool_ == ctNone) return false;
  anchors_.push_back(anchor);
  // Returns false until the tool's AnchorCount is reached; a two-anchor tool needs two calls.
  if (static_cast<int>(anchors_.size()) < AnchorCount(tool_)) return false;
  // The object takes the default text size and an empty text; for the text tool these are filled
  // in later, for example by TfrmAddText::ApplyTo.
  object = TDrawnObject{tool_, color_, {}, kDefaultTextSize, anchors_};
  // Cancel clears the tool, anchors_ and current_ after the object has copied the anchors.
  Cancel();
  return true;
}

void TChartDrawing::Clear() {
  objects_.clear();
  // Also drops any tool in progress, not just the finished objects.
  Cancel();
}

TToolAnchor TChartDrawing::AnchorAt(const TPaneLayout& price, const QPoint& at) {
  // A scale below 1 is treated as 1, so the division can't be by zero. Example: with Plot.left 10,
  // scale 4 and FirstBar 100, x = 30 gives bar 100 + 20 / 4 = 105.
  const int scale = std::max(1, price.Scale);
  return {(at.x() - price.Plot.left()) / scale + price.FirstBar, price.Values.ValueAt(at.y())};
}

QPoint TChartDrawing::PixelOf(const TPaneLayout& price, const TToolAnchor& anchor) {
  return {price.CentreOf(anchor.Bar), price.Values.YOf(anchor.Price)};
}

void TChartDrawing::Paint(QPainter& p, const TPaneLayout& price, int decimals,
                          const QColor& background) const {
  // save and restore keep the clip and pens from leaking into the rest of the chart's painting.
  p.save();
  p.setClipRect(price.Plot);
  for (const TDrawnObject& object : objects_) PaintObject(p, price, object, decimals, background);
  // The preview needs a first anchor and a mouse point. The text tool is never previewed, since it
  // has no text yet.
  if (!anchors_.empty() && current_ && tool_ != ctText) {
    TDrawnObject preview{tool_, color_, {}, kDefaultTextSize, anchors_};
    preview.Anchors.push_back(*current_);
    PaintObject(p, price, preview, decimals, background);
  }
  p.restore();
}

// ---- "添加文字" ------------------------------------------------------------------

TfrmAddText::TfrmAddText(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAddText");
  setWindowTitle("添加文字");
  auto* form = new QFormLayout(this);
  text_ = new QLineEdit(this);
  text_->setObjectName("edtText");
  text_->setMinimumWidth(220);
  auto* textLabel = new QLabel("文字", this);
  textLabel->setObjectName("lblText");
  form->addRow(textLabel, text_);
  color_ = new QPushButton(this);
  color_->setObjectName("btnColor");
  color_->setMinimumWidth(60);
  auto* colorLabel = new QLabel("颜色", this);
  colorLabel->setObjectName("lblColor");
  form->addRow(colorLabel, color_);
  size_ = new QSpinBox(this);
  size_->setObjectName("edtSize");
  size_->setRange(4, 72);
  size_->setValue(kDefaultTextSize);
  auto* sizeLabel = new QLabel("大小", this);
  sizeLabel->setObjectName("lblSize");
  form->addRow(sizeLabel, size_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Ok)->setText("确定");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // An invalid colour from AskColor, as on a cancel, leaves the chosen colour unchanged.
  connect(color_, &QPushButton::clicked, this, [this] {
    const QColor c = AskColor(this, "颜色", chosen_);
    if (c.isValid()) SetColor(c);
  });
  // The dialog opens with the default tool colour, the same one Start falls back to.
  SetColor(ColorOfBgr(kDefaultToolColor));
}

void TfrmAddText::SetColor(const QColor& color) {
  chosen_ = color;
  // The button shows the colour, with white text on a dark colour (lightness under 128) and black
  // otherwise.
  color_->setStyleSheet(QString("background-color: %1; color: %2")
                            .arg(color.name(), color.lightness() < 128 ? "white" : "black"));
}

void TfrmAddText::ApplyTo(TDrawnObject& object) const {
  // Surrounding spaces are trimmed, and the colour goes back to BBGGRR through BgrOf.
  object.Text = text_->text().trimmed().toStdString();
  object.Color = BgrOf(chosen_);
  object.FontSize = size_->value();
}
