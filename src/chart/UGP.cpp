/*
 * Implements the chart control, which owns one price engine and a fixed set of pane engines, each
 * created with a pointer to the price engine. It compiles the listed indicators into those
 * engines, paints everything into an off-screen image, and turns mouse and keyboard input into
 * scrolling, zooming, cursor, separator, board, tab and drawing-tool actions. Setters change state
 * and call Mark, which starts a single-shot timer whose timeout asks Qt for a repaint. paintEvent
 * renders only when the image is stale. Render rebuilds layouts_ and tabs_, and every hit test and
 * tool step relies on those from the last render.
 */
#include "chart/UGP.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Public/UAppFolder.h"
#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"
#include "chart/UChartColors.h"
#include "chart/UChartTexts.h"
#include "chart/UHintWin.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"

namespace {

// A caption of the board or the crosshair window in the language chosen.
QString T(const char* key, const char* chinese) {
  // QString::fromStdString reads the bytes as UTF-8, so both resource texts and the Chinese
  // fallbacks must be UTF-8.
  return QString::fromStdString(ChartText(key, chinese));
}

// Height in pixels of one board row; the sell and buy buttons and every caption row use it.
constexpr int kBoardRow = 18;
// Lower bound of the board width; SetBoardWidth and resizeEvent never go below it, even on a
// control narrower than this.
constexpr int kMinBoardWidth = 150;

// Output longer than 95 bytes is cut by snprintf, which still ends the buffer with a terminator.
QString Printf(const char* pattern, auto... args) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return QString::fromUtf8(buffer);
}

// The series hold a date as YYYYMMDD and a time as HHMM in doubles, truncated here; a time of 930
// becomes hour 9, minute 30. A non-positive date gives the zero TDateTime.
TDateTime BarDateTime(double date, double time) {
  const int d = static_cast<int>(date), t = static_cast<int>(time);
  if (d <= 0) return 0;
  return EncodeDateTime(d / 10000, d / 100 % 100, d % 100, t / 100, t % 100);
}

// An engine's messages go to the log: a formula fault would otherwise ask
// for attention at every tick.
void LogMessages(TGS& engine) {
  // Each engine gets its own lambda with its own copy of the last text, so a message repeated run
  // after run is logged once until a different one arrives.
  engine.OnShowMessage = [last = std::string()](const std::string& text) mutable {
    if (text == last) return;
    last = text;
    Log("TGP " + text);
  };
}
}  // namespace

TGP::TGP(QWidget* parent)
    : QWidget(parent), data_(std::make_unique<TGS>()), appFolder_(GetAppPath()) {
  LogMessages(*data_);
  for (auto& pane : panes_) {
    pane = std::make_unique<TGS>(data_.get());
    LogMessages(*pane);
  }
  setObjectName("Chart");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  // Single-shot with a fixed interval: all Mark calls within one interval share one repaint.
  frame_.setSingleShot(true);
  frame_.setInterval(kFrameMs);
  connect(&frame_, &QTimer::timeout, this, [this] { update(); });
  hint_ = new THintWin(this);
  // Closing the hint window turns the crosshair cursor off, keeping the two in step.
  hint_->OnClose = [this] { SetShowCursor(false); };
}

TGP::~TGP() = default;

// ---- Data ----------------------------------------------------------------------

void TGP::Reset() {
  // Besides the engines' data, this clears the view, the cursor, the captions and every drawn
  // object. viewSet_ goes false so the next running add scrolls to the newest bar.
  data_->ClearData();
  for (auto& pane : panes_) pane->ClearData();
  viewSet_ = false;
  view_.SetDataLength(0);
  view_.SetLeftBar(0);
  currentPane_ = 0;
  stkName_.clear();
  stkLabel_.clear();
  cursorBar_ = -1;
  drawing_.Clear();
  toolDown_ = false;
  Mark();
}

bool TGP::AddSeriesValues(const std::string& name, const double* values, int count, bool run) {
  const bool ok = data_->AddSeriesValues(name, values, count);
  // The plot width is synced before the data length so the view clamps its position against the
  // current width.
  SyncWidth();
  view_.SetDataLength(DataLength());
  if (run) {
    runPending_ = true;
    // Only the first running add after a reset scrolls to the end; later ones keep a position the
    // user scrolled to.
    if (!viewSet_) view_.ScrollToEnd();
    viewSet_ = true;
    Mark();
  }
  return ok;
}

bool TGP::SetValue(const std::string& name, double value, bool append, bool run) {
  // Unlike AddSeriesValues, a running SetValue always scrolls to the end, so ticks keep the last
  // bar in view.
  const bool ok = data_->SetValue(name, value, append);
  SyncWidth();
  view_.SetDataLength(DataLength());
  if (run) {
    runPending_ = true;
    view_.ScrollToEnd();
    viewSet_ = true;
    Mark();
  }
  return ok;
}

int TGP::DataLength() const {
  return data_->DataLength();
}

void TGP::SetLastTick(const TTickRecord& tick) {
  // The tick is stored even with the board hidden, so the board shows it as soon as it is turned
  // on; only a visible board needs a repaint.
  lastTick_ = tick;
  hasTick_ = true;
  if (showBoard_) Mark();
}

// ---- Indicators ------------------------------------------------------------------

void TGP::AssignDefinitions(const TIndicators* definitions) {
  definitions_ = definitions;
}

