#pragma once
// Small pieces the order dialogs share: price and distance editors, the
// quantity selector, price colours and the red mark of a refused editor.
#include <QColor>
#include <QDoubleSpinBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class TCompanyItem;
class TProductItem;

inline const QColor kSellPriceColor(0x4A, 0xB9, 0x02);  // #4AB902
inline const QColor kBuyPriceColor(0xFF, 0x0B, 0x00);   // #FF0B00
inline const QColor kRefusedColor(0xFF, 0x00, 0x00);    // #FF0000

// A price or distance editor: the product's decimals, a step of one point,
// at most 10,000,000.
void SetupPriceEditor(QDoubleSpinBox& editor, const TProductItem& product);
// The editor's text in red, or back in the window text colour.
void MarkRefused(QWidget& editor, bool refused);
bool IsMarkedRefused(const QWidget& editor);

// The quantities offered: the company's list when it has one, else the
// default list, scaled by the lot factor and limited to `maximum` lots (0 no
// limit). `selectLots` lots are selected, added first when the list lacks them.
void FillQuantities(QComboBox& selector, const TCompanyItem* company, double lotFactor, int maximum,
                    double selectLots);
// The quantity the selector shows (typed or chosen); 0 when it is no number.
double SelectedQuantity(const QComboBox& selector);
// The amount display of a quantity: selected quantity x DAmount, truncated.
QString AmountText(const QComboBox& quantity, const TProductItem& product);
// "距离当前价格 " and the like followed by `pips` units of the product.
QString DistanceHint(const QString& lead, const TProductItem& product, int pips);
// A price in the product's decimals, zero shown.
QString PriceText(const TProductItem& product, double price);
// A live price: bold, in its side's colour.
void ShowPrice(QLabel& label, const QString& text, const QColor& color);

class TProducts;

// The top of every order dialog: the account, the product selector, the
// order-type selector and the label repeating the selected type.
struct TOrderHeader {
  explicit TOrderHeader(QWidget& dialog);
  // Offers the products that trade (State 1), in list order; `symbols`
  // becomes parallel to the selector.
  void FillProducts(TProducts& products, std::vector<std::string>& symbols);
  // Selects `symbol` when offered; its index or -1.
  int Select(const std::vector<std::string>& symbols, const std::string& symbol);

  QWidget* Panel;
  QLabel* Account;
  QComboBox* Symbol;
  QComboBox* OrderType;
  QLabel* OrderTypeLabel;
};

// A named child widget with an optional caption.
template <class T>
T* NewNamed(QWidget* parent, const char* name, const QString& caption = {}) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  if constexpr (requires { widget->setText(caption); }) widget->setText(caption);
  return widget;
}

// A stop-loss or take-profit row of the order dialogs: the box that turns it
// on, the editor (this widget; writable only while the box is ticked) and the
// hint with the distance to keep. The box and the hint are the editor's
// siblings in the page's grid, so the row lines up with the page's other
// rows. The three are named after the row's stem: "chk" + stem, "spn" + stem
// and "lbl" + stem + "Hint"; the editor's accessible name is the box's text.
class TStopLimitEditor : public QDoubleSpinBox {
  Q_OBJECT

 public:
  TStopLimitEditor(QWidget& page, const QString& stem, const QString& caption);

  // Puts the box, the editor and the hint into `row` of the page's grid.
  void PlaceIn(QGridLayout& grid, int row);
  bool IsOn() const;
  // The value the row asks for: the editor's while the box is ticked, else 0.
  double Asked() const;
  // Shows a bill's stop or limit: the price, the box ticked when it is not 0.
  void Show(double price);
  // The product's decimals and step, and the hint's text.
  void SetProduct(const TProductItem& product, const QString& hint);
  // The price a box the user ticks starts with while its editor is 0.
  void SetStartingPrice(std::function<double()> startingPrice);

 signals:
  // The box was ticked or cleared.
  void switched(bool on);

 private:
  QCheckBox* box_;
  QLabel* hint_;
  std::function<double()> startingPrice_;
};
// The buttons of a page, at its bottom right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
