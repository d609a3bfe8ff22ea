#pragma once
// The chart control: a price pane and up to nine indicator panes over one
// bar axis, each drawn by its formula engine; zoom and scrolling, the
// crosshair with its hint window, and the information board.
//
// Ticks mark, frames paint: feeding values marks the panes; the engines run
// and the panes are drawn into the off-screen image at most once per frame.
// The drawing tools work in the price pane; their objects are anchored to
// bars and prices and drawn over the panes.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Public/UTickRecord.h"
#include "chart/UChartDrawing.h"
#include "chart/UChartLayout.h"
#include "chart/UPaneRenderer.h"

class TGS;
class TIndicators;
class THintWin;
class QMenu;
class TGP;

enum class TKStyle { ksBar, ksAmericia };  // candles, OHLC bars
enum class TFillStyle {
  wNone,
  wLeft,
  wRight,
  wTop,
  wBottom,
  wLeftTop,
  wLeftBottom,
  wRightTop,
  wRightBottom,
  wCenter
};
// The region of the control under the mouse.
enum class TWeiStyle {
  wsNone,
  wsFS,
  wsVol,
  wsKx,
  wsGS1,
  wsGS2,
  wsGS3,
  wsGS4,
  wsGS5,
  wsGS6,
  wsGS7,
  wsGS8,
  wsGS9,
  wsGS10,
  wsFSize,
  wsKSize,
  wsInfo,
  wsFenJia,
  wsBTab,
  wsBSize,
  wsTab
};

// What the chart asks of its owner. A menu entry whose window is unset is
// shown disabled.
struct TChartServices {
  // Puts the captions of a window the chart creates into the user's language.
  std::function<void(QWidget& window)> Translate;
  // The windows of the indicator definitions, for the chart's current pane.
  std::function<void(TGP& chart)> EditFormula;
  std::function<void(TGP& chart)> UsageNotes;
  std::function<void(TGP& chart)> PaneIndicators;
  std::function<void(TGP& chart)> ChartOptions;
};

class TGP : public QWidget {
 public:
  static constexpr int kPaneEngines = 9;
  static constexpr int kMaxListedPanes = 4;  // panes the pane list may fill
  static constexpr int kFrameMs = 16;
  static constexpr int kTabStripHeight = 20;

  explicit TGP(QWidget* parent = nullptr);
  ~TGP() override;

  // ---- Data ------------------------------------------------------------------
  // Clears every engine's data, the names and the view; back to the price pane.
  void Reset();
  // Forwarded to the data engine; `run` runs the panes and repaints.
  bool AddSeriesValues(const std::string& name, const double* values, int count, bool run);
  // As above; with `run` the view also returns to the latest bars.
  bool SetValue(const std::string& name, double value, bool append, bool run);
  TGS& DataEngine() { return *data_; }
  TGS& PaneEngine(int index) { return *panes_[static_cast<size_t>(index)]; }  // 0..8
  // The engine that draws pane `pane` (0, the price pane, is the data engine).
  TGS& EngineOfPane(int pane);
  TGS& CurrentEngine() { return EngineOfPane(currentPane_); }
  int DataLength() const;
  // The last tick of the symbol, for the information board.
  void SetLastTick(const TTickRecord& tick);

  // ---- Indicators ----------------------------------------------------------------
  // The definitions the pane list names (not owned; kept for the control's life).
  void AssignDefinitions(const TIndicators* definitions);
  // Adds an upper-case name unless listed or, for a pane indicator, when the
  // list already fills four panes; `apply` re-applies at once.
  bool AddIndicator(const std::string& name, bool apply);
  void SetPaneList(const std::vector<std::string>& names);
  const std::vector<std::string>& PaneList() const { return paneList_; }
  // Compiles the listed indicators into the price pane and the next panes.
  void ApplyIndicators();
  const TIndicators* Definitions() const { return definitions_; }
  // A pane's program or data changed from outside (an editor, a loaded
  // file): the panes run again and the control repaints at the next frame.
  void PanesChanged();

  // ---- View ------------------------------------------------------------------------
  void ZoomIn();
  void ZoomOut();
  int Scale() const { return view_.Scale(); }
  void SetScale(int scale);
  int LeftBar() const { return view_.LeftBar(); }
  void SetLeftBar(int bar);
  int BarsInView() const {
    SyncWidth();
    return view_.BarsInView();
  }
  int TechWindows() const { return techWindows_; }
  void SetTechWindows(int count);  // 1..10
  int CurrentPane() const { return currentPane_; }
  TWeiStyle WeiStyle() const { return weiStyle_; }

