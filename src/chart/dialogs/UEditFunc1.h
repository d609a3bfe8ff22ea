#pragma once
// "公式编辑器": a pane's formula source with the language's names and their
// help beside it, boxes mirroring the name, title and price-bar header
// lines, an upper-case command, the compile check and the caret position.
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStatusBar;
class TFunclist;
class TSYSResources;

class TEditFunc1 : public QDialog {
 public:
  // `functions` gives the list its names; `formulaFile` goes into the caption.
  TEditFunc1(const std::string& source, const TFunclist& functions, const std::string& formulaFile,
             TSYSResources* resources, QWidget* parent = nullptr);

  // The text, lines joined with CR LF.
  std::string Text() const;
  void SetText(const std::string& text);
  // "大写", "编译" (the verdict into the help memo).
  void UpperCaseText();
  bool Compile();
  // The help of a name into the help memo.
  void ShowHelp(const QString& name);
  QString HelpText() const;
  QString CaretText() const;

  // Asked on "确定" with the text without its empty lines; false, with the
  // error in its second argument, keeps the editor open showing the error.
  std::function<bool(const std::string& text, std::string& error)> OnConfirm;

 protected:
  void accept() override;

 private:
  void ReadHeaderBoxes();
  void WriteHeader(const char* key, const QString& value);
  void ReplaceText(const std::string& text);
  void ShowCaret();

  TSYSResources* resources_;
  const TFunclist& functions_;
  QPlainTextEdit* source_;
  QListWidget* names_;
  QPlainTextEdit* help_;
  QLineEdit* name_;
  QLineEdit* title_;
  QCheckBox* drawK_;
  QStatusBar* status_;
  bool syncing_ = false;
};
