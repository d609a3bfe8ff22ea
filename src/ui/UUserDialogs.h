#pragma once
// The one road to modal questions and file choices. Windows ask through
// these functions; in normal use they show message boxes and file dialogs,
// and a test scripts them instead (TScriptedDialogs), so no test ever waits
// on a modal window.
#include <QColor>
#include <QString>
#include <deque>
#include <string>
#include <vector>

class QWidget;
class TSYSResources;

// Routes ShowInfo/AskYesNo of the foundation to message boxes titled from
// the resource strings ("信息" and "询问" by default).
void InstallMessageBoxes(TSYSResources& resources);

// A file to write or read, chosen by the user; empty when cancelled.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggestedPath,
                        const QString& filter);
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter);
// A line of text typed by the user into `value` (which it starts with);
// false when cancelled.
bool AskText(QWidget* parent, const QString& caption, const QString& prompt, QString& value);
// A colour chosen by the user; invalid when cancelled.
QColor AskColor(QWidget* parent, const QString& caption, const QColor& initial);

// While one exists, questions are answered from its queues (No and an empty
// file name when a queue is empty) and every text shown is recorded.
class TScriptedDialogs {
 public:
  TScriptedDialogs();
  ~TScriptedDialogs();
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  std::deque<bool> Answers;         // next AskYesNo answers
  std::deque<QString> FileNames;    // next file dialog answers
  std::deque<QString> Texts;        // next AskText answers (empty queue: cancelled)
  std::deque<QColor> Colors;        // next AskColor answers (empty queue: cancelled)
  std::vector<std::string> Shown;   // texts of ShowInfo and AskYesNo, in order

  static TScriptedDialogs* Active();
};
