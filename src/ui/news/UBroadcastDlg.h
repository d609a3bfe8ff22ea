#pragma once
// "系统广播": pages through the dealer's system messages, newest first
// shown; stays on top of the other windows. Messages that arrive open it
// without taking the keyboard from the window the trader works in.
#include <QPointer>

#include "ui/UBaseDlgEx.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMails;

class TfrmBroadcastDlg : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  // `mails`: the list it pages through (none: nothing to show).
  TfrmBroadcastDlg(TAppDM& core, TMails* mails, QWidget* parent = nullptr);

  // LoadMessages, then shows the window without blocking. `activate` (the
  // trader asked for it) gives it the keyboard; otherwise the active window
  // keeps it.
  void ShowMessages(bool activate);
  // Goes to the newest message; without a list both arrows are disabled.
  void LoadMessages();
  // Shows message i when it exists; "<<" while i > 0, ">>" while i < count - 1.
  void ShowMessageAt(int index);
  int Index() const { return index_; }

 protected:
  bool event(QEvent* event) override;

 private:
  TMails* mails_;
  int index_ = -1;
  QLineEdit *subject_, *sender_;
  QPlainTextEdit* content_;
  QPushButton *prior_, *next_;
  // Shown unasked and not painted yet: where an activation goes back to.
  QPointer<QWidget> handBack_;
};
