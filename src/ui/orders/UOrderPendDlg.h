#pragma once
// The pending-order dialog: changes a pending order's stop-loss and
// take-profit or cancels it. Both are answered within the call; the pending
// list changes only through the server's update. The dialog does not follow
// prices: its distances are measured from the order price.
#include <string>

#include "model/UProducts.h"
#include "ui/UBaseDlgEx.h"
#include "ui/orders/UOrderWidgets.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TCustBillItem;
class TSYSResources;

class TfrmOrderPendDlg : public TfrmBaseDlgEx {
  Q_OBJECT

 public:
  explicit TfrmOrderPendDlg(TAppDM& core, QWidget* parent = nullptr);

  // Modal, true on OK. False without showing anything when the bill is not a
  // pending order (a push may just have filled or cancelled it).
  bool Open(const std::string& billId);
  bool Prepare(const std::string& billId);

 private:
  TCustBillItem* Order() const;
  // The price a ticked box whose editor is empty starts with.
  double StartingPrice(bool isStop) const;
  void Modify();
  void CancelOrder();

  std::vector<std::string> symbols_;
  std::string billId_;
  TProductRef product_;  // by its symbol: a push may reload the list

  TOrderHeader header_;
  QComboBox* cbxKind_;
  QComboBox* cbxQty_;
  QLabel* lblAmount_;
  QDoubleSpinBox* spnPrice_;
  TStopLimitEditor* spnStop_;
  TStopLimitEditor* spnLimit_;
  QPushButton* btnModify_;
  QPushButton* btnCancelOrder_;
};

// The text a caller shows when Open finds no such pending order.
std::string MissingPendingOrderText(TSYSResources& resources);