bool TGP::AddIndicator(const std::string& name, bool apply) {
  // Names are matched trimmed and upper-cased, so " macd" and "MACD" count as the same entry and
  // the second is refused.
  const std::string upper = UpperCase(Trim(name));
  if (upper.empty() || std::find(paneList_.begin(), paneList_.end(), upper) != paneList_.end())
    return false;
  const TIndicator* definition = definitions_ ? definitions_->Find(upper) : nullptr;
  // Only indicators that need a pane of their own are limited; names without a definition are
  // counted as such. The count starts at 1 for the price pane, so with three such names listed it
  // is 4, and a fourth is refused when kMaxListedPanes is 4 or less.
  if (!definition || !definition->MainWin) {
    int panes = 1;
    for (const std::string& listed : paneList_) {
      const TIndicator* d = definitions_ ? definitions_->Find(listed) : nullptr;
      if (!d || !d->MainWin) ++panes;
    }
    if (panes >= kMaxListedPanes) return false;
  }
  paneList_.push_back(upper);
  if (apply) ApplyIndicators();
  return true;
}

void TGP::SetPaneList(const std::vector<std::string>& names) {
  paneList_.clear();
  // Goes through AddIndicator so the same filtering applies, but nothing is compiled until
  // ApplyIndicators is called.
  for (const std::string& name : names) AddIndicator(name, false);
}

void TGP::ApplyIndicators() {
  std::string priceProgram;
  priceTechNames_.clear();
  size_t next = 0;
  // Main-window indicators are joined with CRLF into one program for the price engine. Each other
  // indicator takes the next pane engine in list order. Names without a definition are skipped,
  // and names beyond the last pane engine are dropped.
  for (const std::string& name : paneList_) {
    const TIndicator* d = definitions_ ? definitions_->Find(name) : nullptr;
    if (!d) continue;
    if (d->MainWin) {
      priceProgram += d->ProgramText() + "\r\n";
      priceTechNames_ += (priceTechNames_.empty() ? "" : " ") + UpperCase(d->SName);
    } else if (next < panes_.size()) {
      panes_[next]->MessageContext = name;
      // A pane whose program fails to compile still takes its slot and still counts in
      // techWindows_; its engine is just left without a program.
      if (!panes_[next]->CompileText(d->ProgramText())) panes_[next]->ClearProgram();
      paneTechNames_[next] = UpperCase(d->SName);
      ++next;
    }
  }
  for (size_t k = next; k < panes_.size(); ++k) {
    panes_[k]->ClearProgram();
    paneTechNames_[k].clear();
  }
  data_->ClearProgram();
  if (!priceProgram.empty() && !data_->CompileText(priceProgram)) data_->ClearProgram();
  // One window per pane engine used plus the price pane: two sub-pane indicators give 3, capped at
  // kMaxTechWindows.
  techWindows_ = static_cast<int>(std::min<size_t>(next + 1, kMaxTechWindows));
  if (currentPane_ >= techWindows_) currentPane_ = 0;
  runPending_ = true;
  Mark();
}

TGS& TGP::EngineOfPane(int pane) {
  // Pane 0 and any negative pane mean the price engine; pane 1 is panes_[0], and panes above
  // kPaneEngines all map to the last pane engine.
  if (pane <= 0) return *data_;
  return *panes_[static_cast<size_t>(std::min(pane, kPaneEngines) - 1)];
}

void TGP::PanesChanged() {
  SyncWidth();
  view_.SetDataLength(DataLength());  // loaded data may have another length
  runPending_ = true;
  Mark();
}

// ---- View --------------------------------------------------------------------------

void TGP::ZoomIn() {
  SyncWidth();
  // The view's zoom depends on the plot width, hence the sync first; a zoom that changes nothing
  // causes no repaint.
  if (view_.ZoomIn()) Mark();
}

void TGP::ZoomOut() {
  SyncWidth();
  if (view_.ZoomOut()) Mark();
}

void TGP::SetScale(int scale) {
  SyncWidth();
  view_.SetScale(scale);
  Mark();
}

void TGP::SetLeftBar(int bar) {
  SyncWidth();
  view_.SetLeftBar(bar);
  // Marks the position as the user's, so later running AddSeriesValues calls leave it alone.
  viewSet_ = true;
  Mark();
}

void TGP::SetTechWindows(int count) {
  // Keeps the pane count from 1 to kMaxTechWindows, and moves the selection back to the price pane
  // when its pane is no longer shown.
  techWindows_ = std::clamp(count, 1, kMaxTechWindows);
  if (currentPane_ >= techWindows_) currentPane_ = 0;
  runPending_ = true;
  Mark();
}

void TGP::SetKStyle(TKStyle style) {
  kStyle_ = style;
  Mark();
}

void TGP::SetShowCursor(bool show) {
  // Returns early when nothing changes. Showing with no cursor bar puts the cursor on the last
  // bar; hiding also ends keyboard mode and hides the hint.
  if (showCursor_ == show) return;
  showCursor_ = show;
  if (show && cursorBar_ < 0 && DataLength() > 0) SetCursorBar(DataLength() - 1);
  if (!show) {
    keyboardCursor_ = false;
    hint_->hide();
  }
  UpdateHint();
  Mark();
}

void TGP::SetShowBoard(bool show) {
  showBoard_ = show;
  SyncWidth();
  Mark();
}

void TGP::SetBoardWidth(int width) {
  // The upper bound is four fifths of the control but never below the minimum, so clamp always
  // gets a valid range. For example, a 150-pixel control gives 120, which is raised to 150.
  boardWidth_ = std::clamp(width, kMinBoardWidth, std::max(kMinBoardWidth, this->width() * 4 / 5));
  SyncWidth();
  Mark();
}

void TGP::SetShowBar3d(bool on) {
  showBar3d_ = on;
  Mark();
}

void TGP::SetHigh(bool on) {
  high_ = on;
  Mark();
}

void TGP::SetShowHighLow(bool on) {
  showHighLow_ = on;
  Mark();
}

void TGP::SetShowCurWindow(bool on) {
  showCurWindow_ = on;
  Mark();
}

void TGP::SetShowMargins(bool top, bool bottom, bool left, bool right) {
  showTop_ = top;
  showBottom_ = bottom;
  showLeft_ = left;
  showRight_ = right;
  SyncWidth();
  Mark();
}

