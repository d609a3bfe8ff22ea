#pragma once
// "Customer Register": opens a practice account on the dealer's first
// server. The new account's password is its account id.
#include <string>

#include "ui/UBaseDlgEx.h"
#include "ui/account/URegistrationCheck.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmCustRegister : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  explicit TfrmCustRegister(TAppDM& core, QWidget* parent = nullptr);

  // Runs modally; true with the new account id when an account was created.
  bool Execute(std::string& custId);
  // "提交": the checks in the form's order (a red label and the focus on the
  // first wrong field), then the registration on the server.
  void Submit();
  std::string NewCustId() const;

  QLineEdit* Edit(TRegistrationField field) const;
  QLabel* Label(TRegistrationField field) const;

 private:
  TRegistrationFields Fields() const;

  QLabel* labels_[8] = {};
  QLineEdit* edits_[8] = {};
  QLineEdit *edtCustId_, *edtPassword_;
  QPushButton* submit_;
};
