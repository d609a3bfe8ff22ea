#pragma once
// "贵金属计算器": US dollars per ounce against yuan per ounce or per
// kilogram, through the exchange rate field.
#include "ui/UBaseDlgEx.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

class TfrmCalcCFDDlg : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  explicit TfrmCalcCFDDlg(TAppDM& core, QWidget* parent = nullptr);

  // Sets the rate field (6.135 for a zero rate) and runs modally.
  void Open(double rate);
  void SetRate(double rate);
  // "计算 >>" of row 1 to 4; a rate or input that is not a number turns its
  // label red and leaves the result as it was.
  void Calculate(int row);

  QLineEdit* RateField() const { return edtRate_; }
  QDoubleSpinBox* Input(int row) const { return inputs_[row - 1]; }
  QDoubleSpinBox* Result(int row) const { return results_[row - 1]; }

 private:
  QLabel* lblRate_;
  QLineEdit* edtRate_;
  QLabel* inputLabels_[4];
  QDoubleSpinBox* inputs_[4];
  QDoubleSpinBox* results_[4];
};
