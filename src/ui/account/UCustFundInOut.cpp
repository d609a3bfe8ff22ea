#include "ui/account/UCustFundInOut.h"

#include <QDialog>

#include "Public/UUserInteraction.h"

#ifdef CORVANTA_HAVE_WEBENGINE
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

#include "ui/UBaseDlgEx.h"
#endif

QRect SendDataGeometry(const QRect& screen) {
  QRect r(0, 0, 990, 650);
  r.moveCenter(screen.center());
  return r;
}

#ifdef CORVANTA_HAVE_WEBENGINE

namespace {

class TfrmCustFundInOut : public TfrmBaseDlgEx {
 public:
  TfrmCustFundInOut(TAppDM& core, QWidget* parent, std::function<void(bool)> onLoaded)
      : TfrmBaseDlgEx(core, parent) {
    // The browser's sandbox refuses to start for the superuser.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setObjectName("TfrmCustFundInOut");
    setWindowTitle(QStringLiteral("资金管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    browser_ = new QWebEngineView(this);
    browser_->setObjectName("webBrowser");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(800, 560);
    connect(browser_, &QWebEngineView::loadFinished, this, [this, onLoaded](bool ok) {
      if (browser_->url().toString().contains(QLatin1String("SendData.asp"))) {
        const QScreen* s = screen();
        setGeometry(SendDataGeometry(s ? s->availableGeometry() : QRect(0, 0, 990, 650)));
      }
      if (onLoaded) onLoaded(ok);
    });
    FormCreated();
  }

  void Navigate(const std::string& address) {
    browser_->setUrl(QUrl::fromUserInput(QString::fromStdString(address)));
  }
  QString Title() const { return browser_->title(); }

 private:
  QWebEngineView* browser_;
};

}  // namespace

void OpenFundPage(TAppDM& core, const std::string& address, QWidget* parent) {
  if (address.empty()) return;
  TfrmCustFundInOut window(core, parent, {});
  window.Navigate(address);
  window.exec();
}

QDialog* ShowFundPage(TAppDM& core, const std::string& address, QWidget* parent,
                      std::function<void(bool ok)> onLoaded) {
  auto* window = new TfrmCustFundInOut(core, parent, std::move(onLoaded));
  window->Navigate(address);
  window->show();
  return window;
}

QString FundPageTitle(const QDialog& window) {
  auto* fund = dynamic_cast<const TfrmCustFundInOut*>(&window);
  return fund ? fund->Title() : QString();
}

#else

void OpenFundPage(TAppDM&, const std::string& address, QWidget*) {
  if (!address.empty()) OpenUrl(address);
}

QDialog* ShowFundPage(TAppDM& core, const std::string& address, QWidget* parent,
                      std::function<void(bool ok)>) {
  OpenFundPage(core, address, parent);
  return nullptr;
}

QString FundPageTitle(const QDialog&) { return {}; }

#endif
