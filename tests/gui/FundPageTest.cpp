// The fund page: the dealer's "SendData.asp" in the embedded browser (the
// plugin, found in the build through $CORVANTA_PLUGIN_DIR) takes 990 x 650 pixels
// centred on the screen, another page keeps the window's size; without the
// plugin the page goes to the desktop's browser, and a file that is no
// plugin is refused, not run.
#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>

#include "Public/UUserInteraction.h"
#include "client/UAppDM.h"
#include "support/TestSupport.h"
#include "support/TerminalHome.h"
#include "ui/account/UCustFundInOut.h"
#include "ui/account/UFundBrowser.h"

namespace {

// Where the build puts the plugin; the terminal's own lookup is sent there.
std::string PluginBuildDir() { return CORVANTA_PLUGIN_BUILD_DIR; }
void UsePluginFromBuild() { qputenv("CORVANTA_PLUGIN_DIR", CORVANTA_PLUGIN_BUILD_DIR); }

std::vector<std::string>& Opened() {
  static std::vector<std::string> urls;
  return urls;
}

TEST(FundPage, SendDataGeometryIsCentred) {
  const QRect r = SendDataGeometry(QRect(0, 0, 1920, 1080));
  EXPECT_EQ(r.size(), QSize(990, 650));
  EXPECT_EQ(r.center(), QRect(0, 0, 1920, 1080).center());
}

void RecordOpenedUrls() {
  TUserInteraction hooks;
  hooks.OpenUrl = [](const std::string& url) {
    Opened().push_back(url);
    return true;
  };
  SetUserInteraction(hooks);
  Opened().clear();
}

TEST(FundPage, PluginFolders) {
  UsePluginFromBuild();
  TempDir empty, broken;
  WriteAll(broken.File(kFundBrowserPluginFile), "not a shared object");
  std::string error;
  EXPECT_EQ(LoadFundBrowserFactory({empty.Path()}, &error), nullptr);
  EXPECT_EQ(error, "");
  // The first folder holding the file decides, even when it does not load.
  EXPECT_EQ(LoadFundBrowserFactory({empty.Path(), broken.Path(), PluginBuildDir()}, &error), nullptr);
  EXPECT_NE(error.find(broken.File(kFundBrowserPluginFile)), std::string::npos) << error;
#ifdef CORVANTA_FUND_BROWSER_PLUGIN
  error.clear();
  EXPECT_NE(LoadFundBrowserFactory({empty.Path(), PluginBuildDir()}, &error), nullptr) << error;
  EXPECT_NE(FundBrowserFactory(), nullptr);
#endif
}

TEST(FundPage, WithoutThePluginTheDesktopBrowser) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  RecordOpenedUrls();
  TAppDM core(home.Path());
  const std::string page = "http://127.0.0.1:1/pay/SendData.asp?CustId=9001";
  EXPECT_EQ(ShowFundPage(core, page, nullptr, {}, nullptr), nullptr);
  EXPECT_EQ(Opened(), std::vector<std::string>{page});
}

#ifdef CORVANTA_FUND_BROWSER_PLUGIN
TEST(FundPage, DealersPage) {
  UsePluginFromBuild();
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  RecordOpenedUrls();
  TAppDM core(home.Path());
  const std::string base = "http://127.0.0.1:" + std::to_string(home.Dealer().Port("http"));
  const std::string other = base + "/EN/news/content/xml/rss.xml";
  bool loaded = false;
  std::unique_ptr<QDialog> window(
      ShowFundPage(core, other, nullptr, [&](bool ok) { loaded = ok; }));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Opened().empty());
  ASSERT_TRUE(WaitUntil([&] { return loaded; }, 30000));
  EXPECT_EQ(window->size(), QSize(800, 560));  // not the fund page: as it was
  window.reset();

  loaded = false;
  window.reset(ShowFundPage(core, base + "/pay/SendData.asp?CustId=9001", nullptr,
                            [&](bool ok) { loaded = ok; }));
  ASSERT_TRUE(WaitUntil([&] { return loaded; }, 30000));
  EXPECT_EQ(FundPageTitle(*window), "资金管理");
  EXPECT_EQ(window->size(), QSize(990, 650));
  // Centred (the platform may nudge a window larger than its screen a little).
  const QPoint offset = window->geometry().center() - window->screen()->availableGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}
#endif

}  // namespace
