// The window tests' world: a dealer and an application folder, and a core
// logged in through it with prices running.
#include <gtest/gtest.h>

#include "Public/UAppFolder.h"
#include "Public/UFiles.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "net/UTickContainer.h"
#include "support/TerminalHome.h"

// The home must point the application path at its folder, copy in the language and chart files,
// and give the profile the dealer's ports. The logged-in core must have ticks running.
TEST(TerminalHome, FolderAndLoggedInCoreWithLivePrices) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  EXPECT_EQ(GetAppPath(), home.Path());
  for (const char* file : {"Distribution.dst", "Simplified.lng", "Traditional.lng", "English.lng",
                           "Chart.ind", "chartind.dat"})
    EXPECT_TRUE(FileExists(home.File(file))) << file;
  EXPECT_EQ(home.Profile.TradePort, home.Dealer().Port("trade"));

  std::string error;
  auto dm = home.LoggedInCore(&error);
  ASSERT_TRUE(dm) << error;
  EXPECT_EQ(dm->Customer->CustId, "8001");
  EXPECT_TRUE(dm->Ticks->Active());
  TProductItem* gold = dm->Products->FindItem("XAUUSD");
  ASSERT_NE(gold, nullptr);
  // The bid is copied first; the wait passes once a later tick changes it.
  const double bid = gold->Bid;
  EXPECT_TRUE(WaitUntil([&] { return gold->Bid != bid; })) << "prices keep moving";
}
