#pragma once
// "指标用法": the usage notes of a pane's formula (its comment lines), to
// read, clear and save back into the formula file.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class TSYSResources;

class TNotes : public QDialog {
 public:
  // The caption is the formula file's path followed by "指标用法".
  TNotes(const std::vector<std::string>& notes, const std::string& formulaFile,
         TSYSResources* resources, QWidget* parent = nullptr);

  std::vector<std::string> Notes() const;  // the memo's lines
  // "清除" and "保存".
  void Clear();
  bool Save();
  QString StatusText() const;

  // Writes the notes; false, with the error in its second argument, when
  // that failed.
  std::function<bool(const std::vector<std::string>& notes, std::string& result)> OnSave;

 private:
  TSYSResources* resources_;
  QPlainTextEdit* memo_;
  QLabel* status_;
};
