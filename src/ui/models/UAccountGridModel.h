#pragma once
// The account panel's rows: the account number and name, then balance,
// equity, frozen funds, floating profit, used and usable margin and the risk
// rate. Column 0 holds the labels (the grid's titles), column 1 the figures.
#include <array>
#include <string>

#include "ui/models/UQvGridModel.h"

class TCustomerItem;

class TAccountGridModel : public TQvGridModel {
  Q_OBJECT
 public:
  enum TColumn { colLabel, colValue, kColumnCount };
  enum TRowIndex { rowAccount, rowBalance, rowEquity, rowFrozen, rowProfit, rowUsedMargin,
                   rowUsableMargin, rowRiskRate, kRowCount };

  explicit TAccountGridModel(QObject* parent = nullptr);

  // The built-in label of a figure row (1 to 7).
  static const char* BuiltInLabel(int row);
  void SetLabel(int row, const QString& label);

  // Takes the customer's figures; with `withAccount` also the number and name.
  void Fill(const TCustomerItem& customer, bool withAccount);
  double Figure(int row) const { return figures_[row]; }

  int DataRowCount() const override { return kRowCount; }
  QString CellText(int row, int column) const override;
  QVariant CellValue(int row, int column) const override;
  void ClearData() override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool filled_ = false;
  QString custId_, firstName_;
  std::array<QString, kRowCount> labels_;
  std::array<double, kRowCount> figures_{};
};
