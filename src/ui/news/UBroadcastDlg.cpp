/*
 * Builds a read-only viewer for the mail list, places it by its owner and shows it with or without
 * the keyboard. ShowMessages loads the newest message, places the window if it is hidden, and
 * either activates it or shows it while remembering the active window in handBack_. event() sends
 * activations back there until the first paint or hide. ShowMessageAt reads one mail under the
 * list's mutex and sets the arrows from index_. PlaceBesideOwner is pure geometry over the screen,
 * owner and chart rectangles.
 */
#include "ui/news/UBroadcastDlg.h"

#include <QApplication>
#include <QScreen>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <mutex>

#include "model/UMails.h"
#include "ui/UQtTranslate.h"
#include "ui/account/UAccountDialogs.h"

namespace {
// With auto-default off, a focused button never becomes the dialog's default button.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}
}  // namespace

QPoint PlaceBesideOwner(const QRect& screen, const QRect& owner, const QSize& size,
                        const QRect& keepClear) {
  constexpr int kGap = 4;
  // The owner's part on the screen, shrunk by kGap on each side; the inside corners are taken from
  // it.
  const QRect inside = owner.intersected(screen).adjusted(kGap, kGap, -kGap, -kGap);
  // Bottom-aligns the beside positions. Example: owner bottom 699 and height 340 give y 360; owner
  // right 999 gives x 1004 on the right side.
  const int low = owner.bottom() - size.height() + 1;
  const QPoint candidates[] = {
      {owner.right() + 1 + kGap, low},
      {owner.left() - kGap - size.width(), low},
      {inside.right() - size.width() + 1, inside.bottom() - size.height() + 1},
      {inside.left(), inside.bottom() - size.height() + 1},
      {inside.left(), inside.top()},
  };
  auto onScreen = [&](QPoint at) {
    // Pulls the window fully onto the screen; std::max pins a window larger than the screen to the
    // screen's top or left edge instead of giving clamp a reversed range.
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
  };
  auto covered = [&](QPoint at) {
    const QRect overlap = QRect(at, size).intersected(keepClear);
    return overlap.isEmpty() ? 0LL : qint64(overlap.width()) * overlap.height();
  };
  // The lower right inside corner is the fallback; because only a strictly smaller overlap
  // replaces it, it also wins ties.
  QPoint best = onScreen(candidates[2]);
  qint64 least = covered(best);
  for (size_t i = 0; i < std::size(candidates); ++i) {
    const QPoint at = candidates[i];
    // Beside the owner only where the screen has the room.
    if (i < 2 && onScreen(at) != at) continue;
    const QPoint placed = onScreen(at);
    const qint64 cover = covered(placed);
    if (cover == 0) return placed;
    if (cover < least) best = placed, least = cover;
  }
  return best;
}

