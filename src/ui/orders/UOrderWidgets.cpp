/*
 * Builds the widgets the order dialogs share and the helpers that configure them from a product.
 * Price editors take their decimals and step from the product, and the quantity selector is filled
 * from the company's list or a default one. Price labels and the red refused mark work through the
 * widget's palette. TOrderHeader lays out the account, product and type rows and keeps a symbol
 * list parallel to its product selector. TStopLimitEditor joins a check box, an editor and a hint:
 * the box's state makes the editor writable and is passed on through switched.
 */
#include "ui/orders/UOrderWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "Public/UNumbers.h"
#include "Public/UQtyLists.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "ui/UQtTranslate.h"

namespace {
// The default quantities, in lots, used when the company has no list; FillQtyList applies the lot
// factor and the maximum to them.
const std::vector<int> kDefaultQuantities = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 15,
                                             20, 25, 30, 35, 40, 50, 60, 70, 80, 90, 100};
QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

void SetupPriceEditor(QDoubleSpinBox& editor, const TProductItem& product) {
  const int digits = PriceDecimals(product);
  editor.setDecimals(digits);
  // A step of one point in the last decimal: 5 decimals give a step of 0.00001.
  editor.setSingleStep(std::pow(10.0, -digits));
  editor.setMaximum(10000000);
}

void MarkRefused(QWidget& editor, bool refused) {
  QPalette palette = editor.palette();
  // Clearing the mark restores the palette's own WindowText colour, so no earlier colour needs to
  // be kept.
  palette.setColor(QPalette::Text, refused ? kRefusedColor : palette.color(QPalette::WindowText));
  editor.setPalette(palette);
}

bool IsMarkedRefused(const QWidget& editor) {
  return editor.palette().color(QPalette::Text) == kRefusedColor;
}

void FillQuantities(QComboBox& selector, const TCompanyItem* company, double lotFactor, int maximum,
                    double selectLots) {
  TStrings entries;
  if (company && !company->QtyList.empty())
    FillQtyListFromText(company->QtyList, ";", entries, lotFactor, maximum, false);
  else
    FillQtyList(kDefaultQuantities, entries, lotFactor, maximum);
  selector.clear();
  for (const std::string& entry : entries) selector.addItem(ToQt(entry));
  // The quantity to select, in the list's units: lot factor 1 and 12 lots give 12.
  const double wanted = lotFactor * selectLots;
  int index = -1;
  // The first entry within a relative tolerance of 1e-9 is taken. Commas are removed before
  // parsing, so "1,000" compares as 1000.
  for (int i = 0; i < selector.count() && index < 0; ++i) {
    double value = 0;
    if (TryStrToFloat(selector.itemText(i).remove(',').toStdString(), value) &&
        std::fabs(value - wanted) <= 1e-9 * std::max(1.0, wanted))
      index = i;
  }
  if (index < 0 && wanted > 0) {
    // The remainder of a position, say 12 lots, is not among 10 and 15.
    const int decimals = wanted < 0.1 ? 2 : wanted <= 9 ? 1 : 0;
    selector.insertItem(0, ToQt(FormatAmount(decimals, true, "", wanted)));
    index = 0;
  }
  // When nothing matched and nothing was inserted, as when selectLots is 0, the first entry is
  // selected.
  selector.setCurrentIndex(std::max(index, 0));
}

double SelectedQuantity(const QComboBox& selector) {
  double value = 0;
  // Text that does not parse, or parses to an infinite or negative value, counts as 0, so callers
  // never see a negative quantity.
  if (!TryStrToFloat(selector.currentText().remove(',').toStdString(), value) ||
      !std::isfinite(value) || value < 0)
    return 0;
  return value;
}

QString DistanceHint(const QString& lead, const TProductItem& product, int pips) {
  // The distance is pips × dUnit in the product's price decimals; 30 pips with a dUnit of 0.01
  // give 0.3.
  return lead + ToQt(FormatPrice(PriceDecimals(product), true, "", pips * product.dUnit));
}

QString PriceText(const TProductItem& product, double price) {
  return ToQt(FormatPrice(PriceDecimals(product), false, "", price));
}

void ShowPrice(QLabel& label, const QString& text, const QColor& color) {
  // The font is changed only the first time, so repeated price updates only set text and colour.
  if (!label.font().bold()) {
    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
  }
  label.setText(text);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, color);
  label.setPalette(palette);
}

