/*
 * Keeps one row per bill for the position and pending-order grids. Load copies each bill, with its
 * product's name, decimals and lots, into TRow values, rebuilds the uppercase ticket-to-row key
 * index, and reapplies the current sort. UpdateMoving later finds a row through that index and
 * rewrites only its close price, margin and profit. Text is formatted only when a cell is asked
 * for, and CellValue gives raw numbers for sorting. The kind decides which columns the pending
 * grid leaves blank.
 */
#include "ui/models/UBillGridModel.h"

#include "Public/UDateTime.h"
#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"

namespace {

std::vector<TGridColumn> BillColumns(TBillGridModel::TKind kind) {
  // The two kinds differ only in the widths of the type and time columns.
  const bool pending = kind == TBillGridModel::TKind::PendingOrders;
  const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
  return {
      {"订单", 80, left, false, left},      {"商品", 60, left, false, left},
      {"类型", pending ? 50 : 40, right, false, right},
      {"数量", 50, right, false, right},    {"建仓价", 55, right, false, right},
      {"平仓价", 55, right, false, right},  {"止损", 55, right, false, right},
      {"止盈", 55, right, false, right},    {"保证金", 50, right, false, right},
      {"利润", 50, right, false, right},    {"加工费", 55, right, false, right},
      {"利息", 55, right, false, right},    {"时间", pending ? 120 : 130, right, false, right},
  };
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString GridPriceText(int digits, bool blankIfZero, double price) {
  return Text(FormatPrice(digits, blankIfZero, "", price));
}

QString GridMoneyText(bool blankIfZero, double amount) {
  return Text(FormatAmount(2, blankIfZero, "", amount));
}

QString QuantityText(double lots) {
  return Text(FormatAmount(lots < 0.1 ? 2 : 1, false, "", lots));
}

TBillGridModel::TBillGridModel(TKind kind, QObject* parent)
    : TQvGridModel(BillColumns(kind), parent), kind_(kind) {}

void TBillGridModel::Load(const TCustBills& bills, TProducts* products,
                          const std::function<QString(const TCustBillItem&)>& typeText) {
  // The reset brackets the whole rebuild, so views never see a row count that disagrees with
  // rows_.
  beginResetModel();
  rows_.clear();
  // Stale keys are dropped together with the rows and are rebuilt after the loop.
  ClearRowKeys();
  rows_.reserve(bills.Count());
  for (int i = 0; i < bills.Count(); ++i) {
    const TCustBillItem& bill = *bills.Items(i);
    TRow row;
    row.BillId = bill.BillId;
    row.Symbol = bill.Symbol;
    row.stype = bill.stype;
    // With no product list or an unknown symbol, Known stays false. Such a row keeps only its ids
    // and stype, shows blank cells, and still gets a key.
    if (const TProductItem* product = products ? products->FindItem(bill.Symbol) : nullptr) {
      row.Known = true;
      row.ProductName = Text(product->sName);
      // typeText is called only for bills whose product is known.
      row.TypeText = typeText(bill);
      row.Digit = PriceDecimals(*product);
      // For example, Amount 300, CloseAmount 100 and DAmount 1000 give 0.2 lots. A DAmount of 0
      // gives 0 lots rather than a division by zero.
      row.Lots = product->DAmount == 0
                     ? 0
                     : static_cast<double>(bill.Amount - bill.CloseAmount) / product->DAmount;
      row.OpenPrice = bill.OpenPrice;
      row.ClosePrice = bill.ClosePrice;
      row.Stop = bill.Stop;
      row.Limit = bill.Limit;
      row.usedMrg = bill.usedMrg;
      row.MTMpl = bill.MTMpl;
      row.Comm = bill.Comm;
      row.Prms = bill.Prms;
      row.dtOpen = bill.dtOpen;
    }
    rows_.push_back(std::move(row));
  }
  // Keys are built for list order first. SortReloadedRows then resets the list index and reapplies
  // the current sort, which calls ReorderRows again with that permutation.
  ReorderRows({});  // the keys
  SortReloadedRows();
  endResetModel();
}

void TBillGridModel::ReorderRows(const std::vector<int>& order) {
  // An empty order keeps the rows where they are and only rebuilds the keys.
  if (!order.empty()) PermuteRows(rows_, order);
  // The keys are rebuilt after every permutation, so RowOfKey keeps pointing at the moved rows.
  ClearRowKeys();
  // A ticket listed twice: its first row takes the updates.
  for (int row = 0; row < DataRowCount(); ++row)
    if (RowOfKey(rows_[row].BillId) < 0) SetRowKey(rows_[row].BillId, row);
}

bool TBillGridModel::UpdateMoving(const TCustBillItem& bill) {
  // The lookup goes through the uppercase key. A ticket with no row, or a blank row, changes
  // nothing and gives false.
  const int row = RowOfKey(bill.BillId);
  if (row < 0 || !rows_[row].Known) return false;
  TRow& r = rows_[row];
  r.ClosePrice = bill.ClosePrice;
  r.usedMrg = bill.usedMrg;
  r.MTMpl = bill.MTMpl;
  // The repaint is batched by the frame timer. The row is not re-sorted, even when the grid is
  // sorted by one of these columns.
  MarkRowDirty(row);
  return true;
}

QString TBillGridModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  const TRow& r = rows_[row];
  if (!r.Known) return {};
  // Pending orders show no close price, profit, commission or interest, and show margin only when
  // ShowMargin is set.
  const bool positions = kind_ == TKind::Positions;
  switch (column) {
    case colBillId: return Text(r.BillId);
    case colProduct: return r.ProductName;
    case colType: return r.TypeText;
    case colQuantity: return QuantityText(r.Lots);
    case colOpenPrice: return GridPriceText(r.Digit, false, r.OpenPrice);
    // The close, stop and limit prices are left empty when zero.
    case colClosePrice: return positions ? GridPriceText(r.Digit, true, r.ClosePrice) : "";
    case colStop: return GridPriceText(r.Digit, true, r.Stop);
    case colLimit: return GridPriceText(r.Digit, true, r.Limit);
    case colMargin: return positions || ShowMargin ? GridMoneyText(false, r.usedMrg) : "";
    case colProfit: return positions ? GridMoneyText(false, r.MTMpl) : "";
    case colComm: return positions ? GridMoneyText(true, r.Comm) : "";
    case colInterest: return positions ? GridMoneyText(true, r.Prms) : "";
    // The time column shows the open time to the second.
    case colTime: return Text(DateTimeToText("yyyy.mm.dd hh:nn:ss", '.', r.dtOpen));
    default: return {};
  }
}

QVariant TBillGridModel::CellValue(int row, int column) const {
  // Blank rows give an invalid value, which RowOrder sorts last.
  if (row < 0 || row >= DataRowCount() || !rows_[row].Known) return {};
  const TRow& r = rows_[row];
  switch (column) {
    case colQuantity: return r.Lots;
    case colOpenPrice: return r.OpenPrice;
    case colClosePrice: return r.ClosePrice;
    case colStop: return r.Stop;
    case colLimit: return r.Limit;
    case colMargin: return r.usedMrg;
    case colProfit: return r.MTMpl;
    case colComm: return r.Comm;
    case colInterest: return r.Prms;
    // The open time is returned as its number, so the time column sorts chronologically.
    case colTime: return r.dtOpen;
    // The ticket, product and type columns sort by their text.
    default: return CellText(row, column);
  }
}

void TBillGridModel::ClearData() {
  // The key index is emptied with the rows, so later ticks find no rows.
  beginResetModel();
  rows_.clear();
  ClearRowKeys();
  endResetModel();
}
