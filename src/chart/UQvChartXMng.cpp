/*
 * Manages a bottom-tabbed set of stock chart frames, each wrapped in a tab sheet that records its
 * symbol, display name and period. AddSheet builds every sheet and wires the shared ticks,
 * indicator definitions, services and app folder into its frame, forwarding the frame's trade and
 * bar-info callbacks to this manager's handlers. OpenChart first looks for a tab with the same
 * symbol and period, then for a lone blank tab, and only then adds a new one, up to kMaxCharts.
 * The indicator definitions are loaded from and saved to Chart.ind under the app folder, and each
 * chart holds a pointer to that one copy. Ticks, services, indicator changes and language changes
 * reach the charts by looping over the tabs, and CloseTab never removes the last one.
 */
#include "chart/UQvChartXMng.h"

#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "chart/UChartColors.h"
#include "chart/UChartTexts.h"
#include "chart/UChartPeriods.h"
#include "chart/UGP.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UIndicatorsCfg.h"

namespace {
// Tab colours, BBGGRR.
constexpr uint32_t kTabColor = 0xFCDAC1;
constexpr uint32_t kBorderColor = 0xF9EFE5;
constexpr uint32_t kActiveColor = 0xFBCCA6;

// The close glyph of a tab.
QIcon TickCloseIcon() {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x50, 0x50, 0x60), 1.6));
  p.drawLine(QPointF(3, 3), QPointF(9, 9));
  p.drawLine(QPointF(9, 3), QPointF(3, 9));
  return QIcon(pixmap);
}

// Turns a BBGGRR constant into the colour name that the style sheet below embeds.
QString Css(uint32_t bbggrr) {
  return ColorOfBgr(bbggrr).name();
}
}  // namespace

TQvChartTabSheet::TQvChartTabSheet(const THistoryEndpoint& endpoint, QWidget* parent)
    : QWidget(parent), frame_(new TfrmStockChart(endpoint, this)) {
  setObjectName("ChartTabSheet");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);
}

TQvChartXMng::TQvChartXMng(const THistoryEndpoint& endpoint, TTickContainer* ticks,
                           std::string appFolder, QWidget* parent)
    : QTabWidget(parent), endpoint_(endpoint), ticks_(ticks), appFolder_(std::move(appFolder)) {
  setObjectName("ChartXMng");
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
  tabBar()->setObjectName("ChartTabs");
  // %1 fills the widget, the bar and each tab, %2 is the tab border, and %3 is the selected tab.
  setStyleSheet(QString("QTabWidget#ChartXMng { background: %1; }"
                        "QTabBar#ChartTabs { background: %1; }"
                        "QTabBar#ChartTabs::tab { background: %1; border: 1px solid %2;"
                        " padding: 2px 8px; color: black; }"
                        "QTabBar#ChartTabs::tab:selected { background: %3; }")
                    .arg(Css(kTabColor), Css(kBorderColor), Css(kActiveColor)));
  // A missing file leaves the definitions empty.
  definitions_.Load(appFolder_ + "/Chart.ind");
  // Moves keyboard focus into the newly shown chart, so keys act on the visible tab.
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (TfrmStockChart* chart = ActiveChart()) chart->Chart().setFocus();
  });
}

TQvChartXMng::~TQvChartXMng() = default;

TQvChartTabSheet* TQvChartXMng::Sheet(int index) const {
  return dynamic_cast<TQvChartTabSheet*>(widget(index));
}

TQvChartTabSheet* TQvChartXMng::AddSheet() {
  auto* sheet = new TQvChartTabSheet(endpoint_, this);
  TfrmStockChart* frame = sheet->Frame();
  frame->Ticks = ticks_;
  // Every frame points at the manager's single definitions_, so edits made through
  // ConfigureIndicators reach all charts.
  frame->Chart().AssignDefinitions(&definitions_);
  frame->Chart().Services = services_;
  frame->Chart().SetAppFolder(appFolder_);
  frame->OnTrade = [this](TfrmStockChart& f, const std::string& symbol, bool buy) {
    if (OnSymbolTrade) OnSymbolTrade(f, symbol, buy);
  };
  frame->OnBarInfo = [this](TfrmStockChart& f, TGP& chart, double dt, double close, double low,
                            double high, double open) {
    // Only the frame whose sheet is the current tab reports bar info, so hidden charts stay
    // silent.
    if (OnSymbolShowKLineEvent && f.parentWidget() == currentWidget())
      OnSymbolShowKLineEvent(f, chart, dt, close, low, high, open);
  };
  const int index = addTab(sheet, QString());
  auto* close = new QToolButton(tabBar());
  close->setObjectName("TabClose");
  close->setIcon(TickCloseIcon());
  close->setAutoRaise(true);
  close->setFixedSize(16, 16);
  close->setFocusPolicy(Qt::NoFocus);
  // Captures the sheet rather than the index, because indexes shift as other tabs close; indexOf
  // finds its position at click time.
  connect(close, &QToolButton::clicked, this, [this, sheet] { CloseTab(indexOf(sheet)); });
  tabBar()->setTabButton(index, QTabBar::RightSide, close);
  return sheet;
}

TQvChartTabSheet* TQvChartXMng::NewBlankTab() {
  // Returns nullptr once kMaxCharts tabs exist.
  if (count() >= kMaxCharts) return nullptr;
  TQvChartTabSheet* sheet = AddSheet();
  UpdateCaption(indexOf(sheet));
  setCurrentWidget(sheet);
  UpdateCloseButtons();
  return sheet;
}

void TQvChartXMng::SetChartServices(const TChartServices& services) {
  services_ = services;
  for (int i = 0; i < count(); ++i)
    if (TQvChartTabSheet* sheet = Sheet(i)) sheet->Frame()->Chart().Services = services_;
}