TOrderHeader::TOrderHeader(QWidget& dialog)
    : Panel(NewNamed<QWidget>(&dialog, "pnlHeader")),
      Account(NewNamed<QLabel>(Panel, "lblAccount")),
      Symbol(NewNamed<QComboBox>(Panel, "cbxSymbol")),
      OrderType(NewNamed<QComboBox>(Panel, "cbxOrderType")),
      OrderTypeLabel(NewNamed<QLabel>(Panel, "lblOrderType")) {
  // These two labels show values set at run time, so they carry kUntranslatedTag; the caption
  // labels below do not.
  SetTranslateTag(*Account, kUntranslatedTag);
  SetTranslateTag(*OrderTypeLabel, kUntranslatedTag);
  QFont heading = OrderTypeLabel->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.2);
  OrderTypeLabel->setFont(heading);
  auto* grid = new QGridLayout(Panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(NewNamed<QLabel>(Panel, "lblAccountCaption", "当前账号："), 0, 0);
  grid->addWidget(Account, 0, 1);
  grid->addWidget(NewNamed<QLabel>(Panel, "lblSymbolCaption", "交易商品："), 1, 0);
  grid->addWidget(Symbol, 1, 1);
  grid->addWidget(NewNamed<QLabel>(Panel, "lblOrderTypeCaption", "类型："), 2, 0);
  grid->addWidget(OrderType, 2, 1);
  // The type label spans both columns of row 3, under the three caption rows.
  grid->addWidget(OrderTypeLabel, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
}

void TOrderHeader::FillProducts(TProducts& products, std::vector<std::string>& symbols) {
  symbols.clear();
  Symbol->clear();
  for (int i = 0; i < products.Count(); ++i) {
    const TProductItem& product = *products.Items(i);
    // Products that are skipped add nothing to either list, so index i of `symbols` is always item
    // i of the selector.
    if (product.State != 1) continue;
    symbols.push_back(product.Symbol);
    Symbol->addItem(ToQt(product.sName));
  }
}

int TOrderHeader::Select(const std::vector<std::string>& symbols, const std::string& symbol) {
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (!SameText(symbols[i], symbol)) continue;
    // The signal blocker keeps a selection made from code from firing the selector's change
    // signals. The first match wins.
    const QSignalBlocker quiet(Symbol);
    Symbol->setCurrentIndex(int(i));
    return int(i);
  }
  return -1;
}

QString AmountText(const QComboBox& quantity, const TProductItem& product) {
  // Truncation drops any fraction, so 0.25 lots of a DAmount of 10 show as 2, and a quantity of 0
  // shows as "0".
  return QString::number(
      static_cast<qint64>(std::trunc(SelectedQuantity(quantity) * product.DAmount)));
}

TStopLimitEditor::TStopLimitEditor(QWidget& page, const QString& stem, const QString& caption)
    : QDoubleSpinBox(&page),
      box_(new QCheckBox(caption, &page)),
      hint_(new QLabel(&page)) {
  setObjectName("spn" + stem);
  box_->setObjectName("chk" + stem);
  hint_->setObjectName("lbl" + stem + "Hint");
  // The box starts unticked, so the editor starts read-only to match.
  setReadOnly(true);
  // By keyboard the box comes first, then its editor.
  QWidget::setTabOrder(box_, this);
  // toggled fires for user clicks and for setChecked alike, so the editor's writability always
  // follows the box.
  connect(box_, &QCheckBox::toggled, this, [this](bool on) { setReadOnly(!on); });
  connect(box_, &QCheckBox::toggled, this, &TStopLimitEditor::switched);
  // A user's tick gives an empty editor its starting price; a bill shown
  // from code keeps its own.
  connect(box_, &QCheckBox::clicked, this, [this](bool on) {
    // The starting price is applied only on a tick, only when the editor holds 0 and only when a
    // source was set. Clearing the box keeps the value.
    if (on && value() == 0 && startingPrice_) setValue(startingPrice_());
  });
}

void TStopLimitEditor::PlaceIn(QGridLayout& grid, int row) {
  grid.addWidget(box_, row, 0);
  grid.addWidget(this, row, 1);
  // The hint spans columns 2 and 3.
  grid.addWidget(hint_, row, 2, 1, 2);
}

bool TStopLimitEditor::IsOn() const {
  return box_->isChecked();
}

double TStopLimitEditor::Asked() const {
  // A result of 0 means no stop or limit is asked for.
  return IsOn() ? value() : 0;
}

void TStopLimitEditor::Show(double price) {
  setValue(price);
  // Show(0) clears the box, and through toggled makes the editor read-only again.
  box_->setChecked(price != 0);
}

void TStopLimitEditor::SetProduct(const TProductItem& product, const QString& hint) {
  SetupPriceEditor(*this, product);
  hint_->setText(hint);
  // Set here, after the dialog's texts were translated.
  setAccessibleName(box_->text());
  setAccessibleDescription(hint);
}

void TStopLimitEditor::SetStartingPrice(std::function<double()> startingPrice) {
  startingPrice_ = std::move(startingPrice);
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch before the buttons pushes them to the right end of the row.
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}
