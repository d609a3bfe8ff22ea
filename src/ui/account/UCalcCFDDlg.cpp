/*
 * Lays out the rate field and four rows, one per TCalcCFD row: an input, a "计算 >>" button, a
 * read-only result and a unit label. A row's button, or pressing Enter in its input, calls
 * Calculate with the 1-based row. Calculate clears both red marks, hands the rate text and the
 * input's value to TCalcCFD::Compute, then shows the result or marks the wrong label. Open writes
 * the rate field before the modal run, replacing the design value.
 */
#include "ui/account/UCalcCFDDlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/account/UAccountDialogs.h"
#include "ui/account/UCalcCFD.h"

namespace {
// The unit captions of one row, the input's and then the result's, in TCalcCFD's row order.
struct TRowSpec {
  const char *Input, *Result;
};
const TRowSpec kRows[TCalcCFD::kRows] = {
    {"美元/盎司", "人民币/盎司"},
    {"人民币/盎司", "美元/盎司"},
    {"美元/盎司", "人民币/千克"},
    {"人民币/千克", "美元/盎司"},
};

QDoubleSpinBox* Figure(const QString& name, bool readOnly, QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(name);
  spin->setDecimals(3);
  // The spin box clamps values to ±1e12. Its three decimals match Compute's rounding to 3 places.
  spin->setRange(-1e12, 1e12);
  spin->setGroupSeparatorShown(false);
  spin->setReadOnly(readOnly);
  spin->setAlignment(Qt::AlignRight);
  spin->setMinimumWidth(130);
  if (readOnly) spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return spin;
}
}  // namespace

TfrmCalcCFDDlg::TfrmCalcCFDDlg(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmCalcCFDDlg");
  setWindowTitle(QStringLiteral("贵金属计算器"));
  lblRate_ = NamedLabel(QStringLiteral("人民币汇率"), "lblRate", this);
  // Only the design value; Open overwrites it through SetRate.
  edtRate_ = new QLineEdit(QStringLiteral("6.17"), this);
  edtRate_->setObjectName("edtRate");
  edtRate_->setMaxLength(20);
  lblRate_->setBuddy(edtRate_);

  auto* grid = new QGridLayout;
  grid->addWidget(lblRate_, 0, 0);
  grid->addWidget(edtRate_, 0, 1);
  for (int i = 0; i < TCalcCFD::kRows; ++i) {
    const int row = i + 1;
    inputLabels_[i] = NamedLabel(QString::fromUtf8(kRows[i].Input),
                                 QStringLiteral("lblInput%1").arg(row).toLatin1().constData(), this);
    inputs_[i] = Figure(QStringLiteral("edtInput%1").arg(row), false, this);
    results_[i] = Figure(QStringLiteral("edtResult%1").arg(row), true, this);
    inputLabels_[i]->setBuddy(inputs_[i]);
    auto* calc = new QPushButton(QStringLiteral("计算 >>"), this);
    calc->setObjectName(QStringLiteral("btnCalc%1").arg(row));
    // Not an auto-default button, so Enter in a spin box does not press some row's button. The
    // editingFinished handler below computes the input's own row instead.
    calc->setAutoDefault(false);
    connect(calc, &QPushButton::clicked, this, [this, row] { Calculate(row); });
    // Enter in an input computes its row.
    connect(inputs_[i], &QDoubleSpinBox::editingFinished, this, [this, row, calc] {
      // editingFinished also fires when the input loses focus. By then hasFocus is false, so only
      // Enter pressed while the input still holds focus computes. Nothing is computed while the
      // button is hidden.
      if (calc->isVisible() && inputs_[row - 1]->hasFocus()) Calculate(row);
    });
    grid->addWidget(inputLabels_[i], row, 0);
    grid->addWidget(inputs_[i], row, 1);
    grid->addWidget(calc, row, 2);
    grid->addWidget(results_[i], row, 3);
    grid->addWidget(NamedLabel(QString::fromUtf8(kRows[i].Result),
                               QStringLiteral("lblResult%1").arg(row).toLatin1().constData(), this),
                    row, 4);
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* exit =
      AddNamedButton(*buttons, QStringLiteral("退出"), "btnExit", QDialogButtonBox::AcceptRole);
  // Enter never presses Exit either, so it cannot close the dialog by accident.
  exit->setAutoDefault(false);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  FormCreated();
}

void TfrmCalcCFDDlg::SetRate(double rate) {
  edtRate_->setText(QString::fromStdString(TCalcCFD::RateText(rate)));
}

void TfrmCalcCFDDlg::Open(double rate) {
  SetRate(rate);
  exec();
}

void TfrmCalcCFDDlg::Calculate(int row) {
  // Keeps row - 1 within the four arrays; any other row number is ignored.
  if (row < 1 || row > TCalcCFD::kRows) return;
  MarkLabel(*lblRate_, false);
  MarkLabel(*inputLabels_[row - 1], false);
  double result = 0;
  // The spin box's own text, so what the user sees is what is computed.
  const std::string value = QString::number(inputs_[row - 1]->value(), 'f', 3).toStdString();
  switch (TCalcCFD::Compute(row, edtRate_->text().toStdString(), value, result)) {
    case TCalcCFD::TVerdict::Ok:
      results_[row - 1]->setValue(result);
      break;
    case TCalcCFD::TVerdict::BadRate:
      MarkLabel(*lblRate_, true);
      // Focus moves to the rate field so it can be corrected. The row's own label stays unmarked.
      edtRate_->setFocus();
      break;
    case TCalcCFD::TVerdict::BadValue:
      MarkLabel(*inputLabels_[row - 1], true);
      break;
  }
}
