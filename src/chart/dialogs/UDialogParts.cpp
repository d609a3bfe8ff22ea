/*
 * Shared helpers for the indicator dialogs. They convert between stored CR LF text and the LF text
 * editors use, and look up texts through optional resources keyed by the form's object name. They
 * also build the bottom button row and word a formula check's verdict. When resources is null,
 * each resource helper falls back to the default text it is given.
 */
#include "chart/dialogs/UDialogParts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include "Public/USYSResources.h"
#include "formula/UFormulaCheck.h"
#include "ui/UQtTranslate.h"

QString EditorText(std::string_view crlfText) {
  QString text = QString::fromUtf8(crlfText.data(), static_cast<qsizetype>(crlfText.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string CrLfText(const QString& editorText) {
  QString text = editorText;
  // CR LF is first reduced to LF so the next replace cannot turn an existing "\r\n" into "\r\r\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

void TranslateCaptions(TSYSResources* resources, QWidget& form) {
  if (resources) TranslateWidget(*resources, form);
}

QString FormText(TSYSResources* resources, const QWidget& form, const std::string& key,
                 const std::string& defaultText) {
  if (!resources) return QText(defaultText);
  // The lookup's scope is the form's objectName, so a dialog must set its object name before
  // asking for texts.
  return QText(resources->GetText(form.objectName().toStdString(), key, defaultText));
}

QBoxLayout* ButtonRow(QDialogButtonBox& confirm, std::initializer_list<QPushButton*> commands) {
  auto* row = new QHBoxLayout;
  for (QPushButton* command : commands) row->addWidget(command);
  row->addStretch(1);
  row->addWidget(&confirm);
  return row;
}

QPushButton* CommandButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Without autoDefault, Enter in an editor does not press this button.
  button->setAutoDefault(false);
  return button;
}

QString CheckVerdict(TSYSResources* resources, const QWidget& form, const TFormulaCheck& check,
                     const std::string& okText) {
  // Only the success text's default comes from the caller; the failure default is fixed.
  QString verdict = check.Ok ? FormText(resources, form, "CompileOK", okText)
                             : FormText(resources, form, "CompileFailed", "代码错误");
  if (!check.Messages.empty()) verdict += "\n" + QText(check.Messages);
  return verdict;
}