void TGP::SetFillStyle(TFillStyle style, QColor fill) {
  fillStyle_ = style;
  fillColor_ = fill;
  Mark();
}

void TGP::SetBackground(QColor color) {
  background_ = color;
  Mark();
}

void TGP::SetDigits(int digits) {
  // Digits are kept from 0 to 8 for every price text the chart formats.
  digits_ = std::clamp(digits, 0, 8);
  Mark();
}

void TGP::SetZhouQi(TZhouQi style) {
  zhouQi_ = style;
  week_ = PeriodName(style);
  Mark();
}

void TGP::SetStkName(const std::string& name) {
  stkName_ = name;
  Mark();
}

void TGP::SetPrevClose(double value) {
  data_->PrevClose = value;
  Mark();
}

// ---- Rendering -------------------------------------------------------------------------

void TGP::Mark() {
  dirty_ = true;
  // Starting only an idle timer means later marks do not push the deadline back, so a stream of
  // updates still repaints once per kFrameMs.
  if (!frame_.isActive()) frame_.start();
}

void TGP::RunPanes() {
  // The pending flag is cleared even when there are no bars, so nothing runs again until new data
  // or a pane change sets it.
  if (!runPending_) return;
  runPending_ = false;
  if (DataLength() == 0) return;
  // After ticks only the last bars changed; the engines then update from
  // there, and run in full after anything else.
  data_->RunIncremental();
  // Only pane engines whose pane is shown run. SetTechWindows sets runPending_, so a pane that
  // becomes visible is run at the next render.
  for (int k = 1; k < techWindows_; ++k) panes_[static_cast<size_t>(k - 1)]->RunIncremental();
}

QRect TGP::PanesArea() const {
  QRect r = rect();
  // The board takes its width from the right of the whole control.
  if (showBoard_) r.setRight(r.right() - boardWidth_);
  return r;
}

QRect TGP::StackArea() const {
  QRect r = PanesArea();
  if (showTab_) r.setBottom(r.bottom() - kTabStripHeight);
  return r;
}

QRect TGP::TabStripArea() const {
  if (!showTab_) return QRect();
  const QRect panes = PanesArea();
  // QRect::bottom() is inclusive, hence the +1: the strip covers exactly the last kTabStripHeight
  // rows of the panes area.
  return QRect(panes.left(), panes.bottom() - kTabStripHeight + 1, panes.width(), kTabStripHeight);
}

void TGP::SetShowTab(bool show) {
  showTab_ = show;
  // Custom heights were measured against the old stack height; PaneHeightsNow would not match them
  // afterwards anyway.
  customHeights_.clear();
  Mark();
}

// The strip under the panes: one tab for each common indicator that has a
// definition; those the chart shows are highlighted.
void TGP::PaintTabStrip(QPainter& p) {
  const QRect strip = TabStripArea();
  // tabs_ is rebuilt on every paint and is what TabAt hit-tests, so clicks always match the tabs
  // last drawn.
  tabs_.clear();
  p.fillRect(strip,
             background_.lightness() < 96 ? QColor(0x20, 0x20, 0x28) : QColor(0xE8, 0xE8, 0xE8));
  p.setPen(ColorOfBgr(ChartColor::Border));
  p.drawLine(strip.topLeft(), strip.topRight());
  QFont f = font();
  f.setPointSize(9);
  p.setFont(f);
  const QFontMetrics metrics(f);
  int x = strip.left() + 2;
  for (const std::string& name : CommonIndicatorNames()) {
    if (!definitions_ || !definitions_->Find(name)) continue;
    const QString text = QString::fromStdString(name);
    // Each tab is its text width plus 14 pixels of padding; the first tab that would pass the
    // strip's right edge ends the row.
    const QRect tab(x, strip.top() + 2, metrics.horizontalAdvance(text) + 14, strip.height() - 3);
    if (tab.right() > strip.right()) break;
    const bool shown = std::find(paneList_.begin(), paneList_.end(), name) != paneList_.end();
    p.fillRect(tab, shown ? QColor(0x30, 0x58, 0x98) : background_);
    p.setPen(ColorOfBgr(ChartColor::Border));
    p.drawRect(tab.adjusted(0, 0, -1, -1));
    p.setPen(shown ? QColor(Qt::white) : LabelColorOn(background_));
    p.drawText(tab, Qt::AlignCenter, text);
    tabs_.push_back({tab, name});
    x = tab.right() + 3;
  }
}

QString TGP::TabAt(const QPoint& at) const {
  // Tested against the tabs of the last paint only.
  for (const auto& [rect, name] : tabs_)
    if (rect.contains(at)) return QString::fromStdString(name);
  return {};
}

bool TGP::LoadRawData(const std::string& path) {
  // The file is checked whole, its program included, before anything
  // changes: a refused file leaves the chart as it was.
  std::string bytes;
  TRawDataFile file;
  // A file over the size cap, unreadable, or failing to parse is refused before any engine is
  // touched.
  if (ReadFileCapped(path, file_cap::kRawData, bytes) != TCappedRead::Read ||
      !ParseRawDataFile(bytes, file))
    return false;
  TGS check;
  // The trial engine's messages are dropped so a refused file leaves nothing in the log from the
  // check.
  check.OnShowMessage = [](const std::string&) {};
  for (const auto& [name, values] : file.Series)
    check.AddSeriesValues(name, values.data(), static_cast<int>(values.size()));
  // Only after the trial compile succeeds does the current engine load the file, reading it from
  // the path again.
  if (!check.CompileText(file.Text) || !CurrentEngine().LoadRawData(path)) return false;
  // The loaded data may be shorter, so the cursor is dropped rather than left past the end.
  cursorBar_ = -1;
  PanesChanged();
  view_.ScrollToEnd();
  return true;
}

