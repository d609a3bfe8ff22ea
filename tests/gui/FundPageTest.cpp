// The fund page: the dealer's "SendData.asp" in the embedded browser takes
// 990 x 650 pixels centred on the screen, another page keeps the window's
// size; a build without an embedded browser hands the page to the desktop's.
#include <gtest/gtest.h>

#include <QDialog>
#include <QScreen>

#include "Public/UUserInteraction.h"
#include "client/UAppDM.h"
#include "support/TerminalHome.h"
#include "ui/account/UCustFundInOut.h"

namespace {

std::vector<std::string>& Opened() {
  static std::vector<std::string> urls;
  return urls;
}

TEST(FundPage, SendDataGeometryIsCentred) {
  const QRect r = SendDataGeometry(QRect(0, 0, 1920, 1080));
  EXPECT_EQ(r.size(), QSize(990, 650));
  EXPECT_EQ(r.center(), QRect(0, 0, 1920, 1080).center());
}

TEST(FundPage, DealersPage) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  TUserInteraction hooks;
  hooks.OpenUrl = [](const std::string& url) {
    Opened().push_back(url);
    return true;
  };
  SetUserInteraction(hooks);
  TAppDM core(home.Path());
  const std::string base = "http://127.0.0.1:" + std::to_string(home.Dealer().Port("http"));
  const std::string other = base + "/EN/news/content/xml/rss.xml";
  bool loaded = false;
  std::unique_ptr<QDialog> window(
      ShowFundPage(core, other, nullptr, [&](bool ok) { loaded = ok; }));
  if (!window) {  // no embedded browser in this build
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Opened()[0], other);
    return;
  }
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

}  // namespace
