/*
 * Builds the quote grid's rows from the product list and keeps them current from ticks, the flash
 * timer and a staleness query. Load resets the model, copies each product's symbol, name, state
 * and price decimals, then builds the key index and lets the base put the fresh rows into the
 * chosen order. ApplyTick, FlashStep and RefreshStaleness only change row state and mark rows
 * dirty, so the base's frame timer repaints them; none of them moves a row. CellText, CellValue
 * and data derive text, raw values and colours from a row each time a cell is asked for.
 */
#include "ui/models/URateGridModel.h"

#include <QApplication>
#include <QPalette>

#include "Public/UNumbers.h"
#include "model/UProducts.h"
#include "ui/UGridEvents.h"

namespace {

// The column table in TColumn order; only the two price columns are marked to flicker.
const std::vector<TGridColumn>& RateColumns() {
  static const std::vector<TGridColumn> columns{
      {"", 16, Qt::AlignHCenter, false, Qt::AlignHCenter},
      {"商品", 80, Qt::AlignLeft, false, Qt::AlignHCenter},
      {"卖价", 50, Qt::AlignRight, true, Qt::AlignHCenter},
      {"买价", 50, Qt::AlignRight, true, Qt::AlignHCenter},
      {"图表", 25, Qt::AlignHCenter, false, Qt::AlignHCenter},
  };
  return columns;
}

// The palette's disabled text colour, used to grey stale rows and the non-price cells of rows
// whose State is 0.
QColor InactiveText() {
  return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

}  // namespace

TRateGridModel::TRateGridModel(QObject* parent) : TQvGridModel(RateColumns(), parent) {}

void TRateGridModel::Load(const TProducts& products) {
  beginResetModel();
  rows_.clear();
  ClearRowKeys();
  rows_.reserve(products.Count());
  for (int i = 0; i < products.Count(); ++i) {
    const TProductItem& product = *products.Items(i);
    TRow row;
    row.Symbol = product.Symbol;
    row.DisplayName = QString::fromStdString(product.sName);
    row.State = product.State;
    row.Digit = PriceDecimals(product);
    rows_.push_back(std::move(row));
  }
  // An empty order moves nothing; the call only rebuilds the key index, so ticks find their rows
  // even when SortReloadedRows leaves the rows where they are.
  ReorderRows({});  // the keys
  SortReloadedRows();
  endResetModel();
}

void TRateGridModel::ReorderRows(const std::vector<int>& order) {
  if (!order.empty()) PermuteRows(rows_, order);
  // Runs after every permutation, so the index always matches the rows' current positions; keys
  // are case-insensitive, so symbols differing only in case share the first row's key.
  ClearRowKeys();
  // The first row of a symbol takes its ticks, as a lookup by symbol finds it.
  for (int row = 0; row < DataRowCount(); ++row)
    if (RowOfKey(rows_[row].Symbol) < 0) SetRowKey(rows_[row].Symbol, row);
}

// Scans in the order shown, trying the symbol before the display name; an empty prefix returns -1
// rather than matching the first row.
int TRateGridModel::FindByPrefix(const QString& prefix) const {
  if (prefix.isEmpty()) return -1;
  for (int row = 0; row < DataRowCount(); ++row) {
    const TRow& r = rows_[row];
    if (QString::fromStdString(r.Symbol).startsWith(prefix, Qt::CaseInsensitive) ||
        r.DisplayName.startsWith(prefix, Qt::CaseInsensitive))
      return row;
  }
  return -1;
}

// A tick whose symbol has no row is dropped and marks nothing. HasTick makes the price cells show
// text and lets RefreshStaleness ask for the row's age.
int TRateGridModel::ApplyTick(const TTickRecord& tick) {
  const int row = RowOfKey(TickSymbol(tick));
  if (row < 0) return -1;
  TRow& r = rows_[row];
  r.Trend.Tick(tick.Direction);
  r.HasTick = true;
  r.Bid = tick.Bid;
  r.Ask = tick.Ask;
  MarkRowDirty(row);
  return row;
}

// Only rows whose flash state changed on this step are marked, so a quiet grid causes no repaint.
void TRateGridModel::FlashStep() {
  for (int row = 0; row < DataRowCount(); ++row)
    if (rows_[row].Trend.TimerStep()) MarkRowDirty(row);
}

void TRateGridModel::RefreshStaleness(
    const std::function<int(const std::string& symbol)>& staleSeconds) {
  for (int row = 0; row < DataRowCount(); ++row) {
    TRow& r = rows_[row];
    // A row that has never had a tick stays fresh (-1) without calling the callback; marking only
    // on a change means an age moving from 5 to 6 repaints the row, while -1 staying -1 does not.
    const int seconds = r.HasTick ? staleSeconds(r.Symbol) : -1;
    if (seconds == r.StaleSeconds) continue;
    r.StaleSeconds = seconds;
    MarkRowDirty(row);
  }
}

// With StaleSeconds 12 the name cell reads "Name (12s)". Price cells stay empty until the first
// tick and use the row's decimals; the trend and chart columns have no text and are drawn from
// their roles.
QString TRateGridModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  const TRow& r = rows_[row];
  switch (column) {
    case colName:
      return r.StaleSeconds < 0 ? r.DisplayName
                                : QString("%1 (%2s)").arg(r.DisplayName).arg(r.StaleSeconds);
    case colBid:
    case colAsk:
      if (!r.HasTick) return {};
      return QString::fromStdString(FormatPrice(r.Digit, false, "", column == colBid ? r.Bid : r.Ask));
    default: return {};
  }
}