QRect TGP::BoardArea() const {
  // A null rect when hidden; BoardSellArea and BoardBuyArea test for it.
  return showBoard_ ? QRect(width() - boardWidth_, 0, boardWidth_, height()) : QRect();
}

void TGP::SyncWidth() const {
  // The plot width is the panes area minus one price-scale column per side shown; the view is only
  // told when the width changed.
  const int margins = (showLeft_ ? kPriceScaleWidth : 0) + (showRight_ ? kPriceScaleWidth : 0);
  const int plot = PanesArea().width() - margins;
  if (plot != view_.PlotWidth()) view_.SetPlotWidth(plot);
}

void TGP::Render() {
  SyncWidth();
  RunPanes();
  // The image is kept in device pixels and tagged with the ratio, so the painter below still works
  // in logical coordinates.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = size() * ratio;
  if (image_.size() != pixels) {
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio);
  }
  QPainter p(&image_);
  const QRect panes = StackArea();
  // The background covers the whole control, board and tab strip included, before any of them
  // paint over it.
  PaintBackground(p, rect());

  layouts_.clear();
  const std::vector<int> heights = PaneHeightsNow();
  int top = panes.top();
  // Panes are stacked top to bottom from the heights list; layouts_ is filled in the same order,
  // so its index is the pane number used by the hit tests.
  for (int k = 0; k < techWindows_; ++k) {
    const QRect area(panes.left(), top, panes.width(), heights[static_cast<size_t>(k)]);
    top += area.height();
    TPaneOptions o;
    o.PricePane = k == 0;
    // Sub panes always show a title; only the price pane's follows the top-margin switch.
    o.Title = k == 0 ? showTop_ : true;
    o.LeftScale = showLeft_;
    o.RightScale = showRight_;
    // Only the bottom pane gets the date axis.
    o.DateAxis = k == techWindows_ - 1 && showBottom_;
    o.Shaded = showBar3d_;
    o.Ohlc = kStyle_ == TKStyle::ksAmericia;
    // Antialiasing is used only on the selected pane.
    o.AntiAlias = high_ && k == currentPane_;
    o.HighLow = showHighLow_;
    o.Style = zhouQi_;
    o.Digits = digits_;
    o.FirstBar = view_.LeftBar();
    o.Scale = view_.Scale();
    o.CursorBar = cursorBar_;
    o.CursorLines = showCursor_;
    o.PrevClose = data_->PrevClose;
    o.Background = background_;
    if (k == 0) {
      o.Caption = stkName_.empty() ? std::string() : stkName_ + " " + PeriodCaption(zhouQi_);
      o.TechName = priceTechNames_;
    } else {
      o.TechName = paneTechNames_[static_cast<size_t>(k - 1)];
    }
    TGS& engine = k == 0 ? *data_ : *panes_[static_cast<size_t>(k - 1)];
    layouts_.push_back(PaintPane(p, area, engine, o));
    if (k > 0) {
      p.setPen(ColorOfBgr(ChartColor::Border));
      p.drawLine(area.left(), area.top(), area.right(), area.top());
    }
  }
  // Drawn objects go on after the panes so they lie over the price bars, with at least 3 decimals
  // in their price labels.
  if (!layouts_.empty()) drawing_.Paint(p, layouts_.front(), std::max(3, digits_), background_);
  // The frame around the selected pane is only drawn when there is more than one pane to choose
  // from.
  if (showCurWindow_ && techWindows_ > 1 && currentPane_ < static_cast<int>(layouts_.size())) {
    p.setPen(QPen(QColor(0xC0, 0x90, 0x30), 1, Qt::DotLine));
    p.drawRect(layouts_[static_cast<size_t>(currentPane_)].Area.adjusted(0, 0, -1, -1));
  }
  if (showBoard_) PaintBoard(p);
  if (showTab_) PaintTabStrip(p);
  dirty_ = false;
  // Each render reports the cursor bar's prices to the handler.
  RaiseKLine();
}

void TGP::PaintBackground(QPainter& p, const QRect& area) {
  if (fillStyle_ == TFillStyle::wNone) {
    p.fillRect(area, background_);
    return;
  }
  if (fillStyle_ == TFillStyle::wCenter) {
    // The radial gradient's radius is half the control's larger side, running from the fill colour
    // at the centre to the background.
    QRadialGradient g(area.center(), std::max(area.width(), area.height()) / 2.0);
    g.setColorAt(0, fillColor_);
    g.setColorAt(1, background_);
    p.fillRect(area, g);
    return;
  }
  // The gradient runs from the named side or corner to the opposite one.
  QPointF from = area.topLeft(), to = area.topRight();
  switch (fillStyle_) {
    case TFillStyle::wLeft:
      from = area.topLeft();
      to = area.topRight();
      break;
    case TFillStyle::wRight:
      from = area.topRight();
      to = area.topLeft();
      break;
    case TFillStyle::wTop:
      from = area.topLeft();
      to = area.bottomLeft();
      break;
    case TFillStyle::wBottom:
      from = area.bottomLeft();
      to = area.topLeft();
      break;
    case TFillStyle::wLeftTop:
      from = area.topLeft();
      to = area.bottomRight();
      break;
    case TFillStyle::wLeftBottom:
      from = area.bottomLeft();
      to = area.topRight();
      break;
    case TFillStyle::wRightTop:
      from = area.topRight();
      to = area.bottomLeft();
      break;
    case TFillStyle::wRightBottom:
      from = area.bottomRight();
      to = area.topLeft();
      break;
    default:
      break;
  }
  QLinearGradient g(from, to);
  g.setColorAt(0, fillColor_);
  g.setColorAt(1, background_);
  p.fillRect(area, g);
}

