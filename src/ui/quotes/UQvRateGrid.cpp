/*
 * The quote grid is built on the column grid base around its own rate model. The name, bid and ask
 * columns are widened so that together they fill the pane. A 500 ms timer steps the model's flash
 * countdowns and, every second step, ages stale prices. Loading, ticks and timer steps all run
 * under the grid's recursive lock. Loading takes the product list's lock first, then the grid's.
 * Double-clicks, row selection and typed letters are passed on through the OnSymbol callbacks.
 */
#include "ui/quotes/UQvRateGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimerEvent>
#include <algorithm>

#include "model/UProducts.h"
#include "ui/UColumnFit.h"
#include "ui/delegates/URateGridDelegate.h"

TQvRateGrid::TQvRateGrid(QWidget* parent)
    : TQvColGrid(new TRateGridModel, "TQvRateGrid", parent),
      rates_(static_cast<TRateGridModel*>(&Model())) {
  FitColumnsToTexts(*this);
  setItemDelegate(new TRateGridDelegate(this));
  // The triangle column keeps its narrow width; the chart column grows only
  // as far as its title needs.
  horizontalHeader()->setMinimumSectionSize(16);
  horizontalHeader()->setSectionResizeMode(TRateGridModel::colTrend, QHeaderView::Fixed);
  for (int column : {TRateGridModel::colTrend, TRateGridModel::colChart})
    setColumnWidth(column, Rates().Column(column).Width);
  // Any header resize spreads the spare width again. The filling_ flag stops FillPane's own
  // setColumnWidth calls from re-entering through this signal.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FillPane(); });
}

bool TQvRateGrid::viewportEvent(QEvent* event) {
  // The viewport also narrows when a scroll bar appears.
  if (event->type() == QEvent::Resize) FillPane();
  return TQvColGrid::viewportEvent(event);
}

void TQvRateGrid::FillPane() {
  if (filling_) return;
  filling_ = true;
  constexpr int kFilled[3] = {TRateGridModel::colName, TRateGridModel::colBid,
                              TRateGridModel::colAsk};
  // The name takes two parts of the spare width, each price one.
  constexpr int kParts[3] = {2, 1, 1};
  int used = 0;
  // The shares handed out last time are subtracted, so used holds only the columns' own widths.
  // Without this, repeated calls would keep adding to the widths.
  for (int column = 0; column < TRateGridModel::kColumnCount; ++column) used += columnWidth(column);
  for (int i = 0; i < 3; ++i) used -= spare_[i];
  // When the pane is narrower than the columns, spare is 0, which takes all earlier shares back.
  const int spare = std::max(0, viewport()->width() - used);
  int given = 0;
  for (int i = 0; i < 3; ++i) {
    // Example: with spare 103, the name column gets 103*2/4 = 51 and the bid 103/4 = 25. The ask
    // takes the remaining 103-76 = 27, so rounding loses no pixel.
    const int share = i == 2 ? spare - given : spare * kParts[i] / 4;
    given += share;
    // This is the column's width without the share it was given before.
    const int own = columnWidth(kFilled[i]) - spare_[i];
    spare_[i] = share;
    setColumnWidth(kFilled[i], own + share);
  }
  filling_ = false;
}

void TQvRateGrid::SetProducts(TProducts* products) {
  products_ = products;
  LoadProducts();
}

void TQvRateGrid::LoadProducts() {
  if (!products_) return;
  {
    // The list's lock is always taken before the grid's. Code that holds both must keep the same
    // order.
    std::lock_guard listLock(products_->Mutex());
    std::lock_guard gridLock(lock_);
    selectedSymbol_.clear();
    rates_->Load(*products_);
  }
  SetFlickerActive(true);
  // A running timer is left alone, so reloading does not restart its phase.
  if (!flash_.isActive()) flash_.start(kFlashStepMs, this);
  if (rates_->DataRowCount() > 0) selectRow(0);
}

void TQvRateGrid::ClearData() {
  std::lock_guard gridLock(lock_);
  selectedSymbol_.clear();
  TQvColGrid::ClearData();
}

void TQvRateGrid::ApplyTick(const TTickRecord& tick) {
  std::lock_guard gridLock(lock_);
  rates_->ApplyTick(tick);
}

void TQvRateGrid::timerEvent(QTimerEvent* event) {
  // Timers other than the flash timer are handled by the base.
  if (event->timerId() != flash_.timerId()) return TQvColGrid::timerEvent(event);
  std::lock_guard gridLock(lock_);
  rates_->FlashStep();
  // The step count only advances while StaleSecondsOf is set. Two 500 ms steps make the
  // once-a-second query.
  if (StaleSecondsOf && ++flashSteps_ % 2 == 0) rates_->RefreshStaleness(StaleSecondsOf);
}

void TQvRateGrid::ApplyLook(const TGridLook& look) {
  TGridLook own = look;
  // Only the blue and dark looks get the larger rows and type; every other look passes through
  // unchanged.
  if (look.Kind == TGridLook::TKind::Blue || look.Kind == TGridLook::TKind::Dark) {
    own.RowHeight = 30;
    own.HeaderHeight = 18;
    own.FontFamily = QStringLiteral("宋体");
    own.FontSize = 12;
  }
  TQvColGrid::ApplyLook(own);
}

void TQvRateGrid::DataCellDblClick(int row, int column) {
  // Indexes that fall outside the data rows are ignored.
  if (row < 0 || row >= rates_->DataRowCount()) return;
  const TRateGridModel::TRow& r = rates_->Row(row);
  if (column == TRateGridModel::colChart && OnSymbolNewChart) {
    // A double-click on the chart column of a reference rate does nothing, and it never falls
    // through to a trade.
    if (!IsReferenceRate(r.Symbol)) OnSymbolNewChart(this, r.Symbol);
    return;
  }
  // A product in state 0 cannot be traded. The bid column asks for a sell, the ask column for a
  // buy, and any other column for either side.
  if (r.State == 0 || !OnSymbolTrade) return;
  const TTradeType side = column == TRateGridModel::colBid   ? TTradeType::ttSell
                          : column == TRateGridModel::colAsk ? TTradeType::ttBuy
                                                             : TTradeType::ttAll;
  OnSymbolTrade(this, r.Symbol, side);
}

void TQvRateGrid::keyboardSearch(const QString& search) {
  if (search.isEmpty()) return;
  // If the pause since the last letter is longer than the platform's keyboard interval, the search
  // starts over.
  if (!typing_.isValid() || typing_.elapsed() > QApplication::keyboardInputInterval()) typed_.clear();
  typing_.start();
  typed_ += search;
  int row = rates_->FindByPrefix(typed_);
  if (row < 0) {
    // A letter that fits nothing starts a new search with itself.
    typed_ = search;
    row = rates_->FindByPrefix(typed_);
  }
  if (row >= 0) selectRow(row);
}

void TQvRateGrid::DataRowSelected(int row) {
  if (row < 0 || row >= rates_->DataRowCount()) return;
  selectedSymbol_ = rates_->Row(row).Symbol;
  if (OnSymbolSelected) OnSymbolSelected(this, selectedSymbol_);
}
