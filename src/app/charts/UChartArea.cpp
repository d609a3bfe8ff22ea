// The chart tabs in the main window: the first chart at start-up, charts
// opened from the quote board, the period, bar-style, zoom and crosshair
// actions, the sell and buy buttons following the active chart, and the bar
// hint line.
#include <QAction>
#include <QLabel>
#include <QTabWidget>

#include <cstdio>

#include "Public/UAppFolder.h"
#include "Public/UClientConfig.h"
#include "Public/UDateTime.h"
#include "Public/UNumbers.h"
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "chart/UChartPeriods.h"
#include "chart/UChartTexts.h"
#include "chart/UChartTools.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UIndicatorWindows.h"
#include "client/UAppDM.h"
#include "client/UTradingSession.h"
#include "model/UProducts.h"
#include "net/UTickContainer.h"
#include "ui/UQtTranslate.h"

namespace {

struct TPeriodAction {
  const char* Name;
  int Minutes;
};
struct TToolAction {
  const char* Name;
  int Tool;
};
// Each action arms its tool on the active chart through StartTool; the numbers are the tool
// constants of UChartTools.
constexpr TToolAction kToolActions[] = {{"actChart_LineTrend", ctTrendLine},
                                        {"actChart_GannFan", ctGannAngles},
                                        {"actChart_FibonacciArcs", ctFibonacciArcs},
                                        {"actChart_FibonacciRetracements", ctPercentLines},
                                        {"actChart_AddText", ctText}};

// Minutes per period, 1440 to a day, and MN counted as 30 days. ActiveChanged checks the action
// whose minutes equal the chart's period.
constexpr TPeriodAction kPeriodActions[] = {
    {"actChart_period_M1", 1},    {"actChart_period_M5", 5},     {"actChart_period_M15", 15},
    {"actChart_period_M30", 30},  {"actChart_period_H1", 60},    {"actChart_period_H4", 240},
    {"actChart_period_D1", 1440}, {"actChart_period_W1", 10080}, {"actChart_period_MN", 43200}};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

class TChartArea : public TExplorerArea {
 public:
  using TExplorerArea::TExplorerArea;
  // Undoes the SetChartResources call made in CreateViews.
  ~TChartArea() override { SetChartResources(nullptr); }

  void LanguageChanged() override {
    // tabs_ stays null until CreateViews runs.
    if (tabs_) tabs_->LanguageChanged();
  }

  void CreateViews() override {
    TAppDM& dm = Form.DM();
    SetChartResources(dm.Resources.get());
    THistoryEndpoint endpoint;
    endpoint.Host = dm.Config->TickCenter_Host;
    endpoint.Port = dm.Config->TickCenter_Port;
    // The proxy settings from the config travel with the endpoint.
    endpoint.Proxy =
        TFirewall{static_cast<uint8_t>(dm.Config->ProxyIs), dm.Config->ProxyHost,
                  dm.Config->ProxyPort, dm.Config->ProxyUser, dm.Config->ProxyPassword};
    tabs_ = new TQvChartXMng(endpoint, dm.Ticks.get(), GetAppPath());
    // Live ticks from the session go to the chart tabs. With tabs_ as the context object, Qt drops
    // the connection when the tabs are destroyed.
    QObject::connect(dm.Session.get(), &TTradingSession::tickApplied, tabs_,
                     [tabs = tabs_](const TTickRecord& tick, bool) { tabs->Tick(tick); });
    Form.AddToRegion(TExplorerRegion::Charts, tabs_);
    // The window starts with one blank tab; charts for symbols open through ShowChart.
    tabs_->NewBlankTab();
    TChartServices services;
    // These callbacks capture dm by reference, so the application core must outlive the charts.
    services.Translate = [&dm](QWidget& window) { TranslateWidget(*dm.Resources, window); };
    services.EditFormula = [&dm](TGP& chart) {
      EditPaneFormula(chart, chart.CurrentPane(), dm.Resources.get(), &chart);
    };
    services.UsageNotes = [&dm](TGP& chart) {
      ShowPaneNotes(chart, chart.CurrentPane(), GetAppPath(), dm.Resources.get(), &chart);
    };
    services.PaneIndicators = [&dm](TGP& chart) {
      EditPaneIndicators(chart, dm.Resources.get(), &chart);
    };
    services.ChartOptions = [this](TGP& chart) { EditOptions(chart); };
    tabs_->SetChartServices(services);
    // The quote board opens charts through this handler.
    Form.ShowChart = [this](const std::string& symbol) { Open(symbol); };
  }