QVariant TRateGridModel::CellValue(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  const TRow& r = rows_[row];
  switch (column) {
    // Prices are raw doubles and null before the first tick, so sorting never parses text and rows
    // without prices sort as empty.
    case colTrend: return r.Trend.Direction;
    case colBid: return r.HasTick ? QVariant(r.Bid) : QVariant();
    case colAsk: return r.HasTick ? QVariant(r.Ask) : QVariant();
    default: return CellText(row, column);
  }
}

int TRateGridModel::GetRowTrend(int row) const {
  if (row < 0 || row >= DataRowCount()) return 0;
  return rows_[row].Trend.RowTrend(Tradable(row));
}

void TRateGridModel::ClearData() {
  beginResetModel();
  rows_.clear();
  ClearRowKeys();
  endResetModel();
}

// Falls back to the palette's base colour when the look sets no background.
TTrendColours TRateGridModel::TrendColours() const {
  const TGridLook& look = Look();
  return {look.Up, look.Down,
          look.Background.isValid() ? look.Background
                                    : QApplication::palette().color(QPalette::Base),
          InactiveText(), look.FilledFlash};
}

QVariant TRateGridModel::data(const QModelIndex& index, int role) const {
  const int row = index.row(), column = index.column();
  // Invalid indexes and the one blank row of an empty grid go straight to the base.
  if (!index.isValid() || row >= DataRowCount()) return TQvGridModel::data(index, role);
  const TRow& r = rows_[row];
  if (role == RisingRole && column == colTrend) return r.Trend.Rising();
  if (role == ChartRole && column == colChart) return !IsReferenceRate(r.Symbol);
  // Checks run in order: the two custom roles, the stale grey (for every column), the flicker
  // colours for prices, the grey for rows whose State is 0, then the base.
  const bool price = column == colBid || column == colAsk;
  // A stale price is greyed whatever its trend.
  if (r.StaleSeconds >= 0 && role == Qt::ForegroundRole) return InactiveText();
  if (price && FlickerActive() && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
    const TCellColours cell = PriceCellColours(r.Trend, Tradable(row), TrendColours());
    const std::optional<QColor>& colour = role == Qt::BackgroundRole ? cell.Fill : cell.Text;
    // PriceCellColours may leave a role without a colour; the cell then falls through to the later
    // checks.
    if (colour) return *colour;
  }
  if (!price && role == Qt::ForegroundRole && r.State == 0) return InactiveText();
  return TQvGridModel::data(index, role);
}
