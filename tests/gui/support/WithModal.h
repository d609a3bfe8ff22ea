#pragma once
// Driving a modal dialog from a window test: nothing ever blocks on it.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs `trigger`; when a modal dialog of type D comes up, `inspect` runs on
// it and, unless it closed the dialog itself, the dialog is cancelled. True
// when the dialog came up.
template <class D>
bool WithModal(const std::function<void()>& trigger, const std::function<void(D&)>& inspect) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog || seen) return;
    seen = true;
    poll.stop();
    inspect(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  poll.start();
  trigger();  // returns once the modal dialog has closed
  poll.stop();
  return seen;
}
