/*
 * Asks for the old password and for the new one twice, in masked fields of at most 32 characters.
 * On submit it checks, in order, the old password against the stored digest, then that the new
 * password is non-empty and matches its confirmation, then the server change. A failed check marks
 * the relevant labels red and focuses a field, keeping the dialog open. Only a successful server
 * change updates the stored digest and closes the dialog.
 */
#include "ui/account/UAccountPwd.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Public/UHashing.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "model/UCustomers.h"
#include "client/UClientTrading.h"
#include "ui/account/UAccountDialogs.h"

namespace {
QLineEdit* PasswordEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(32);
  return edit;
}
}  // namespace

TfrmAccountPwd::TfrmAccountPwd(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmAccountPwd");
  setWindowTitle(QStringLiteral("设置密码"));
  lblOld_ = NamedLabel(QStringLiteral("旧密码："), "lblOldPwd", this);
  lblNew_ = NamedLabel(QStringLiteral("新密码："), "lblNewPwd", this);
  lblConfirm_ = NamedLabel(QStringLiteral("确认密码："), "lblConfirmPwd", this);
  edtOld_ = PasswordEdit("edtOldPwd", this);
  edtNew_ = PasswordEdit("edtNewPwd", this);
  edtConfirm_ = PasswordEdit("edtConfirmPwd", this);
  lblOld_->setBuddy(edtOld_);
  lblNew_->setBuddy(edtNew_);
  lblConfirm_->setBuddy(edtConfirm_);

  auto* form = new QFormLayout;
  form->addRow(lblOld_, edtOld_);
  form->addRow(lblNew_, edtNew_);
  form->addRow(lblConfirm_, edtConfirm_);
  auto* buttons = new QDialogButtonBox(this);
  AddNamedButton(*buttons, QStringLiteral("提交"), "btnSubmit", QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  // Accept goes to Submit rather than to QDialog::accept, so the dialog closes only when Submit
  // itself calls accept.
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAccountPwd::Submit);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
  FormCreated();
}

void TfrmAccountPwd::Submit() {
  // Clearing every mark first keeps red labels from an earlier attempt off a later one.
  for (QLabel* label : {lblOld_, lblNew_, lblConfirm_}) MarkLabel(*label, false);
  // The hash of the typed old password is compared with the stored digest through SameText.
  if (!SameText(HashPassword(edtOld_->text().toStdString()), Customer().password)) {
    MarkLabel(*lblOld_, true);
    edtOld_->setFocus();
    return;
  }
  // Both entries are trimmed before they are compared and hashed, so " abc " and "abc" are the
  // same new password.
  const std::string newPassword = Trim(edtNew_->text().toStdString());
  if (newPassword.empty() || newPassword != Trim(edtConfirm_->text().toStdString())) {
    MarkLabel(*lblNew_, true);
    MarkLabel(*lblConfirm_, true);
    edtNew_->setFocus();
    return;
  }
  const std::string digest = HashPassword(newPassword);
  std::string error;
  // On failure the server's error text is shown, and the dialog stays open with the stored digest
  // unchanged.
  if (!Trading().ChangePassword(Customer().CustId, 0, digest, error)) {
    ShowInfo(this, error);
    return;
  }
  // The stored digest follows, so the automatic log-in after a dropped
  // connection and the next change use the new password.
  Customer().password = digest;
  ShowInfo(this, ResText("ChangePasswordSucc", "操作成功."));
  accept();
}