// Looks only in the price engine. A missing series or a bar outside it gives 0, so the board and
// the hint show 0 instead of failing.
double TGP::SeriesAt(const char* name, int bar) {
  const Tbian* s = data_->FindSeries(name);
  return s && bar >= 0 && bar < s->Count() ? s->Values[static_cast<size_t>(bar)] : 0;
}

QRect TGP::BoardSellArea() const {
  const QRect board = BoardArea();
  // The sell button sits one row plus 4 pixels below the board's top, under the title row, inset 2
  // pixels on each side.
  return board.isNull()
             ? QRect()
             : QRect(board.left() + 2, board.top() + kBoardRow + 4, board.width() - 4, kBoardRow);
}

QRect TGP::BoardBuyArea() const {
  const QRect sell = BoardSellArea();
  // The buy button lies one row plus 2 pixels under the sell button.
  return sell.isNull() ? QRect() : sell.translated(0, kBoardRow + 2);
}

void TGP::PaintBoard(QPainter& p) {
  const QRect board = BoardArea();
  p.fillRect(board, background_);
  p.setPen(ColorOfBgr(ChartColor::Border));
  p.drawLine(board.topLeft(), board.bottomLeft());
  QFont f = font();
  f.setPointSize(9);
  p.setFont(f);
  const int digits = digits_;
  const QColor text = InverseOf(background_);
  const QColor label = LabelColorOn(background_);
  auto row = [&](const QRect& r, const QString& caption, const QString& value,
                 const QColor& color) {
    p.setPen(label);
    p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p.setPen(color);
    p.drawText(r.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, value);
  };
  p.setPen(text);
  p.drawText(QRect(board.left(), board.top() + 2, board.width(), kBoardRow), Qt::AlignCenter,
             QString::fromStdString(stkName_.empty() ? stkLabel_ : stkName_));
  // The bid is shown on the sell button and the ask on the buy button; without a tick both read
  // "-".
  const QString bid = hasTick_ ? QString::number(lastTick_.Bid, 'f', digits) : "-";
  const QString ask = hasTick_ ? QString::number(lastTick_.Ask, 'f', digits) : "-";
  // The sell and buy areas are buttons: they raise the trade event.
  p.fillRect(BoardSellArea(), QColor(0x10, 0x50, 0x20));
  p.fillRect(BoardBuyArea(), QColor(0x70, 0x18, 0x18));
  row(BoardSellArea(), T("Sell", "卖出:"), bid, Qt::white);
  row(BoardBuyArea(), T("Buy", "买入:"), ask, Qt::white);
  QRect r(board.left(), BoardBuyArea().bottom() + 6, board.width(), kBoardRow);
  auto next = [&](const QString& caption, const QString& value, const QColor& color) {
    row(r, caption, value, color);
    r.translate(0, kBoardRow);
  };
  next(T("High", "最高:"), hasTick_ ? QString::number(lastTick_.High, 'f', digits) : "-",
       ColorOfBgr(ChartColor::UpBar));
  next(T("Low", "最低:"), hasTick_ ? QString::number(lastTick_.Low, 'f', digits) : "-",
       ColorOfBgr(ChartColor::DownBar));
  next(T("Time", "时间:"),
       hasTick_ ? QString::fromStdString(UnixTimeToStr(lastTick_.Time)) : "-", text);
  r.translate(0, 6);
  p.setPen(ColorOfBgr(ChartColor::Border));
  p.drawLine(board.left() + 4, r.top() - 3, board.right() - 4, r.top() - 3);
  // The lower section describes the cursor bar, or the last bar when there is none; with no bars
  // at all it is left out.
  const int bar = cursorBar_ >= 0 ? cursorBar_ : DataLength() - 1;
  if (bar < 0) return;
  const int date = static_cast<int>(SeriesAt("date", bar));
  const int time = static_cast<int>(SeriesAt("time", bar));
  next(T("Open", "开盘:"), QString::number(SeriesAt("open", bar), 'f', digits), text);
  next(T("Close", "收盘:"), QString::number(SeriesAt("close", bar), 'f', digits), text);
  next(T("Date", "日期:"), Printf("%08d", date), text);
  // The precision in "%.02d" pads with zeros: a time of 905 reads "09:05:00".
  next(T("Time", "时间:"), Printf("%.02d:%.02d:00", time / 100, time % 100), text);
}

void TGP::RaiseKLine() {
  // Needs a handler and a cursor bar inside the data; the prices are passed as close, low, high,
  // open.
  if (!OnShowKLineEvent || cursorBar_ < 0 || cursorBar_ >= DataLength()) return;
  OnShowKLineEvent(*this, BarDateTime(SeriesAt("date", cursorBar_), SeriesAt("time", cursorBar_)),
                   SeriesAt("close", cursorBar_), SeriesAt("low", cursorBar_),
                   SeriesAt("high", cursorBar_), SeriesAt("open", cursorBar_));
}

