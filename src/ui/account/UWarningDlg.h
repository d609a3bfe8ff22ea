#pragma once
// "文本内容": the market-entry agreement. "confirm.rtf" in the application
// folder replaces the design text when it is a readable rich-text document.
#include <QDialog>
#include <string>

class QTextBrowser;
class TSYSResources;

extern const char* const kAgreementFileName;  // "confirm.rtf"

class TfrmWarningDlg : public QDialog {
  Q_OBJECT
 public:
  TfrmWarningDlg(TSYSResources& resources, const std::string& appPath, QWidget* parent = nullptr);
  QTextBrowser* Text() const { return text_; }

 private:
  QTextBrowser* text_;
};
