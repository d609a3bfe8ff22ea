/*
 * Holds the fixed eight rows of the account panel. Row 0 carries the account number and name, and
 * rows 1 to 7 carry a label and a figure. Fill copies the customer's values and marks the touched
 * rows for repaint, and CellText formats the figures when a cell is painted. Labels start from the
 * built-in table and can be replaced with SetLabel.
 */
#include "ui/models/UAccountGridModel.h"

#include <QFont>

#include "Public/UNumbers.h"
#include "model/UCustomers.h"

namespace {

// The entries follow TRowIndex. Row 0's label is empty because the account row shows the number in
// the label column.
constexpr const char* kLabels[TAccountGridModel::kRowCount] = {
    "", "余额", "净值", "冻结", "盈亏", "已用保证金", "可用保证金", "风险率"};

std::vector<TGridColumn> AccountColumns() {
  return {{"基本信息资料", 105, Qt::AlignLeft, false, Qt::AlignLeft},
          {"", 110, Qt::AlignRight, false, Qt::AlignRight}};
}

}  // namespace

TAccountGridModel::TAccountGridModel(QObject* parent) : TQvGridModel(AccountColumns(), parent) {
  for (int row = 0; row < kRowCount; ++row) labels_[row] = QString::fromUtf8(kLabels[row]);
}

// No range check is made here; the row must lie from 0 to kRowCount−1.
const char* TAccountGridModel::BuiltInLabel(int row) { return kLabels[row]; }

void TAccountGridModel::SetLabel(int row, const QString& label) {
  // The account row takes no label, out-of-range rows are ignored, and an unchanged label causes
  // no repaint.
  if (row <= rowAccount || row >= kRowCount || labels_[row] == label) return;
  labels_[row] = label;
  MarkRowDirty(row);
}

void TAccountGridModel::Fill(const TCustomerItem& customer, bool withAccount) {
  // The number and name are taken only on a full fill or the first fill, so ticks never rewrite
  // them.
  if (withAccount || !filled_) {
    custId_ = QString::fromStdString(customer.CustId);
    firstName_ = QString::fromStdString(customer.FirstName);
  }
  const bool first = !filled_;
  filled_ = true;
  // The slots follow TRowIndex. Slot 0 belongs to the account row and stays 0.
  figures_ = {0,
              customer.Balance,
              customer.Equity,
              customer.MC,
              customer.MTMpl,
              customer.usedMrg,
              customer.usblMrg,
              customer.RiskRate()};
  // A tick after the first fill, Fill(false), repaints rows 1 to 7. A full or first fill also
  // repaints row 0.
  for (int row = withAccount || first ? rowAccount : rowBalance; row < kRowCount; ++row)
    MarkRowDirty(row);
}

QString TAccountGridModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  if (row == rowAccount) return column == colLabel ? custId_ : firstName_;
  if (column == colLabel) return labels_[row];
  // Until the first fill the labels show but the figures are blank.
  if (!filled_) return {};
  // The format is two decimals. The risk-rate row then has "%" appended.
  const std::string figure = FormatAmount(2, false, "", figures_[row]);
  return QString::fromStdString(row == rowRiskRate ? figure + "%" : figure);
}

QVariant TAccountGridModel::CellValue(int row, int column) const {
  // A number is returned only for the value column of a filled figure row; every other cell
  // returns its text.
  if (row <= rowAccount || row >= DataRowCount() || column != colValue || !filled_)
    return CellText(row, column);
  return figures_[row];
}

void TAccountGridModel::ClearData() {
  // The row count stays kRowCount, so a repaint of every row is enough and no model reset is
  // needed.
  filled_ = false;
  custId_.clear();
  firstName_.clear();
  figures_ = {};
  MarkAllDirty();
}

QVariant TAccountGridModel::data(const QModelIndex& index, int role) const {
  // The label column is bold in the look's font family and size.
  if (role == Qt::FontRole && index.isValid() && index.column() == colLabel) {
    QFont font(Look().FontFamily, Look().FontSize);
    font.setBold(true);
    return font;
  }
  return TQvGridModel::data(index, role);
}
