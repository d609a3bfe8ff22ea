/*
 * Sends the program's modal questions either to real Qt dialogs or to the queues of the
 * TScriptedDialogs held in a file-level pointer. Constructing one makes it the active one, and its
 * destructor clears the pointer only if it is still active, so the most recently created instance
 * answers. InstallMessageBoxes hands the foundation's ShowInfo and AskYesNo hooks to these paths.
 * The hooks capture the resources by reference, so those resources must outlive them.
 */
#include "ui/UUserDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"

namespace {
TScriptedDialogs* scripted = nullptr;

QWidget* OwnerWidget(void* owner) { return static_cast<QWidget*>(owner); }
}  // namespace

TScriptedDialogs::TScriptedDialogs() { scripted = this; }
TScriptedDialogs::~TScriptedDialogs() {
  if (scripted == this) scripted = nullptr;
}
TScriptedDialogs* TScriptedDialogs::Active() { return scripted; }

void InstallMessageBoxes(TSYSResources& resources) {
  TUserInteraction hooks;
  hooks.ShowInfo = [&resources](void* owner, const std::string& text) {
    // Every info text is logged first, whether it is then recorded or shown.
    Log("信息: " + text);
    if (scripted) {
      scripted->Shown.push_back(text);
      return;
    }
    QMessageBox::information(OwnerWidget(owner),
                             QString::fromStdString(resources.GetText("", "Information", "信息")),
                             QString::fromStdString(text));
  };
  hooks.AskYesNo = [&resources](void* owner, const std::string& text) {
    if (scripted) {
      scripted->Shown.push_back(text);
      // An empty Answers queue answers false, the same as No, which is also the real box's default
      // button.
      if (scripted->Answers.empty()) return false;
      const bool answer = scripted->Answers.front();
      scripted->Answers.pop_front();
      return answer;
    }
    return QMessageBox::question(OwnerWidget(owner),
                                 QString::fromStdString(resources.GetText("", "Question", "询问")),
                                 QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  SetUserInteraction(std::move(hooks));
}

namespace {
// Called only while a scripted instance exists. An empty queue yields an empty name, which callers
// read as cancelled. File-dialog captions are not recorded in Shown.
QString NextScriptedFileName() {
  if (scripted->FileNames.empty()) return {};
  QString name = scripted->FileNames.front();
  scripted->FileNames.pop_front();
  return name;
}
}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter) {
  if (scripted) return NextScriptedFileName();
  return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) {
  if (scripted) return NextScriptedFileName();
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
  if (scripted) {
    // The prompt is recorded. The next queued text replaces value; an empty queue leaves value
    // untouched and reports a cancel.
    scripted->Shown.push_back(prompt.toStdString());
    if (scripted->Texts.empty()) return false;
    value = scripted->Texts.front();
    scripted->Texts.pop_front();
    return true;
  }
  bool ok = false;
  const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
  // value changes only on OK, so a cancelled dialog leaves the caller's starting text in place.
  if (ok) value = text;
  return ok;
}

QColor AskColor(QWidget* parent, const QString& caption, const QColor& initial) {
  if (scripted) {
    // An empty queue returns an invalid colour, which callers read as cancelled.
    if (scripted->Colors.empty()) return {};
    const QColor colour = scripted->Colors.front();
    scripted->Colors.pop_front();
    return colour;
  }
  return QColorDialog::getColor(initial, parent, caption);
}
