#pragma once
// The fund page's embedded browser. It is a plugin of its own
// (corvanta-fundpage.so, Qt WebEngine inside) that the terminal loads at run
// time when it is installed, so the terminal itself never needs a browser
// engine; without it the fund page opens in the desktop's browser.
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// One browser view. The object is its view widget: the parent given to
// TFundBrowserFactory::Create owns and deletes it.
class TFundBrowser {
 public:
  virtual ~TFundBrowser() = default;
  virtual QWidget* View() = 0;
  virtual void Navigate(const QUrl& address) = 0;
  virtual QUrl Address() const = 0;
  virtual QString Title() const = 0;
};

// What the plugin provides.
class TFundBrowserFactory {
 public:
  virtual ~TFundBrowserFactory() = default;
  // A view inside `parent`; `onLoaded` follows every page load.
  virtual TFundBrowser* Create(QWidget* parent, std::function<void(bool ok)> onLoaded) = 0;
};

#define CORVANTA_FUND_BROWSER_IID "com.corvanta.FundBrowserFactory/1"
Q_DECLARE_INTERFACE(TFundBrowserFactory, CORVANTA_FUND_BROWSER_IID)

// The plugin's file name, and the folders searched for it, first match wins:
// $CORVANTA_PLUGIN_DIR when set; the package's plugin folder beside the
// executable's (<exe folder>/../lib/<multiarch>/corvanta); the executable's
// own folder (a portable installation, the build tree).
inline constexpr const char* kFundBrowserPluginFile = "corvanta-fundpage.so";
std::vector<std::string> FundBrowserPluginFolders();

// The factory of the plugin in the first of `folders` that holds its file;
// null when none does, or when that file does not load (`error` says why).
TFundBrowserFactory* LoadFundBrowserFactory(const std::vector<std::string>& folders,
                                            std::string* error = nullptr);
// The plugin's factory from FundBrowserPluginFolders, looked up once per
// process; null without it (a plugin that does not load is logged).
TFundBrowserFactory* FundBrowserFactory();
