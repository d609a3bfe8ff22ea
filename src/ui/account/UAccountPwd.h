#pragma once
// "设置密码": the old password, checked through its digest against the
// logged-in customer's, and the new one typed twice.
#include "ui/UBaseDlgEx.h"

class QLabel;
class QLineEdit;

class TfrmAccountPwd : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  explicit TfrmAccountPwd(TAppDM& core, QWidget* parent = nullptr);

  // "提交": the checks in order, then the change on the server.
  void Submit();

 private:
  QLabel *lblOld_, *lblNew_, *lblConfirm_;
  QLineEdit *edtOld_, *edtNew_, *edtConfirm_;
};
