#pragma once
// "系统广播": pages through the dealer's system messages, newest first
// shown. It stays above the main window (its owner) but never above a
// dialog: an order dialog opened while it shows comes on top and keeps the
// keyboard. It opens beside the main window, or, with no room there, inside
// it where it leaves the chart clear. Messages that arrive open it without
// taking the keyboard from the window the trader works in.
#include <QPointer>
#include <QRect>
#include <functional>

#include "ui/UBaseDlgEx.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMails;

// Where a window of `size` opens for an owner whose frame is `owner` on a
// screen whose free area is `screen`, keeping `keepClear` (the chart) free:
// right of the owner, else left of it, else inside its lower right, lower
// left or upper left corner, the first of these that fits the screen and
// leaves `keepClear` alone; when none does, the one that covers least of it.
QPoint PlaceBesideOwner(const QRect& screen, const QRect& owner, const QSize& size,
                        const QRect& keepClear);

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
  // The owner's area the viewer should not cover (global coordinates).
  std::function<QRect()> KeepClear;

 protected:
  bool event(QEvent* event) override;

 private:
  void Place();

  TMails* mails_;
  int index_ = -1;
  QLineEdit *subject_, *sender_;
  QPlainTextEdit* content_;
  QPushButton *prior_, *next_;
  // Shown unasked and not painted yet: where an activation goes back to.
  QPointer<QWidget> handBack_;
};
