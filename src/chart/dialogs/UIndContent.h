#pragma once
// The formula text of an indicator in a memo, with "编译", which checks the
// text against six sample bars and shows "编译通过" or "代码错误" with the
// engine's messages.
#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;
class TSYSResources;

class TfrmIndContent : public QDialog {
 public:
  TfrmIndContent(const QString& caption, const std::string& text, TSYSResources* resources,
                 QWidget* parent = nullptr);

  // The memo's text, lines joined with CR LF.
  std::string Text() const;
  // "编译": true when the text compiled; the verdict goes to the result line.
  bool Compile();
  QString ResultText() const;

  // Modal: true when confirmed, with `text` replaced by the memo's.
  static bool Edit(const QString& caption, std::string& text, TSYSResources* resources,
                   QWidget* parent);

 private:
  TSYSResources* resources_;
  QPlainTextEdit* memo_;
  QLabel* result_;
};