TfrmStockChart* TQvChartXMng::OpenChart(const std::string& displayName, const std::string& symbol,
                                        int period, int digits, const std::string& dSymbol) {
  for (int i = 0; i < count(); ++i) {
    TQvChartTabSheet* sheet = Sheet(i);
    // An existing tab showing this symbol and period is brought to the front instead of opening a
    // duplicate.
    if (sheet && SameText(sheet->Symbol, symbol) && sheet->Period == period) {
      setCurrentIndex(i);
      return sheet->Frame();
    }
  }
  TQvChartTabSheet* sheet = nullptr;
  // A single tab with no symbol is the blank starting tab, and it is reused rather than kept
  // beside a new one.
  if (count() == 1 && Sheet(0) && Sheet(0)->Symbol.empty())
    sheet = Sheet(0);
  else if (count() < kMaxCharts)
    sheet = AddSheet();
  if (!sheet) return nullptr;
  sheet->Symbol = symbol;
  sheet->DisplayName = displayName;
  sheet->Period = period;
  TfrmStockChart* frame = sheet->Frame();
  std::vector<std::string> panes;
  // A missing, unreadable or empty pane template falls back to a single MA pane.
  if (!LoadPaneTemplate(appFolder_ + "/chartind.dat", panes) || panes.empty()) panes = {"MA"};
  frame->Chart().SetPaneList(panes);
  UpdateCaption(indexOf(sheet));
  setCurrentWidget(sheet);
  UpdateCloseButtons();
  // The frame is opened last, after the caption, the selection and the close buttons are updated.
  frame->Open(displayName, symbol, period, digits, dSymbol);
  return frame;
}

void TQvChartXMng::ChangePeriod(int minutes) {
  TQvChartTabSheet* sheet = dynamic_cast<TQvChartTabSheet*>(currentWidget());
  // A blank tab only records the period; with no symbol there is nothing to reload.
  if (!sheet || sheet->Period == minutes) return;
  sheet->Period = minutes;
  UpdateCaption(indexOf(sheet));
  if (!sheet->Symbol.empty()) sheet->Frame()->ChangePeriod(minutes);
}

TfrmStockChart* TQvChartXMng::ActiveChart() const {
  auto* sheet = dynamic_cast<TQvChartTabSheet*>(currentWidget());
  return sheet ? sheet->Frame() : nullptr;
}

void TQvChartXMng::CloseTab(int index) {
  TQvChartTabSheet* sheet = Sheet(index);
  // The last remaining tab is never closed.
  if (!sheet || count() <= 1) return;
  // removeTab only detaches the sheet, so it is hidden here and deleted below.
  removeTab(index);
  sheet->hide();
  TfrmStockChart* frame = sheet->Frame();
  // The destroyed signal ties the sheet's deletion to the frame's, and reparenting keeps the
  // sheet's deletion from destroying the frame early.
  if (frame->Busy()) {
    // The frame waits for its connection inside its own request: it goes
    // (and takes its tab with it) once that request has returned.
    connect(frame, &QObject::destroyed, sheet, &QObject::deleteLater);
    frame->setParent(nullptr);
    frame->DeleteWhenIdle();
  } else {
    sheet->deleteLater();
  }
  UpdateCloseButtons();
  // Once the tab is gone, the chart that is now current is reported, if there is one.
  if (OnChartActiveEvent)
    if (TfrmStockChart* active = ActiveChart())
      OnChartActiveEvent(active->DisplayName(), active->Period());
}

void TQvChartXMng::Tick(const TTickRecord& tick) {
  for (int i = 0; i < count(); ++i)
    if (TQvChartTabSheet* sheet = Sheet(i)) sheet->Frame()->ApplyTick(tick);
}

bool TQvChartXMng::ConfigureIndicators(bool editMode, TSYSResources* resources, QWidget* parent) {
  if (!TfrmIndicatorsCfg::Edit(definitions_, editMode, resources, parent)) return false;
  // A failed save only shows a message; the edited definitions are still applied to the charts
  // below.
  if (!definitions_.Save(appFolder_ + "/Chart.ind"))
    ShowInfo(parent, ChartText("SaveFailed", "保存:%s 失败!", appFolder_ + "/Chart.ind"));
  ReapplyIndicators();
  return true;
}

void TQvChartXMng::ReapplyIndicators() {
  for (int i = 0; i < count(); ++i)
    if (TQvChartTabSheet* sheet = Sheet(i)) sheet->Frame()->Chart().ApplyIndicators();
}

void TQvChartXMng::LanguageChanged() {
  for (int i = 0; i < count(); ++i) {
    if (TQvChartTabSheet* sheet = Sheet(i)) {
      TGP& chart = sheet->Frame()->Chart();
      // Assigns each chart its own current period again, so it goes through SetZhouQi after the
      // language change.
      chart.SetZhouQi(chart.ZhouQi());
    }
    UpdateCaption(i);
  }
}

void TQvChartXMng::UpdateCloseButtons() {
  const bool show = count() > 1;
  for (int i = 0; i < count(); ++i)
    if (QWidget* button = tabBar()->tabButton(i, QTabBar::RightSide)) button->setVisible(show);
}

// For example, a sheet with symbol "XAU" and no display name gets the caption "XAU," followed by
// PeriodLabel of its period.
void TQvChartXMng::UpdateCaption(int index) {
  TQvChartTabSheet* sheet = Sheet(index);
  if (!sheet) return;
  if (sheet->Symbol.empty()) {
    setTabText(index, QString());
    return;
  }
  const std::string& name = sheet->DisplayName.empty() ? sheet->Symbol : sheet->DisplayName;
  setTabText(index, QString::fromStdString(name + "," + PeriodLabel(sheet->Period)));
}