void TGP::paintEvent(QPaintEvent*) {
  // The stored image is reused unless something was marked or the size or pixel ratio changed
  // since it was rendered.
  if (dirty_ || image_.size() != size() * devicePixelRatioF()) Render();
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void TGP::resizeEvent(QResizeEvent*) {
  // The board never takes more than four fifths of a narrowed control.
  boardWidth_ = std::min(boardWidth_, std::max(kMinBoardWidth, width() * 4 / 5));
  SyncWidth();
  // No Mark is needed: Qt repaints a resized widget, and the dirty flag makes that paint render.
  dirty_ = true;
}

// ---- Cursor and hint -----------------------------------------------------------------

void TGP::SetCursorBar(int bar) {
  // -1 means no cursor and is always the result with no data; otherwise, with 100 bars, 250
  // becomes 99.
  bar = DataLength() == 0 ? -1 : std::clamp(bar, -1, DataLength() - 1);
  if (bar == cursorBar_) return;
  cursorBar_ = bar;
  UpdateHint();
  Mark();
}

void TGP::MoveCursor(int step) {
  SyncWidth();
  if (DataLength() == 0) return;
  keyboardCursor_ = true;
  // Forgetting the mouse row makes the hint show the bar's close instead of a price under the
  // mouse.
  mouseY_ = -1;
  if (!showCursor_) SetShowCursor(true);
  // Steps from the last bar when there is no cursor yet, and stops at the first and last bars.
  const int bar =
      std::clamp((cursorBar_ < 0 ? DataLength() - 1 : cursorBar_) + step, 0, DataLength() - 1);
  // Scroll when the cursor leaves the view.
  if (bar < view_.LeftBar())
    SetLeftBar(bar);
  else if (bar >= view_.LeftBar() + view_.BarsInView())
    SetLeftBar(bar - view_.BarsInView() + 1);
  // Scrolling first keeps the view from jumping back; for example, with left bar 50 and 40 bars in
  // view, moving to bar 90 sets the left bar to 51.
  SetCursorBar(bar);
}

void TGP::PlaceHint() {
  // A hint the user has placed keeps its position. Before the first render the fallback is beside
  // the scale, one third down the control.
  if (hint_->Placed() || layouts_.empty()) {
    if (!hint_->Placed()) hint_->move(kPriceScaleWidth + 30, height() * 2 / 3 / 2);
    return;
  }
  const TPaneLayout& price = layouts_.front();
  // 30 pixels right of the price plot, or of the pane's edge without a left scale, and two thirds
  // down the price pane; both are clamped so the hint stays inside the control.
  const int x = (showLeft_ ? price.Plot.left() : price.Area.left()) + 30;
  const int y = price.Area.top() + price.Area.height() * 2 / 3;
  hint_->move(std::clamp(x, 0, std::max(0, width() - hint_->width())),
              std::clamp(y, 0, std::max(0, height() - hint_->height())));
}

void TGP::UpdateHint() {
  if (!showCursor_ || cursorBar_ < 0) {
    hint_->hide();
    return;
  }
  const int bar = cursorBar_;
  const int time = static_cast<int>(SeriesAt("time", bar));
  const double close = SeriesAt("close", bar);
  double price = close;
  // Only a mouse row inside the price plot replaces the close with the price at that row; a
  // keyboard cursor always shows the close.
  if (mouseY_ >= 0 && !layouts_.empty() &&
      layouts_.front().Plot.contains(layouts_.front().Plot.left(), mouseY_))
    price = layouts_.front().Values.ValueAt(mouseY_);
  const double before = bar > 0 ? SeriesAt("close", bar - 1) : 0;
  // Percent against the previous close; 0 on the first bar or when that close is 0. A previous
  // close of 10 and close of 10.5 give 5.00%.
  const double change = before != 0 ? (close - before) / before * 100 : 0;
  const int d = digits_;
  QStringList lines;
  const QString indent = QStringLiteral("　 ");
  lines << indent + T("Time", "时间:") + Printf("%.02d:%.02d", time / 100, time % 100) << QString()
        << indent + T("Price", "价位:") + Printf("%.*f", std::max(3, d), price)
        << indent + T("Change", "涨跌:") + Printf("%.2f%%", change)
        << indent + T("Date", "日期:") + Printf("%08d", static_cast<int>(SeriesAt("date", bar)))
        << indent + T("Open", "开盘:") + Printf("%.*f", d, SeriesAt("open", bar))
        << indent + T("High", "最高:") + Printf("%.*f", d, SeriesAt("high", bar))
        << indent + T("Low", "最低:") + Printf("%.*f", d, SeriesAt("low", bar))
        << indent + T("Close", "收盘:") + Printf("%.*f", d, close);
  hint_->SetLines(lines);
  // Placement happens only when the hint appears, so moving the cursor does not undo where the
  // user put it.
  if (!hint_->isVisible()) {
    PlaceHint();
    hint_->show();
    hint_->raise();
  }
}

// ---- Input ---------------------------------------------------------------------------------

int TGP::PaneAt(const QPoint& at) const {
  // Uses the areas of the last render, so it returns -1 before the first one.
  for (size_t k = 0; k < layouts_.size(); ++k)
    if (layouts_[k].Area.contains(at)) return static_cast<int>(k);
  return -1;
}

std::vector<int> TGP::PaneHeightsNow() const {
  const int available = StackArea().height();
  int sum = 0;
  for (int h : customHeights_) sum += h;
  // Custom heights hold only while their count matches the pane count and they add up to the
  // current height. For example, {400, 200} fits two panes in 600 pixels but falls back to the
  // default split once the height is 620.
  if (static_cast<int>(customHeights_.size()) == techWindows_ && sum == available)
    return customHeights_;
  return PaneHeights(available, techWindows_);
}

int TGP::SeparatorAt(const QPoint& at) const {
  if (!PanesArea().contains(at)) return -1;
  // Starts at the second pane because the price pane has no separator above it; a 5-pixel band
  // around a pane's top returns that pane's index.
  for (size_t k = 1; k < layouts_.size(); ++k)
    if (std::abs(at.y() - layouts_[k].Area.top()) <= 2) return static_cast<int>(k);
  return -1;
}

TWeiStyle TGP::RegionAt(const QPoint& at) const {
  if (showBoard_) {
    const QRect board = BoardArea();
    // The board edge is tested before the board itself so the grab band wins over the board's
    // first pixels.
    if (std::abs(at.x() - board.left()) <= 2) return TWeiStyle::wsBSize;
    if (board.contains(at)) return TWeiStyle::wsInfo;
  }
  if (TabStripArea().contains(at)) return TWeiStyle::wsTab;
  if (SeparatorAt(at) > 0) return TWeiStyle::wsKSize;
  const int pane = PaneAt(at);
  if (pane < 0) return TWeiStyle::wsNone;
  // Assumes the pane values of the enum follow wsGS1 one by one: pane 2 gives wsGS1 + 2.
  return static_cast<TWeiStyle>(static_cast<int>(TWeiStyle::wsGS1) + pane);
}

void TGP::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (e->modifiers() & Qt::AltModifier && key >= Qt::Key_0 && key <= Qt::Key_9) {
    // Alt+1 to Alt+9 set that many panes, and Alt+0 sets ten.
    SetTechWindows(key == Qt::Key_0 ? 10 : key - Qt::Key_0);
    return;
  }
  switch (key) {
    case Qt::Key_Up:
      ZoomIn();
      return;
    case Qt::Key_Down:
      ZoomOut();
      return;
    case Qt::Key_Left:
      MoveCursor(-1);
      return;
    case Qt::Key_Right:
      MoveCursor(1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter reports the cursor bar's date and close, only while the cursor is shown.
      if (showCursor_ && cursorBar_ >= 0 && OnGPDate)
        OnGPDate(*this, static_cast<int>(SeriesAt("date", cursorBar_)),
                 SeriesAt("close", cursorBar_));
      return;
    case Qt::Key_Escape:
      // Escape first drops an active tool, then hides the cursor; only when neither applies does
      // the key go on to QWidget.
      if (drawing_.ActiveTool() != ctNone) {
        CancelTool();
        return;
      }
      if (showCursor_) {
        SetShowCursor(false);
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

void TGP::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  const QPoint at = e->position().toPoint();
  if (drawing_.ActiveTool() != ctNone) {
    if (e->button() == Qt::RightButton) {
      CancelTool();
      // The flag makes the context menu that follows this right press do nothing.
      menuSwallowed_ = true;
      return;
    }
    if (e->button() == Qt::LeftButton && ToolPress(at)) return;
  }
  // The region is recorded for every button, but only the left button starts the actions below.
  weiStyle_ = RegionAt(at);
  if (e->button() != Qt::LeftButton) return;
  if (weiStyle_ == TWeiStyle::wsBSize) {
    boardDragX_ = at.x();
    return;
  }
  if (weiStyle_ == TWeiStyle::wsKSize) {
    separatorDrag_ = SeparatorAt(at);
    separatorY_ = at.y();
    return;
  }
  if (weiStyle_ == TWeiStyle::wsTab) {
    const QString name = TabAt(at);
    // Clicking a tab adds its indicator and recompiles at once; a tab already shown is refused by
    // AddIndicator.
    if (!name.isEmpty()) AddIndicator(name.toStdString(), true);
    return;
  }
  if (weiStyle_ == TWeiStyle::wsInfo) {
    if (BoardSellArea().contains(at) && OnTradeEvent)
      OnTradeEvent(*this, false);
    else if (BoardBuyArea().contains(at) && OnTradeEvent)
      OnTradeEvent(*this, true);
    return;
  }
  const int pane = PaneAt(at);
  if (pane >= 0 && pane != currentPane_) {
    currentPane_ = pane;
    Mark();
  }
  // A press outside every pane starts no scroll drag.
  dragging_ = pane >= 0;
  dragStart_ = at;
  dragLeftBar_ = view_.LeftBar();
}

void TGP::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // While a tool collects anchors, moves go only to the tool.
  if (ToolMove(at)) return;
  if (boardDragX_ >= 0) {
    // The board's width becomes the distance from the mouse to the control's right edge.
    SetBoardWidth(width() - at.x());
    return;
  }
  if (separatorDrag_ > 0) {
    std::vector<int> heights = PaneHeightsNow();
    // The amount returned is added to the drag origin, so the next move is measured from where the
    // separator ended up. The new heights are kept as custom heights so later renders use them.
    separatorY_ += MoveSeparator(heights, separatorDrag_, at.y() - separatorY_);
    customHeights_ = heights;
    Mark();
    return;
  }
  if (dragging_ && (e->buttons() & Qt::LeftButton)) {
    // One bar per pixel: dragging right brings earlier bars into view.
    const int left = dragLeftBar_ - (at.x() - dragStart_.x());
    if (left != view_.LeftBar()) SetLeftBar(left);
  }
  weiStyle_ = RegionAt(at);
  const int pane = PaneAt(at);
  if (pane >= 0) {
    keyboardCursor_ = false;
    mouseY_ = at.y();
    // The cursor bar follows the mouse even with the crosshair hidden, so the board's lower
    // section tracks the mouse.
    SetCursorBar(layouts_[static_cast<size_t>(pane)].BarAt(at.x()));
    if (showCursor_) UpdateHint();
  }
  if (weiStyle_ == TWeiStyle::wsBSize)
    setCursor(Qt::SizeHorCursor);
  else
    unsetCursor();
}

void TGP::mouseReleaseEvent(QMouseEvent* e) {
  // A release the tool used leaves the drags alone; any other left or right release ends all
  // three.
  if (e->button() == Qt::LeftButton && ToolRelease(e->position().toPoint())) return;
  dragging_ = false;
  boardDragX_ = -1;
  separatorDrag_ = -1;
}

void TGP::mouseDoubleClickEvent(QMouseEvent* e) {
  // Ignored while a tool is active, so a double click cannot toggle the cursor in the middle of
  // drawing.
  if (drawing_.ActiveTool() != ctNone) return;
  const TWeiStyle region = RegionAt(e->position().toPoint());
  // A double click in the price pane toggles the cursor; the handler hears about every region.
  if (region == TWeiStyle::wsGS1) SetShowCursor(!showCursor_);
  if (ONGPDBClick) ONGPDBClick(*this, region);
}

void TGP::wheelEvent(QWheelEvent* e) {
  // The wheel does not zoom or scroll by itself; it only raises these events. A purely horizontal
  // wheel raises neither.
  if (e->angleDelta().y() > 0 && ONMouseWheelUp)
    ONMouseWheelUp(*this);
  else if (e->angleDelta().y() < 0 && ONMouseWheelDown)
    ONMouseWheelDown(*this);
}

void TGP::leaveEvent(QEvent*) {
  // A keyboard cursor or a shown crosshair stays when the mouse leaves; otherwise the cursor is
  // cleared and the board returns to the last bar.
  if (keyboardCursor_ || showCursor_) return;
  mouseY_ = -1;
  SetCursorBar(-1);
}

void TGP::hideEvent(QHideEvent*) {
  // A chart behind another tab gives its image back; it is drawn anew when shown.
  image_ = QImage();
  dirty_ = true;
}

// ---- Drawing tools ---------------------------------------------------------------------

void TGP::StartTool(int tool, uint32_t color) {
  drawing_.Start(tool, color);
  // Clearing the press flag keeps a press made under the previous tool from completing an object
  // for this one.
  toolDown_ = false;
  // The active tool is read back after Start rather than taken from the argument.
  setCursor(drawing_.ActiveTool() != ctNone ? Qt::CrossCursor : Qt::ArrowCursor);
  Mark();
}

void TGP::CancelTool() {
  StartTool(ctNone);
  // StartTool(ctNone) sets the arrow cursor; unsetCursor then returns to the widget's default.
  unsetCursor();
}

void TGP::AddDrawnObject(TDrawnObject object) {
  drawing_.Add(std::move(object));
  Mark();
}

void TGP::DeleteDrawnObjects() {
  drawing_.Clear();
  toolDown_ = false;
  unsetCursor();
  Mark();
}

QPoint TGP::ConfinedToPlot(const QPoint& at) const {
  if (layouts_.empty()) return at;
  const QRect plot = layouts_.front().Plot;
  // QRect edges are inclusive, so a clamped point is still inside the plot.
  return {std::clamp(at.x(), plot.left(), plot.right()),
          std::clamp(at.y(), plot.top(), plot.bottom())};
}

bool TGP::ToolPress(const QPoint& at) {
  if (layouts_.empty()) return false;
  // After the first anchor, presses only swallow the click; the release adds the next anchor.
  if (drawing_.Collecting()) return true;  // the release sets the next anchor
  // A press outside the price plot returns false so normal mouse handling takes over.
  if (!layouts_.front().Plot.contains(at)) return false;
  if (currentPane_ != 0) currentPane_ = 0;
  toolPress_ = at;
  toolDown_ = true;
  // One-anchor tools complete on the release, so their dialog follows the click.
  if (AnchorCount(drawing_.ActiveTool()) > 1) {
    TDrawnObject object;
    drawing_.AddAnchor(TChartDrawing::AnchorAt(layouts_.front(), at), object);
    drawing_.SetCurrent(TChartDrawing::AnchorAt(layouts_.front(), at));
  }
  Mark();
  return true;
}

bool TGP::ToolMove(const QPoint& at) {
  if (!drawing_.Collecting() || layouts_.empty()) return false;
  // The mouse stays inside the price pane's plot until the object is complete.
  const QPoint inside = ConfinedToPlot(at);
  // Moving the system cursor back keeps the mouse inside the plot while an object is unfinished.
  if (inside != at) QCursor::setPos(mapToGlobal(inside));
  drawing_.SetCurrent(TChartDrawing::AnchorAt(layouts_.front(), inside));
  Mark();
  return true;
}

bool TGP::ToolRelease(const QPoint& at) {
  // Requires a press that ToolPress accepted, so a release after a press elsewhere is not taken.
  if (drawing_.ActiveTool() == ctNone || layouts_.empty() || !toolDown_) return false;
  const QPoint inside = ConfinedToPlot(at);
  const bool oneAnchor = AnchorCount(drawing_.ActiveTool()) == 1;
  // A click without moving leaves the first anchor down; the next release
  // sets the second.
  if (!oneAnchor && (inside - toolPress_).manhattanLength() < 3) return true;
  TDrawnObject object;
  if (!drawing_.AddAnchor(
          TChartDrawing::AnchorAt(layouts_.front(), oneAnchor ? toolPress_ : inside), object))
    return true;
  toolDown_ = false;
  unsetCursor();
  CompleteObject(std::move(object));
  return true;
}

void TGP::CompleteObject(TDrawnObject object) {
  if (object.Tool == ctText) {
    bool ok = false;
    // A caller-supplied AskToolText replaces the built-in dialog; otherwise the dialog is
    // translated before it is shown.
    if (AskToolText) {
      ok = AskToolText(object);
    } else {
      TfrmAddText dialog(this);
      if (Services.Translate) Services.Translate(dialog);
      ok = dialog.exec() == QDialog::Accepted;
      if (ok) dialog.ApplyTo(object);
    }
    // A cancelled or empty text drops the object; the repaint still clears its preview.
    if (!ok || object.Text.empty()) {
      Mark();
      return;
    }
  }
  AddDrawnObject(std::move(object));
}

void TGP::contextMenuEvent(QContextMenuEvent* e) {
  // std::exchange resets the flag while testing it, so only the one menu after a tool was dropped
  // is swallowed.
  if (std::exchange(menuSwallowed_, false)) return;  // the right button dropped a tool
  weiStyle_ = RegionAt(e->pos());
  const int pane = PaneAt(e->pos());
  if (pane >= 0 && pane != currentPane_) {
    currentPane_ = pane;
    Mark();
  }
  // The menu is deleted when exec returns and this scope ends.
  std::unique_ptr<QMenu> menu(BuildMenu(this));
  // From the keyboard the menu opens over the current pane, not at a corner.
  const bool keyboard = e->reason() == QContextMenuEvent::Keyboard &&
                        currentPane_ < static_cast<int>(layouts_.size());
  menu->exec(keyboard ? mapToGlobal(layouts_[static_cast<size_t>(currentPane_)].Plot.center())
                      : e->globalPos());
}