  TKStyle KStyle() const { return kStyle_; }
  void SetKStyle(TKStyle style);
  bool ShowCursor() const { return showCursor_; }
  void SetShowCursor(bool show);
  int CursorBar() const { return cursorBar_; }
  void SetShowBoard(bool show);
  bool ShowBoard() const { return showBoard_; }
  // The indicator tab strip under the panes: a click adds that indicator.
  void SetShowTab(bool show);
  bool ShowTab() const { return showTab_; }
  // The common indicators, in the order the menu and the tab strip list them.
  static const std::vector<std::string>& CommonIndicatorNames();
  void SetBoardWidth(int width);
  int BoardWidth() const { return boardWidth_; }
  void SetShowBar3d(bool on);
  bool ShowBar3d() const { return showBar3d_; }
  void SetHigh(bool on);
  void SetShowHighLow(bool on);
  void SetShowCurWindow(bool on);
  bool High() const { return high_; }
  bool ShowHighLow() const { return showHighLow_; }
  bool ShowCurWindow() const { return showCurWindow_; }
  void SetShowMargins(bool top, bool bottom, bool left, bool right);
  bool ShowTop() const { return showTop_; }
  bool ShowBottom() const { return showBottom_; }
  bool ShowLeft() const { return showLeft_; }
  bool ShowRight() const { return showRight_; }
  void SetFillStyle(TFillStyle style, QColor fill);
  TFillStyle FillStyle() const { return fillStyle_; }
  QColor FillColor() const { return fillColor_; }
  void SetBackground(QColor color);
  QColor Background() const { return background_; }

  // ---- Chart settings ----------------------------------------------------------------
  void SetFormatStr(const std::string& format) { formatStr_ = format; }
  const std::string& FormatStr() const { return formatStr_; }
  void SetDigits(int digits);
  int Digits() const { return digits_; }
  void SetZhouQi(TZhouQi style);
  TZhouQi ZhouQi() const { return zhouQi_; }
  const std::string& Week() const { return week_; }  // the period's name
  void SetStkName(const std::string& name);
  void SetStkLabel(const std::string& label) { stkLabel_ = label; }
  const std::string& StkName() const { return stkName_; }
  const std::string& StkLabel() const { return stkLabel_; }
  void SetPrevClose(double value);
  // The program folder: the pane template, images and data files go there.
  void SetAppFolder(const std::string& folder) { appFolder_ = folder; }
  const std::string& AppFolder() const { return appFolder_; }

  // ---- For painting and the tools of the chart -----------------------------------------
  // Runs the engines of the shown panes when values changed since their
  // last run (incrementally after ticks).
  void RunPanes();
  // Runs what is pending and redraws the off-screen image now.
  void Render();
  const QImage& Image() const { return image_; }
  // The panes as last drawn.
  const std::vector<TPaneLayout>& PaneLayouts() const { return layouts_; }
  THintWin& HintWin() { return *hint_; }
  // The current pane as drawn, and the whole control.
  QImage PaneImage();
  QImage ChartImage();

  // ---- Commands ----------------------------------------------------------------------------
  // The context menu for the current pane (indicator lists from the
  // definitions); its entries run RunCommand.
  QMenu* BuildMenu(QWidget* parent);
  // Runs a command of the menu by its caption ("保存模板", "显示信息板", …);
  // false when no command has that caption.
  bool RunCommand(const std::string& caption);
  // Loads a raw-data file into the current pane; a refused file (its bytes
  // or its program) changes nothing.
  bool LoadRawData(const std::string& path);
  // The buy and sell areas of the information board.
  QRect BoardSellArea() const;
  QRect BoardBuyArea() const;

  // ---- Drawing tools -------------------------------------------------------------------
  // Starts a tool of UChartTools: presses and releases in the price pane set
  // its anchors, the mouse staying inside the plot meanwhile; Escape or the
  // right button drops it.
  void StartTool(int tool, uint32_t color = kDefaultToolColor);
  void CancelTool();
  int ActiveTool() const { return drawing_.ActiveTool(); }
  const std::vector<TDrawnObject>& DrawnObjects() const { return drawing_.Objects(); }
  void AddDrawnObject(TDrawnObject object);
  void DeleteDrawnObjects();
  // Asks for the text tool's text, colour and size; false drops the object.
  // Unset: the "添加文字" dialog.
  std::function<bool(TDrawnObject& object)> AskToolText;

