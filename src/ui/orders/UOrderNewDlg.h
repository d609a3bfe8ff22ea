#pragma once
// The new-order dialog: a market order or a pending stop or limit order for
// one product, checked against the product's minimum distances before it is
// sent, then the wait for the trade result and the result itself.
#include <string>

#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "ui/UTypes.h"
#include "ui/orders/UOrderPagesDlg.h"
#include "ui/orders/UOrderWidgets.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
enum class TTicketField;

class TfrmOrderNewDlg : public TfrmOrderPagesDlg {
  Q_OBJECT

 public:
  explicit TfrmOrderNewDlg(TAppDM& core, QWidget* parent = nullptr);

  // Modal; true when the dialog closed with OK (an executed order).
  bool OpenMarket(const std::string& symbol, TTradeType side);
  bool OpenPending(const std::string& symbol, TTradeType side);
  // What OpenMarket and OpenPending do before the dialog runs.
  void PrepareMarket(const std::string& symbol, TTradeType side);
  void PreparePending(const std::string& symbol, TTradeType side);

  // Selects the symbol's product when the selector offers it.
  void SelectSymbol(const std::string& symbol);
  const std::string& Symbol() const { return product_.Symbol(); }
  // The last request built by "提交".
  const TCustBillItem& Request() const { return request_; }

 protected:
  // The selected product changed: prices, amounts, editors and hints follow.
  virtual void ProductChanged();
  void InitTexts() override;
  void TickArrived(const TTickRecord& tick) override;
  std::string DoneText(const TTradeResult& result) override;
  void ReturnToInput() override;

 private:
  QWidget* BuildMarketPage();
  QWidget* BuildPendingPage();
  bool PendingShown() const;
  void ShowOrderType(int index);
  void RefreshPrices() override;
  void RefreshAmount(const QComboBox& quantity, QLabel& amount);
  void PendingSideChosen();
  void PendingKindChosen();
  void Submit();
  // Checks the page's input as "提交" does: marks what is refused (the side
  // choice, or the field the first broken rule names) and clears every other
  // mark; `request` is built from the input. True when it may be sent.
  bool CheckInput(TCustBillItem& request);
  // After a refusal, every change of the input checks again, so a mark goes
  // as soon as its cause is mended.
  void InputChanged();
  void MarkSide(bool pending, bool refused);
  QWidget* EditorOf(TTicketField field) const;
  QPushButton* SubmitButton() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::vector<std::string> symbols_;  // parallel to the product selector
  TProductRef product_;  // by its symbol: a push may reload the list
  TCustBillItem request_;
  bool marksShown_ = false;

  TOrderHeader header_;

  QWidget* pgMarket_;
  QRadioButton* rbMarketSell_;
  QRadioButton* rbMarketBuy_;
  QLabel* lblMarketBid_;
  QLabel* lblMarketAsk_;
  QLabel* lblMarketSide_;
  QLabel* lblMarketSideWhy_;
  QComboBox* cbxMarketQty_;
  QLabel* lblMarketAmount_;
  TStopLimitEditor* spnMarketStop_;
  TStopLimitEditor* spnMarketLimit_;
  QPushButton* btnMarketSubmit_;

  QWidget* pgPending_;
  QRadioButton* rbPendSell_;
  QRadioButton* rbPendBuy_;
  QLabel* lblPendBid_;
  QLabel* lblPendAsk_;
  QLabel* lblPendSide_;
  QLabel* lblPendSideWhy_;
  QComboBox* cbxPendKind_;
  QComboBox* cbxPendQty_;
  QLabel* lblPendAmount_;
  QDoubleSpinBox* spnPendPrice_;
  QLabel* lblPendPriceHint_;
  TStopLimitEditor* spnPendStop_;
  TStopLimitEditor* spnPendLimit_;
  QPushButton* btnPendSubmit_;
};
