#pragma once
// The chart area of the main window: one tab per open chart (at most five),
// tabs at the bottom with close buttons, ticks handed to every chart, and
// the indicator definitions every chart draws from.
#include <QTabWidget>

#include <functional>
#include <string>

#include "chart/UChartDataContainer.h"
#include "chart/UGP.h"
#include "formula/UIndicators.h"

class TfrmStockChart;
class TGP;
class TSYSResources;
class TTickContainer;
struct TTickRecord;

class TQvChartTabSheet : public QWidget {
 public:
  TQvChartTabSheet(const THistoryEndpoint& endpoint, QWidget* parent);
  TfrmStockChart* Frame() const { return frame_; }
  std::string Symbol;  // empty for the blank tab
  std::string DisplayName;
  int Period = 30;

 private:
  TfrmStockChart* frame_;
};

class TQvChartXMng : public QTabWidget {
 public:
  static constexpr int kMaxCharts = 5;

  // `appFolder` holds "Chart.ind" (read once, here) and "chartind.dat".
  TQvChartXMng(const THistoryEndpoint& endpoint, TTickContainer* ticks, std::string appFolder,
               QWidget* parent = nullptr);
  ~TQvChartXMng() override;

  // Adds an empty tab at period 30 when fewer than five exist.
  TQvChartTabSheet* NewBlankTab();
  // Shows the symbol at the period: activates a tab that shows it already,
  // fills the blank tab when it is the only one, or adds a tab (up to five).
  // Null when nothing was opened.
  TfrmStockChart* OpenChart(const std::string& displayName, const std::string& symbol, int period,
                            int digits, const std::string& dSymbol);
  // The active chart opens again at another period.
  void ChangePeriod(int minutes);
  TfrmStockChart* ActiveChart() const;
  TQvChartTabSheet* Sheet(int index) const;
  // Closes a tab, freeing its chart and history connection.
  void CloseTab(int index);
  // Every chart sees every tick.
  void Tick(const TTickRecord& tick);

  TIndicators& Definitions() { return definitions_; }
  // What every chart, open or opened later, asks of the main window.
  void SetChartServices(const TChartServices& services);
  // After the definitions changed: every chart applies its indicators again.
  void ReapplyIndicators();
  // The configuration dialog on the definitions; on confirmation they are
  // saved to "Chart.ind" and every chart re-applies them. True when confirmed.
  bool ConfigureIndicators(bool editMode, TSYSResources* resources, QWidget* parent);
  // After the language changed: every chart paints its captions again.
  void LanguageChanged();

  std::function<void(TfrmStockChart& frame, const std::string& symbol, bool buy)> OnSymbolTrade;
  std::function<void(const std::string& displayName, int period)> OnChartActiveEvent;
  std::function<void(TfrmStockChart& frame, TGP& chart, double dateTime, double close, double low,
                     double high, double open)>
      OnSymbolShowKLineEvent;

 private:
  TQvChartTabSheet* AddSheet();
  void UpdateCloseButtons();
  void UpdateCaption(int index);

  THistoryEndpoint endpoint_;
  TTickContainer* ticks_;
  std::string appFolder_;
  TIndicators definitions_;
  TChartServices services_;
};