  TChartServices Services;

  // ---- Events ----------------------------------------------------------------------------
  std::function<void(TGP& chart, int date, double price)> OnGPDate;
  std::function<void(TGP& chart, TWeiStyle region)> ONGPDBClick;
  std::function<void(TGP& chart)> ONMouseWheelUp;
  std::function<void(TGP& chart)> ONMouseWheelDown;
  std::function<void(TGP& chart, bool buy)> OnTradeEvent;
  // The cursor bar's date-time, close, low, high and open, at every paint
  // while the cursor marks a bar.
  std::function<void(TGP& chart, double dateTime, double close, double low, double high,
                     double open)>
      OnShowKLineEvent;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void leaveEvent(QEvent*) override;
  void hideEvent(QHideEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  void Mark();  // schedules one render for the next frame
  // Follows the widget's width (a hidden widget gets no resize events).
  void SyncWidth() const;
  QRect PanesArea() const;
  QRect BoardArea() const;
  QRect StackArea() const;  // the panes, above the tab strip
  QRect TabStripArea() const;
  void PaintTabStrip(QPainter& p);
  QString TabAt(const QPoint& at) const;
  TWeiStyle RegionAt(const QPoint& at) const;
  int PaneAt(const QPoint& at) const;
  std::vector<int> PaneHeightsNow() const;
  // The pane whose top edge is at y (a separator), or -1.
  int SeparatorAt(const QPoint& at) const;
  void SetCursorBar(int bar);
  void MoveCursor(int step);
  void UpdateHint();
  void PlaceHint();
  void PaintBackground(QPainter& p, const QRect& area);
  void PaintBoard(QPainter& p);
  double SeriesAt(const char* name, int bar);
  void RaiseKLine();
  // The drawing tool's share of the mouse; true when it took the event.
  bool ToolPress(const QPoint& at);
  bool ToolMove(const QPoint& at);
  bool ToolRelease(const QPoint& at);
  QPoint ConfinedToPlot(const QPoint& at) const;
  void CompleteObject(TDrawnObject object);

  std::unique_ptr<TGS> data_;
  std::array<std::unique_ptr<TGS>, kPaneEngines> panes_;
  const TIndicators* definitions_ = nullptr;
  std::vector<std::string> paneList_;
  std::string priceTechNames_;  // the price pane's indicators, for its title
  std::array<std::string, kPaneEngines> paneTechNames_;

  mutable TBarView view_;
  bool viewSet_ = false;
  int techWindows_ = 1;
  int currentPane_ = 0;
  TWeiStyle weiStyle_ = TWeiStyle::wsNone;
  TKStyle kStyle_ = TKStyle::ksBar;
  bool showCursor_ = false;
  bool showBoard_ = false;
  int boardWidth_ = 100;
  bool showTab_ = false;
  std::vector<std::pair<QRect, std::string>> tabs_;  // as last drawn
  bool showBar3d_ = false;
  bool high_ = false;
  bool showHighLow_ = false;
  bool showCurWindow_ = true;
  bool showTop_ = true, showBottom_ = true, showLeft_ = false, showRight_ = true;
  TFillStyle fillStyle_ = TFillStyle::wNone;
  QColor fillColor_ = QColor(0, 0, 255);
  QColor background_ = Qt::black;

  std::string formatStr_ = "%7.2f";
  int digits_ = 2;
  TZhouQi zhouQi_ = TZhouQi::wsDay;
  std::string week_ = "日线";
  std::string stkName_, stkLabel_;
  std::string appFolder_;
  TTickRecord lastTick_;
  bool hasTick_ = false;

  int cursorBar_ = -1;  // the bar legends and the hint show; -1 none
  int mouseY_ = -1;     // the mouse row while it is over the panes
  bool keyboardCursor_ = false;
  QPoint dragStart_;
  int dragLeftBar_ = 0;
  bool dragging_ = false;
  int boardDragX_ = -1;
  int separatorDrag_ = -1;  // the pane below the separator being dragged
  int separatorY_ = 0;
  std::vector<int> customHeights_;  // set by dragging a separator

  bool runPending_ = false;
  bool dirty_ = true;
  QTimer frame_;
  QImage image_;
  std::vector<TPaneLayout> layouts_;
  THintWin* hint_ = nullptr;
  TChartDrawing drawing_;
  QPoint toolPress_;  // where the tool's last press went down
  bool toolDown_ = false;
  bool menuSwallowed_ = false;
};
