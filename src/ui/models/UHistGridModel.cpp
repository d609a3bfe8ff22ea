/*
 * Keeps one row per closed trade for the history grid. Load copies each trade, with its product's
 * name, decimals and lots, into TRow values and reapplies the current sort. Cells are formatted
 * with the shared grid number formats. data() adds a rising or falling arrow before the ticket by
 * the trade's profit. There is no key index, so reordering only permutes the rows.
 */
#include "ui/models/UHistGridModel.h"

#include "Public/UDateTime.h"
#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "ui/models/UBillGridModel.h"
#include "ui/paint/UGridPictures.h"

namespace {

std::vector<TGridColumn> HistColumns() {
  const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
  return {
      {"订单", 80, left, false, left},        {"商品", 60, left, false, left},
      {"类型", 40, right, false, right},      {"数量", 50, right, false, right},
      {"开仓时间", 100, right, false, right}, {"建仓价", 55, right, false, right},
      {"止损", 55, right, false, right},      {"止盈", 55, right, false, right},
      {"平仓时间", 100, right, false, right}, {"平仓价", 50, right, false, right},
      {"利润", 83, right, false, right},      {"加工费", 50, right, false, right},
      {"利息", 50, right, false, right},
  };
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Open and close times are shown to the minute.
QString ShortTime(double dt) { return Text(DateTimeToTextShort("yyyy.mm.dd hh:nn", '.', dt)); }

}  // namespace

// Both arrow images are loaded once, and every row's decoration returns one of them.
THistGridModel::THistGridModel(QObject* parent)
    : TQvGridModel(HistColumns(), parent),
      up_(GridPicture("ARROW_UP3")),
      down_(GridPicture("ARROW_DOWN3")) {}

void THistGridModel::Load(const TCustHistorys& historys, TProducts* products,
                          const std::function<QString(const TCustHistoryItem&)>& typeText) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(historys.Count());
  for (int i = 0; i < historys.Count(); ++i) {
    const TCustHistoryItem& trade = *historys.Items(i);
    TRow row;
    row.BillId = trade.OPENBILLID;
    row.Symbol = trade.SYMBOL;
    // With no product list or an unknown symbol, the row keeps only its ticket and symbol and
    // shows blank cells.
    if (const TProductItem* product = products ? products->FindItem(trade.SYMBOL) : nullptr) {
      row.Known = true;
      row.ProductName = Text(product->sName);
      row.TypeText = typeText(trade);
      row.Digit = PriceDecimals(*product);
      // The whole traded amount counts here. For example, AMOUNT 2000 with DAmount 1000 gives 2
      // lots, shown with one decimal. A DAmount of 0 gives 0.
      row.Lots = product->DAmount == 0 ? 0 : static_cast<double>(trade.AMOUNT) / product->DAmount;
      row.OpenTime = trade.OPENDT;
      row.OpenPrice = trade.OPENPRICE;
      row.Stop = trade.Stop;
      row.Limit = trade.Limit;
      row.CloseTime = trade.CLOSEDT;
      row.ClosePrice = trade.CLOSEPRICE;
      row.MTMPL = trade.MTMPL;
      row.Comm = trade.Comm;
      row.Prms = trade.Prms;
    }
    rows_.push_back(std::move(row));
  }
  // The list index is restarted and the current sort is reapplied to the fresh rows.
  SortReloadedRows();
  endResetModel();
}

QString THistGridModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  const TRow& r = rows_[row];
  if (!r.Known) return {};
  switch (column) {
    case colBillId: return Text(r.BillId);
    case colProduct: return r.ProductName;
    case colType: return r.TypeText;
    case colQuantity: return QuantityText(r.Lots);
    case colOpenTime: return ShortTime(r.OpenTime);
    case colOpenPrice: return GridPriceText(r.Digit, false, r.OpenPrice);
    case colStop: return GridPriceText(r.Digit, true, r.Stop);
    case colLimit: return GridPriceText(r.Digit, true, r.Limit);
    case colCloseTime: return ShortTime(r.CloseTime);
    // The close price, stop and limit are left empty when zero, and the profit never is.
    case colClosePrice: return GridPriceText(r.Digit, true, r.ClosePrice);
    case colProfit: return GridMoneyText(false, r.MTMPL);
    case colComm: return GridMoneyText(true, r.Comm);
    case colInterest: return GridMoneyText(true, r.Prms);
    default: return {};
  }
}

QVariant THistGridModel::CellValue(int row, int column) const {
  // Blank rows give an invalid value, so they sort last.
  if (row < 0 || row >= DataRowCount() || !rows_[row].Known) return {};
  const TRow& r = rows_[row];
  switch (column) {
    case colQuantity: return r.Lots;
    // Times are returned as numbers, so they sort chronologically.
    case colOpenTime: return r.OpenTime;
    case colOpenPrice: return r.OpenPrice;
    case colStop: return r.Stop;
    case colLimit: return r.Limit;
    case colCloseTime: return r.CloseTime;
    case colClosePrice: return r.ClosePrice;
    case colProfit: return r.MTMPL;
    case colComm: return r.Comm;
    case colInterest: return r.Prms;
    // The ticket, product and type columns sort by their text.
    default: return CellText(row, column);
  }
}

void THistGridModel::ClearData() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QVariant THistGridModel::data(const QModelIndex& index, int role) const {
  // The arrow shows only in the ticket column of a known row. A profit of 0 gets the rising arrow,
  // and −0.01 gets the falling one.
  if (role == Qt::DecorationRole && index.isValid() && index.column() == colBillId &&
      index.row() < DataRowCount() && rows_[index.row()].Known)
    return rows_[index.row()].MTMPL >= 0 ? up_ : down_;
  return TQvGridModel::data(index, role);
}
