/*
 * A top-level news window owned by the main window that shows HTML without fetching anything.
 * ShowNews sets the title, loads the HTML, centres the window over the main window or the screen
 * and shows it. Links open externally only when IsOpenableLink accepts them; Escape or a
 * double-click hides the window rather than closing it.
 */
#include "ui/news/UFormNewsDetail.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "Public/UUserInteraction.h"

namespace {
// A text browser that fetches no resource at all: no pictures, no style
// sheets, no local files.
class TOfflineBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // A null result for every resource means no picture or style sheet is ever loaded.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};
}  // namespace

TFormNewsDetail::TFormNewsDetail(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow) {
  setObjectName("TFormNewsDetail");
  setWindowTitle(QStringLiteral("News"));
  viewer_ = new TOfflineBrowser(this);
  viewer_->setObjectName("htmlViewer");
  viewer_->setFrameShape(QFrame::NoFrame);
  // The browser never follows a link itself; the anchorClicked handler alone decides.
  viewer_->setOpenLinks(false);
  viewer_->setOpenExternalLinks(false);
  viewer_->document()->setDocumentMargin(8);
  QFont font = viewer_->font();
  font.setPointSize(10);
  viewer_->setFont(font);
  // Mouse events reach the viewport, not the browser, so the double-click filter sits there.
  viewer_->viewport()->installEventFilter(this);
  connect(viewer_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    if (IsOpenableLink(url)) OpenUrl(url.toString().toStdString());
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(viewer_);
  resize(557, 373);
}

bool TFormNewsDetail::IsOpenableLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

void TFormNewsDetail::ShowNews(const QString& time, const QString& title, const QString& html) {
  setWindowTitle(QStringLiteral("%1  %2").arg(time, title));
  viewer_->setHtml(html);
  const QRect area = mainWindow_ ? mainWindow_->frameGeometry()
                                 : (screen() ? screen()->availableGeometry() : QRect());
  if (area.isValid()) move(area.center() - rect().center());
  show();
  raise();
}

void TFormNewsDetail::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TFormNewsDetail::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewer_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    hide();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
