/*
 * Hosts the fund page in a dialog built around a browser view from the plugin's factory. When
 * there is no factory, the address goes to the desktop's browser instead. OpenFundPage runs the
 * dialog modally on the stack with no load callback. ShowFundPage creates it on the heap and shows
 * it without blocking. On each page load the window is resized if the address names SendData.asp,
 * and then the caller's callback runs.
 */
#include "ui/account/UCustFundInOut.h"

#include <QScreen>
#include <QVBoxLayout>

#include "Public/UUserInteraction.h"
#include "ui/UBaseDlgEx.h"

QRect SendDataGeometry(const QRect& screen) {
  // On a 1920 x 1080 screen the centred 990 x 650 rectangle's top-left lands near (465, 215).
  QRect r(0, 0, 990, 650);
  r.moveCenter(screen.center());
  return r;
}

namespace {

class TfrmCustFundInOut : public TfrmBaseDlgEx {
 public:
  TfrmCustFundInOut(TAppDM& core, QWidget* parent, TFundBrowserFactory& browsers,
                    std::function<void(bool)> onLoaded)
      : TfrmBaseDlgEx(core, parent) {
    setObjectName("TfrmCustFundInOut");
    setWindowTitle(QStringLiteral("资金管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Runs on every page load, so a later navigation to a SendData.asp page resizes the window as
    // well.
    browser_ = browsers.Create(this, [this, onLoaded](bool ok) {
      if (browser_->Address().toString().contains(QLatin1String("SendData.asp"))) {
        const QScreen* s = screen();
        // With no screen available, the fallback rectangle puts the window at the top-left corner,
        // at (0, 0).
        setGeometry(SendDataGeometry(s ? s->availableGeometry() : QRect(0, 0, 990, 650)));
      }
      if (onLoaded) onLoaded(ok);
    });
    browser_->View()->setObjectName("webBrowser");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_->View());
    // The starting size, kept until a SendData.asp page loads.
    resize(800, 560);
    FormCreated();
  }

  void Navigate(const std::string& address) {
    browser_->Navigate(QUrl::fromUserInput(QString::fromStdString(address)));
  }
  QString Title() const { return browser_->Title(); }

 private:
  TFundBrowser* browser_;  // a child widget
};

}  // namespace

void OpenFundPage(TAppDM& core, const std::string& address, QWidget* parent) {
  // An empty address opens nothing, not even the desktop's browser.
  if (address.empty()) return;
  TFundBrowserFactory* browsers = FundBrowserFactory();
  if (!browsers) {
    OpenUrl(address);
    return;
  }
  // A stack object: exec blocks, and on return the window and its child browser view are
  // destroyed.
  TfrmCustFundInOut window(core, parent, *browsers, {});
  window.Navigate(address);
  window.exec();
}

QDialog* ShowFundPage(TAppDM& core, const std::string& address, QWidget* parent,
                      std::function<void(bool ok)> onLoaded, TFundBrowserFactory* browsers) {
  if (!browsers) {
    if (!address.empty()) OpenUrl(address);
    return nullptr;
  }
  auto* window = new TfrmCustFundInOut(core, parent, *browsers, std::move(onLoaded));
  window->Navigate(address);
  window->show();
  return window;
}

QString FundPageTitle(const QDialog& window) {
  // Any other kind of dialog gives an empty title.
  auto* fund = dynamic_cast<const TfrmCustFundInOut*>(&window);
  return fund ? fund->Title() : QString();
}
