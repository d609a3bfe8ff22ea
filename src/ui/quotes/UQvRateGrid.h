#pragma once
// The quote grid: one row per product with its trend triangle, name, flashing
// bid and ask, and the chart picture. Double-clicks ask for a trade or a chart,
// selecting a row selects its product.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <mutex>
#include <string>
#include <string_view>

#include "Public/UTickRecord.h"
#include "ui/UGridEvents.h"
#include "ui/UQvColGrid.h"
#include "ui/models/URateGridModel.h"

class TProducts;

class TQvRateGrid : public TQvColGrid {
  Q_OBJECT
 public:
  static constexpr int kFlashStepMs = 500;

  explicit TQvRateGrid(QWidget* parent = nullptr);

  TOnSymbolTradeEvent OnSymbolTrade;
  TOnSymbolEvent OnSymbolSelected;
  TOnSymbolEvent OnSymbolNewChart;
  // The age in seconds of a stale price, -1 while fresh; asked every second.
  std::function<int(const std::string& symbol)> StaleSecondsOf;

  // Stores the list (not owned) and loads it.
  void SetProducts(TProducts* products);
  // Rebuilds the rows under the product list's lock, then the grid's; selects
  // the first product and starts the flash timer.
  void LoadProducts();
  void ApplyTick(const TTickRecord& tick);
  // The row of the symbol (without regard to case), -1 if none.
  int FindRow(std::string_view symbol) const { return rates_->RowOfKey(symbol); }
  const std::string& SelectedSymbol() const { return selectedSymbol_; }
  TRateGridModel& Rates() const { return *rates_; }

  // The blue and the dark look with the grid's taller rows and larger type.
  void ApplyLook(const TGridLook& look) override;
  void ClearData() override;

 protected:
  void DataCellDblClick(int row, int column) override;
  void DataRowSelected(int row) override;
  void timerEvent(QTimerEvent* event) override;
  // Letters typed in quick succession select the first product whose symbol
  // or name starts with them.
  void keyboardSearch(const QString& search) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QString typed_;
  QElapsedTimer typing_;
  TRateGridModel* rates_;
  TProducts* products_ = nullptr;
  std::string selectedSymbol_;
  std::recursive_mutex lock_;
  QBasicTimer flash_;
  unsigned flashSteps_ = 0;
  // The width each of the name, bid and ask columns was given beyond its own
  // so that the columns fill the pane.
  int spare_[3] = {0, 0, 0};
  bool filling_ = false;
  // Spreads the pane's width left over by the columns over the name, bid and
  // ask columns (and takes it back when the pane narrows).
  void FillPane();
};
