#pragma once
// The resource strings applied to Qt windows: a window's objectName is the
// form name, and each named label, button, group box, tab page, menu and
// action below it is a component whose caption is looked up by its name.
// The caption a window was designed with is remembered on first
// translation, so switching the language later translates from it again.
#include <string>

class QObject;
class QWidget;
class TSYSResources;

// The tag TranslateForm reads (99 keeps a caption in every language).
void SetTranslateTag(QObject& object, int tag);
int TranslateTag(const QObject& object);

// Translates `form` and everything below it, in the scope `classId` or the
// form's objectName when that is empty.
void TranslateWidget(TSYSResources& resources, QWidget& form, const std::string& classId = "");

// Qt's own texts (standard buttons, the edit fields' context menu, the file
// and colour dialogs) in the language of the resource file named by `word`:
// "Simplified", "Traditional"; Qt's English for any other.
void UseQtTextsOf(const std::string& word);
