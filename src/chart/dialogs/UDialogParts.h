#pragma once
// Small pieces the indicator windows share: text conversions between the
// definitions' CR LF text and the editors, and the captions of the resource
// strings (named labels and buttons come from the account dialogs' parts).
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>

class QBoxLayout;
class QDialogButtonBox;
class QPushButton;
class QWidget;
class TSYSResources;
struct TFormulaCheck;

inline QString QText(const std::string& text) { return QString::fromStdString(text); }
// Editors hold lines joined with LF; the definitions keep CR LF.
QString EditorText(std::string_view crlfText);
std::string CrLfText(const QString& editorText);

// The form's captions from the resources (nothing without them).
void TranslateCaptions(TSYSResources* resources, QWidget& form);
// A text of the form's scope from the resources, or the default.
QString FormText(TSYSResources* resources, const QWidget& form, const std::string& key,
                 const std::string& defaultText);

// A dialog's bottom row: the commands at the left, confirm and cancel at
// the right.
QBoxLayout* ButtonRow(QDialogButtonBox& confirm, std::initializer_list<QPushButton*> commands);
QPushButton* CommandButton(const QString& caption, const char* name, QWidget* parent);
// The verdict of a formula check: the form's text for success (key
// "CompileOK") or failure ("CompileFailed"), then the engine's messages.
QString CheckVerdict(TSYSResources* resources, const QWidget& form, const TFormulaCheck& check,
                     const std::string& okText);