TfrmBroadcastDlg::TfrmBroadcastDlg(TAppDM& core, TMails* mails, QWidget* parent)
    : TfrmBaseDlgEx(core, parent), mails_(mails) {
  setObjectName("TfrmBroadcastDlg");
  setWindowTitle(QStringLiteral("系统广播"));
  // Asks the platform not to activate the window when it is shown; event() handles platforms that
  // do anyway.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setSizeGripEnabled(true);
  subject_ = new QLineEdit(this);
  subject_->setObjectName("edtSubject");
  sender_ = new QLineEdit(this);
  sender_->setObjectName("edtSender");
  for (QLineEdit* e : {subject_, sender_}) e->setReadOnly(true);
  content_ = new QPlainTextEdit(this);
  content_->setObjectName("memContent");
  content_->setReadOnly(true);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  content_->setFont(mono);
  prior_ = Button(QStringLiteral("<<"), "btnPrior", this);
  next_ = Button(QStringLiteral(">>"), "btnNext", this);
  QPushButton* exit = Button(QStringLiteral("退出"), "btnExit", this);
  SetTranslateTag(*prior_, 99);
  SetTranslateTag(*next_, 99);
  connect(prior_, &QPushButton::clicked, this, [this] { ShowMessageAt(index_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowMessageAt(index_ + 1); });
  connect(exit, &QPushButton::clicked, this, &QDialog::close);

  auto* form = new QFormLayout;
  form->addRow(NamedLabel(QStringLiteral("主题"), "lblSubject", this), subject_);
  form->addRow(NamedLabel(QStringLiteral("发送人"), "lblSender", this), sender_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(prior_);
  buttons->addWidget(next_);
  buttons->addStretch();
  buttons->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(content_, 1);
  layout->addLayout(buttons);
  resize(480, 340);
  FormCreated();
}

void TfrmBroadcastDlg::Place() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  const QScreen* screen = owner ? owner->screen() : nullptr;
  if (!owner || !screen) return;
  // Uses frame geometry so the title bar counts. An empty KeepClear rectangle overlaps nothing, so
  // the first fitting candidate wins. Without an owner or screen the window stays where it is.
  move(PlaceBesideOwner(screen->availableGeometry(), owner->frameGeometry(),
                        frameGeometry().size(), KeepClear ? KeepClear() : QRect()));
}

void TfrmBroadcastDlg::ShowMessages(bool activate) {
  LoadMessages();
  // Placed each time it opens: the main window may have moved or grown.
  if (!isVisible()) Place();
  if (activate) {
    // Cleared so event() does not hand the keyboard away from a window the trader opened.
    handBack_ = nullptr;
    show();
    raise();
    activateWindow();
    return;
  }
  // An already visible window is only refreshed, not raised.
  if (isVisible()) return;
  QWidget* active = QApplication::activeWindow();
  // The active window, else the owner's window, gets the keyboard back.
  handBack_ = active ? active : parentWidget() ? parentWidget()->window() : nullptr;
  show();
  // A dialog the trader works in stays on top of it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    modal->raise();
  } else {
    raise();
  }
}

bool TfrmBroadcastDlg::event(QEvent* event) {
  // Some platforms activate every window that is shown, whatever it asks.
  // An activation that comes before the window was first painted is theirs,
  // not the trader's: the keyboard goes back where it was.
  if (event->type() == QEvent::WindowActivate && handBack_ && handBack_->isVisible())
    handBack_->activateWindow();
  // After the first paint or a hide no activation is reverted; QPointer turns handBack_ null if
  // that window is destroyed. Every event still reaches the base.
  if (event->type() == QEvent::Paint || event->type() == QEvent::Hide) handBack_ = nullptr;
  return TfrmBaseDlgEx::event(event);
}

void TfrmBroadcastDlg::LoadMessages() {
  if (!mails_) {
    prior_->setEnabled(false);
    next_->setEnabled(false);
    return;
  }
  std::lock_guard lock(mails_->Mutex());
  // An empty list gives -1, so ShowMessageAt changes no field and disables both arrows.
  index_ = mails_->Count() - 1;
  ShowMessageAt(index_);
}

void TfrmBroadcastDlg::ShowMessageAt(int index) {
  if (!mails_) return;
  std::lock_guard lock(mails_->Mutex());
  const int count = mails_->Count();
  if (index >= 0 && index < count) {
    index_ = index;
    const TMailItem* mail = mails_->Items(index);
    subject_->setText(QString::fromStdString(mail->subject));
    sender_->setText(QString::fromStdString(mail->mailfrom));
    // Line ends of any kind split the content into lines.
    QString text = QString::fromStdString(mail->content);
    // "\r\n" is replaced first so it becomes one line end, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    content_->setPlainText(text);
  }
  // Out-of-range indexes change no field and only refresh the arrows. Example: count 3 and index_
  // 2 enable "<<" and disable ">>".
  prior_->setEnabled(index_ > 0 && index_ < count);
  next_->setEnabled(index_ < count - 1);
}
