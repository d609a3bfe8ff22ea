#pragma once
// "文本内容": the market-entry agreement. "confirm.rtf" in the application
// folder replaces the design text when it is a readable rich-text document,
// and says why when it is there but cannot be read (ReadAgreement).
#include "ui/UBaseDlgEx.h"

class QTextBrowser;

class TfrmWarningDlg : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  explicit TfrmWarningDlg(TAppDM& core, QWidget* parent = nullptr);
  QTextBrowser* Text() const { return text_; }

 private:
  QTextBrowser* text_;
};
