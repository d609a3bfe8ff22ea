/*
 * Shows the agreement dialog: a heading, a text browser and a close button. It starts with the
 * design text, which is then replaced according to what ReadAgreement finds in the application
 * folder.
 */
#include "ui/account/UWarningDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/URtfReader.h"
#include "client/UAppDM.h"
#include "client/UFileProblems.h"
#include "ui/account/UAccountDialogs.h"

TfrmWarningDlg::TfrmWarningDlg(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmWarningDlg");
  setWindowTitle(QStringLiteral("文本内容"));
  auto* heading = NamedLabel(QStringLiteral("请认真阅读以下文字"), "lblHeading", this);
  text_ = new QTextBrowser(this);
  text_->setObjectName("memText");
  // Clicking a link in the agreement does not follow it.
  text_->setOpenLinks(false);
  text_->setPlainText(QStringLiteral("入市协议"));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close =
      AddNamedButton(*buttons, QStringLiteral("关闭"), "btnClose", QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  resize(560, 460);
  FormCreated();

  // Any state other than Readable or Unreadable leaves the design text "入市协议" in place.
  const TAgreement agreement = ReadAgreement(core.AppPath(), *core.Resources);
  if (agreement.State == TAgreementState::Readable)
    text_->setHtml(QString::fromStdString(agreement.Html));
  else if (agreement.State == TAgreementState::Unreadable)
    text_->setPlainText(QString::fromStdString(agreement.Problem));
}
