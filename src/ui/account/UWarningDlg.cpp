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
#include "ui/account/UAccountDialogs.h"

const char* const kAgreementFileName = "confirm.rtf";

namespace {
constexpr size_t kMaxAgreementBytes = 8u << 20;
}

TfrmWarningDlg::TfrmWarningDlg(TAppDM& core, QWidget* parent) : TfrmBaseDlgEx(core, parent) {
  setObjectName("TfrmWarningDlg");
  setWindowTitle(QStringLiteral("文本内容"));
  auto* heading = NamedLabel(QStringLiteral("请认真阅读以下文字"), "lblHeading", this);
  text_ = new QTextBrowser(this);
  text_->setObjectName("memText");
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

  const std::string file = JoinPath({core.AppPath(), kAgreementFileName});
  if (!FileExists(file)) return;
  std::string bytes, error;
  TRtfDocument doc;
  if (!ReadFileBytes(file, bytes, &error) || bytes.size() > kMaxAgreementBytes ||
      !ReadRtf(bytes, doc, &error)) {
    Log("TfrmWarningDlg: " + file + " not shown: " +
        (error.empty() ? std::string("the file is too large") : error));
    return;
  }
  text_->setHtml(QString::fromStdString(RtfDocumentToHtml(doc)));
}