  void ConnectActions() override {
    for (const TPeriodAction& p : kPeriodActions)
      Form.Connect(p.Name, [this, minutes = p.Minutes] { tabs_->ChangePeriod(minutes); });
    Form.Connect("actChart_CrossHairs", [this] {
      // ActiveChart gives null when no chart is active, and the action then does nothing.
      if (TfrmStockChart* f = tabs_->ActiveChart())
        f->Chart().SetShowCursor(!f->Chart().ShowCursor());
    });
    Form.Connect("actChart_Zoomin", [this] {
      if (TfrmStockChart* f = tabs_->ActiveChart()) f->Chart().ZoomIn();
    });
    Form.Connect("actChart_Zoomout", [this] {
      if (TfrmStockChart* f = tabs_->ActiveChart()) f->Chart().ZoomOut();
    });
    for (const TToolAction& t : kToolActions)
      Form.Connect(t.Name, [this, tool = t.Tool] {
        if (TfrmStockChart* f = tabs_->ActiveChart()) f->Chart().StartTool(tool);
      });
    Form.Connect("actChart_Remove", [this] {
      if (TfrmStockChart* f = tabs_->ActiveChart()) f->Chart().DeleteDrawnObjects();
    });
    Form.Connect("actChart_StockBar", [this] { SetBarStyle(TKStyle::ksBar); });
    Form.Connect("actChart_StockBar2", [this] { SetBarStyle(TKStyle::ksAmericia); });
    Form.Connect("actChart_Indicators", [this] {
      tabs_->ConfigureIndicators(Form.DM().DebugFlag, Form.DM().Resources.get(), &Form);
    });
    Form.Connect("actChart_Option", [this] {
      if (TfrmStockChart* f = tabs_->ActiveChart()) EditOptions(f->Chart());
    });

    if (Form.TradingAllowed())
      tabs_->OnSymbolTrade = [this](TfrmStockChart&, const std::string& symbol, bool buy) {
        if (Form.NewOrder) Form.NewOrder(symbol, buy ? 1 : 0, false);
      };
    // Left as an empty handler.
    tabs_->OnChartActiveEvent = [](const std::string&, int) {};
    tabs_->OnSymbolShowKLineEvent = [this](TfrmStockChart& frame, TGP&, double dateTime,
                                           double close, double low, double high, double open) {
      ShowBarHint(frame.Digits(), dateTime, open, high, low, close);
    };
    // Switching tabs brings the buttons and checked actions into line with the new chart.
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int) { ActiveChanged(); });
  }

 private:
  void Open(const std::string& symbol) {
    TProductItem* product = Form.DM().Products->FindItem(symbol);
    // A symbol missing from the products is ignored.
    if (!product) return;
    // A chart opens at kDefaultChartPeriod, using the product's own digits.
    tabs_->OpenChart(product->sName, product->Symbol, kDefaultChartPeriod, product->Digit,
                     product->DSymbol);
    ActiveChanged();
  }

  void EditOptions(TGP& chart) {
    EditChartOptions(chart, Form.DM().Resources.get(), &Form);
    ActiveChanged();  // the bar-style actions follow the chart
  }

  void SetBarStyle(TKStyle style) {
    if (TfrmStockChart* f = tabs_->ActiveChart()) f->Chart().SetKStyle(style);
  }

  // The buttons, the period actions and the bar style follow the active chart.
  void ActiveChanged() {
    TfrmStockChart* frame = tabs_->ActiveChart();
    // A blank tab has no symbol, and the form keeps its previous state.
    if (!frame || frame->Symbol().empty()) return;
    Form.SetActiveChart(frame->Symbol(), frame->Digits());
    for (const TPeriodAction& p : kPeriodActions)
      if (p.Minutes == frame->Period()) Form.Action(p.Name)->setChecked(true);
    // ksBar checks StockBar; any other style checks StockBar2.
    const bool candles = frame->Chart().KStyle() == TKStyle::ksBar;
    Form.Action(candles ? "actChart_StockBar" : "actChart_StockBar2")->setChecked(true);
  }

  void ShowBarHint(int digits, double dateTime, double open, double high, double low,
                   double close) {
    auto price = [digits](double v) { return FormatPrice(digits, false, "", v); };
    // Each gap closes the bold run and adds four non-breaking spaces before the next field.
    const std::string gap = "</B>&nbsp;&nbsp;&nbsp;&nbsp;";
    const std::string text =
        ChartText("BarOpen", "开:") + "<b>" + price(open) + gap + ChartText("BarHigh", "高:") +
        "<b>" + price(high) + gap + ChartText("BarLow", "低:") + "<b>" + price(low) + gap +
        ChartText("BarClose", "收:") + "<b>" + price(close) + gap + ChartText("Time", "时间:") +
        "<b>" + FormatDateTime("yyyy.mm.dd hh:nn", dateTime, '.') + "</B>";
    // The label is set only when the text changes, so repeated events for the same bar leave it
    // alone.
    if (Form.ChartHint()->text() != Q(text)) Form.ChartHint()->setText(Q(text));
  }

  TQvChartXMng* tabs_ = nullptr;
};

}  // namespace

REGISTER_EXPLORER_AREA(TChartArea, 40);
