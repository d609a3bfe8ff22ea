#pragma once
// "设置密码": the old password, checked through its digest against the
// logged-in customer's, and the new one typed twice.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TClientTrading;
class TCustomerItem;
class TSYSResources;

class TfrmAccountPwd : public QDialog {
  Q_OBJECT
 public:
  TfrmAccountPwd(TSYSResources& resources, TClientTrading& trading, TCustomerItem& customer,
                 QWidget* parent = nullptr);

  // "提交": the checks in order, then the change on the server.
  void Submit();

 private:
  TSYSResources& resources_;
  TClientTrading& trading_;
  TCustomerItem& customer_;
  QLabel *lblOld_, *lblNew_, *lblConfirm_;
  QLineEdit *edtOld_, *edtNew_, *edtConfirm_;
};
