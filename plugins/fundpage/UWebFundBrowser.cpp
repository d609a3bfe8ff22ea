// corvanta-fundpage.so: the fund page's embedded browser, Qt WebEngine
// behind the terminal's TFundBrowserFactory.
#include <QWebEngineView>

#include <unistd.h>

#include "ui/account/UFundBrowser.h"

namespace {

// One object serves as both the web view and the terminal's browser, so View hands back the object
// itself.
class TWebFundBrowser final : public QWebEngineView, public TFundBrowser {
 public:
  TWebFundBrowser(QWidget* parent, std::function<void(bool ok)> onLoaded)
      : QWebEngineView(parent) {
    // The callback runs after each finished page load with its success flag; an empty callback
    // connects nothing.
    if (onLoaded) connect(this, &QWebEngineView::loadFinished, this, std::move(onLoaded));
  }
  QWidget* View() override { return this; }
  void Navigate(const QUrl& address) override { setUrl(address); }
  QUrl Address() const override { return url(); }
  QString Title() const override { return title(); }
};

}  // namespace

class TWebFundBrowserFactory : public QObject, public TFundBrowserFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID CORVANTA_FUND_BROWSER_IID)
  Q_INTERFACES(TFundBrowserFactory)

 public:
  TFundBrowser* Create(QWidget* parent, std::function<void(bool ok)> onLoaded) override {
    // The browser's sandbox refuses to start for the superuser.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return new TWebFundBrowser(parent, std::move(onLoaded));
  }
};

#include "UWebFundBrowser.moc"
