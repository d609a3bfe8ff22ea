#pragma once
// "资金管理" (TfrmCustFundInOut): the dealer's fund page. With the embedded
// browser's plugin installed (UFundBrowser.h) it is shown in a window of its own,
// which takes 990 x 650 pixels, centred on the screen, once a page whose
// address contains "SendData.asp" has loaded; without one the page opens in
// the desktop's browser.
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "ui/account/UFundBrowser.h"

class QDialog;
class QWidget;
class TAppDM;

// Shows the page at `address`: modally in the fund window, or through OpenUrl.
void OpenFundPage(TAppDM& core, const std::string& address, QWidget* parent);

// The fund window shown without blocking (owned by the caller), or null
// when the page went to the desktop's browser (no `browsers`). `onLoaded`
// follows every page load.
QDialog* ShowFundPage(TAppDM& core, const std::string& address, QWidget* parent,
                      std::function<void(bool ok)> onLoaded = {},
                      TFundBrowserFactory* browsers = FundBrowserFactory());
// The title of the page the fund window shows.
QString FundPageTitle(const QDialog& window);

// Where the window goes after a "SendData.asp" page: 990 x 650 centred in `screen`.
QRect SendDataGeometry(const QRect& screen);
