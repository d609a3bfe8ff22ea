#pragma once
// The position dialog: closes an open position at market, in whole or in
// part, or changes its stop-loss and take-profit. It holds the position's
// ticket and looks the position up whenever it needs it, so a push that
// reloads the list never leaves it pointing at a freed record.
#include <string>

#include "model/UCustBillItem.h"
#include "model/UProducts.h"
#include "ui/orders/UOrderPagesDlg.h"
#include "ui/orders/UOrderWidgets.h"

class QComboBox;
class QLabel;
class QPushButton;

class TfrmOrderSellDlg : public TfrmOrderPagesDlg {
  Q_OBJECT

 public:
  explicit TfrmOrderSellDlg(TAppDM& core, QWidget* parent = nullptr);

  // Modal, true on OK. `mode` goes out in the close request's reserved_1 and
  // chooses the result's wording (0: a market close). False without showing
  // anything when the bill is not an open position.
  bool OpenClose(const std::string& billId, int mode);
  bool OpenStopLimit(const std::string& billId);
  // What they do before the dialog runs; false when the bill is not an open position.
  bool PrepareClose(const std::string& billId, int mode);
  bool PrepareStopLimit(const std::string& billId);

 protected:
  void InitTexts() override;
  void TickArrived(const TTickRecord& tick) override;
  std::string DoneText(const TTradeResult& result) override;
  void ReturnToInput() override;

 private:
  QWidget* BuildClosePage();
  QWidget* BuildStopLimitPage();
  // The position and its product as the lists hold them now, or null.
  TCustBillItem* Position() const;
  bool Fill(const std::string& billId);
  void ShowType(int index);
  void RefreshPrices() override;
  void RefreshAmount(const QComboBox& quantity, QLabel& amount);
  // The price a ticked box whose editor is empty starts with.
  double StartingPrice(bool isStop) const;
  void SubmitClose();
  void SubmitStopLimit();

  std::vector<std::string> symbols_;
  std::string billId_;
  TProductRef product_;  // by its symbol: a push may reload the list
  int mode_ = 0;
  TCustBillItem closeRequest_;
  TCustBillItem closedPosition_;  // the position as it was when the close went out

  TOrderHeader header_;
  QWidget* pgClose_;
  QLabel* lblCloseSide_;
  QComboBox* cbxCloseQty_;
  QLabel* lblCloseAmount_;
  QLabel* lblClosePrice_;
  QLabel* lblOpenPrice_;
  QLabel* lblProfit_;
  QLabel* lblBillId_;
  QPushButton* btnCloseSubmit_;

  QWidget* pgStopLimit_;
  QLabel* lblSLSide_;
  QComboBox* cbxSLQty_;
  QLabel* lblSLAmount_;
  QLabel* lblSLPrice_;
  TStopLimitEditor* spnSLStop_;
  TStopLimitEditor* spnSLLimit_;
  QPushButton* btnSLSubmit_;
};
