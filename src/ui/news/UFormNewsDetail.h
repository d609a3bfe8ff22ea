#pragma once
// "News": one news item's description as HTML. Nothing remote is loaded
// and nothing runs; a link opens in the desktop's browser when it is http or
// https. A double-click in the text closes the window, which is kept for the
// next item.
#include <QWidget>

class QTextBrowser;

class TFormNewsDetail : public QWidget {
  Q_OBJECT
 public:
  explicit TFormNewsDetail(QWidget* mainWindow = nullptr);

  // Caption "<time>  <title>"; shows the window without blocking, centred
  // on the main window.
  void ShowNews(const QString& time, const QString& title, const QString& html);
  QTextBrowser& Viewer() const { return *viewer_; }

  // True for the links a news item may open.
  static bool IsOpenableLink(const QUrl& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // Esc closes

 private:
  QWidget* mainWindow_;
  QTextBrowser* viewer_;
};
