// The application core: creation from the application folder, the updater
// replacement, the log-in paths over server slots and lines, and the
// nine-step initial load, against scripted servers on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/UHashing.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "ScriptedServer.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "protocol/UEnvelope.h"
#include "support/TestSupport.h"

namespace {

// Nothing listens on this loopback address: the alternate line is dead.
const char* const kDeadHost = "127.0.0.2";

// Serialises the profile and writes it to the application folder under kDistributionFileName.
// Because the assertion sits in a void helper, a failed save returns from this helper only, not
// from the calling test.
void WriteProfile(const std::string& folder, const TSoftDistribution& profile) {
  std::string bytes, error;
  ASSERT_TRUE(profile.SaveToBytes(bytes, &error)) << error;
  WriteAll(folder + "/" + kDistributionFileName, bytes);
}

// Each test gets its own temporary folder, a captured log and a default profile. The test edits
// the profile before Create, which builds the core that the test then owns.
struct TAppFixture : testing::Test {
  TempDir dir;
  TLogCapture log;
  TSoftDistribution profile;
  std::unique_ptr<TAppDM> dm;

  // The updater wait is set to zero before any core is built, so every core this fixture creates
  // sees it.
  void SetUp() override { TAppDM::SetUpdaterWaitMs(0); }
  // The core is destroyed while the test's debug switch still holds its value. The switch is
  // global, so it is cleared afterwards to keep it from leaking into the next test.
  void TearDown() override {
    dm.reset();
    SetDebugSwitch(false);
  }
  // The profile is rewritten on every call, so edits to `profile` between two Create calls reach
  // the next core. A 300 ms trade timeout keeps waits on silent servers short.
  void Create() {
    WriteProfile(dir.Path(), profile);
    dm = std::make_unique<TAppDM>(dir.Path());
    dm->Trading->TimeOut = 300;
  }
  static void AcceptLogin(TScriptedServer& server, int refusal = 0) {
    if (refusal)
      server.Answer(trade_code::kLogin, trade_code::kRefused, ErrorCodeBytes(refusal));
    else
      server.Answer(trade_code::kLogin, trade_code::kLoginOk);
  }
};

TEST_F(TAppFixture, CreationTakesServersFromTheProfileUnlessDebugging) {
  profile.TradeHost = "trade.example";
  profile.TradePort = 5791;
  profile.TickPort = 5792;
  profile.DataHost = "data.example";
  profile.DataPort = 5793;
  // The config file asks for other.example and port 1, but the first core takes its servers from
  // the profile.
  WriteAll(dir.File(kCntConfigFileName),
           "[SvrConfig]\nCVT_Host=other.example\nTrade_Port=1\n[Client]\nDebug=1\n");
  Create();
  EXPECT_EQ(dm->Config->CVT_Host, "trade.example");
  EXPECT_EQ(dm->Config->Trade_Port, 5791);
  EXPECT_EQ(dm->Config->Tick_Port, 5792);
  EXPECT_EQ(dm->Config->TickCenter_Host, "data.example");
  EXPECT_EQ(dm->Config->TickCenter_Port, 5793);
  // DebugFlag follows the config's Debug=1 even though the global debug switch is still off.
  EXPECT_TRUE(dm->DebugFlag);
  EXPECT_EQ(AppDM(), dm.get());
  EXPECT_EQ(dm->Trading->Customer, dm->Customer.get());
  EXPECT_EQ(dm->Customer->Positions, dm->Bills.get());

  // The debug flag saves the resource strings on the way out.
  const std::string languageFile = dm->Resources->FileName;
  // Adds a key that does not exist yet, so the save on destruction has something new to write.
  dm->Resources->SetText("", "NewKey", "新的", true);
  dm.reset();
  EXPECT_EQ(AppDM(), nullptr);
  EXPECT_TRUE(FileExists(languageFile));

  // With the global switch on, the config file's [SvrConfig] values win over the profile:
  // other.example and port 1.
  SetDebugSwitch(true);
  Create();
  EXPECT_EQ(dm->Config->CVT_Host, "other.example");
  EXPECT_EQ(dm->Config->Trade_Port, 1);
}

TEST_F(TAppFixture, PendingUpdaterReplacesTheOldOne) {
  WriteAll(dir.File(kUpdaterNewFileName), "new updater");
  Create();
  EXPECT_EQ(ReadAll(dir.File(kUpdaterFileName)), "new updater");
  EXPECT_TRUE(FileExists(dir.File(kUpdaterNewFileName)));  // kept: copied at every start
  dm.reset();
  WriteAll(dir.File(kUpdaterNewFileName), "newer updater");
  Create();
  EXPECT_EQ(ReadAll(dir.File(kUpdaterFileName)), "newer updater");
}

TEST_F(TAppFixture, PracticeLogsInOnTheFirstSlotAndReusesTheChosenLine) {
  TScriptedServer slot1;
  AcceptLogin(slot1, result_code::kWrongPassword);
  profile.TradeHost = "127.0.0.1";
  profile.TradeHostB = kDeadHost;
  profile.TradePort = slot1.Port();
  profile.TickPort = 4792;
  profile.DataHost = "127.0.0.1";
  profile.DataHost2 = kDeadHost;
  profile.DataPort = 4793;
  Create();

  std::string error;
  int server = 0, line = 0;
  EXPECT_FALSE(dm->LoginAccount("8001", "wrong", error, server, line, 0));
  EXPECT_EQ(error, "密码错误,登录失败");  // the resource text of 20005
  EXPECT_EQ(dm->LastLine, 1);             // only line 1 answered the probe
  const int probes = slot1.Count(kPingCode);
  EXPECT_GE(probes, 1);

  AcceptLogin(slot1);
  line = 0;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;
  EXPECT_EQ(slot1.Count(kPingCode), probes);  // the second attempt did not probe
  EXPECT_EQ(server, 1);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(dm->Customer->bOnline, 1);
  // The customer record keeps the hash, not the plain password.
  EXPECT_EQ(dm->Customer->password, HashPassword("8001"));
  EXPECT_EQ(dm->Config->CVT_Host, "127.0.0.1");
  EXPECT_EQ(dm->Config->TickCenter_Host, "127.0.0.1");
  EXPECT_EQ(dm->Config->Tick_Port, 4792);

  // A chosen line that does not answer falls back to the remembered one.
  line = 2;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;
  EXPECT_EQ(line, 1);
}

TEST_F(TAppFixture, EqualHostsOfASlotAreNeverProbed) {
  TScriptedServer slot1;
  AcceptLogin(slot1);
  profile.TradeHost = profile.TradeHostB = "127.0.0.1";
  profile.TradePort = slot1.Port();
  Create();
  std::string error;
  int server = 0, line = 0;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;
  EXPECT_EQ(line, 1);
  // Both hosts of slot 1 are the same, so there is nothing to choose and no ping is sent.
  EXPECT_EQ(slot1.Count(kPingCode), 0);
}

TEST_F(TAppFixture, LiveWalksTheSlotsOnlyForUnknownAccountsAndSilence) {
  TScriptedServer slot2, slot3, slot4;
  AcceptLogin(slot2, result_code::kNoAccount);
  slot3.Ignore(trade_code::kLogin, 3);  // no reply: 10002
  AcceptLogin(slot4);
  profile.TradeHost = profile.TradeHostB = "127.0.0.1";
  profile.TradeHost2 = profile.TradeHost2B = "127.0.0.1";
  profile.TradeHost3 = profile.TradeHost3B = "127.0.0.1";
  profile.TradeHost4 = profile.TradeHost4B = "127.0.0.1";
  profile.TradePort2 = slot2.Port();
  profile.TradePort3 = slot3.Port();
  profile.TradePort4 = slot4.Port();
  Create();

  std::string error;
  int server = 0, line = 0;
  // The live path (last argument 1) walks the slots. Slot 2 answers "no account", slot 3 stays
  // silent three times, and slot 4 accepts, so server ends as 4.
  ASSERT_TRUE(dm->LoginAccount("9001", "9001", error, server, line, 1)) << error;
  EXPECT_EQ(server, 4);
  EXPECT_EQ(line, 1);
  // A refusal is asked once; silence is retried up to three times before the next slot is tried.
  EXPECT_EQ(slot2.Count(trade_code::kLogin), 1);
  EXPECT_EQ(slot3.Count(trade_code::kLogin), 3);
  EXPECT_EQ(dm->Config->Trade_Port, slot4.Port());

  // A wrong password is final: the next slot is not asked.
  AcceptLogin(slot2, result_code::kWrongPassword);
  line = 0;
  // Slot 2 now refuses the password, and the unchanged counts on slots 3 and 4 show the walk stops
  // there.
  EXPECT_FALSE(dm->LoginAccount("9001", "bad", error, server, line, 1));
  EXPECT_EQ(slot3.Count(trade_code::kLogin), 3);
  EXPECT_EQ(slot4.Count(trade_code::kLogin), 1);
}

TEST_F(TAppFixture, RegistrationConnectsToTheFirstSlotsAnsweringLine) {
  TScriptedServer slot1;
  profile.TradeHost = kDeadHost;
  profile.TradeHostB = "127.0.0.1";
  profile.TradePort = slot1.Port();
  profile.TickPort = 4792;
  profile.DataHost2 = "data-b.example";
  profile.DataPort = 4793;
  Create();
  std::string error;
  ASSERT_TRUE(dm->ConnectForRegistration(error)) << error;
  EXPECT_TRUE(dm->Trading->Connected());
  EXPECT_EQ(dm->Config->CVT_Host, "127.0.0.1");  // line 2
  EXPECT_EQ(dm->Config->Tick_Port, 4792);
  EXPECT_EQ(dm->Config->TickCenter_Host, "data-b.example");

  dm.reset();
  // With nothing listening on the slot's port, neither line connects, and the error holds the
  // network message twice in a row.
  profile.TradePort = FreePort();
  Create();
  EXPECT_FALSE(dm->ConnectForRegistration(error));
  EXPECT_EQ(error, "网络连接无效或操作超时网络连接无效或操作超时");
}

TEST_F(TAppFixture, NoAnsweringLineFailsWithTheNetworkText) {
  const int dead = FreePort();
  profile.TradeHost = "127.0.0.1";
  profile.TradeHostB = kDeadHost;
  profile.TradePort = dead;
  for (std::string* host :
       {&profile.TradeHost2, &profile.TradeHost3, &profile.TradeHost4, &profile.TradeHost5})
    *host = "127.0.0.1";
  profile.TradeHost2B = profile.TradeHost3B = profile.TradeHost4B = profile.TradeHost5B = kDeadHost;
  profile.TradePort2 = profile.TradePort3 = profile.TradePort4 = profile.TradePort5 = dead;
  Create();
  std::string error;
  int server = 0, line = 0;
  EXPECT_FALSE(dm->LoginAccount("8001", "8001", error, server, line, 0));
  EXPECT_EQ(error, "网络连接无效或操作超时网络连接无效或操作超时");
}

TEST_F(TAppFixture, InitialLoadRunsNineStepsAndDropsUntradableProducts) {
  TScriptedServer dealer;
  ScriptDemoAccount(dealer);
  AcceptLogin(dealer);
  SetDebugSwitch(true);
  WriteAll(dir.File(kCntConfigFileName),
           "[SvrConfig]\nCVT_Host=127.0.0.1\nTrade_Port=" + std::to_string(dealer.Port()) + "\n");
  Create();
  std::string error;
  int server = 0, line = 0;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, server, line, 0)) << error;

  std::vector<int> steps;
  int begun = 0, done = 0;
  // The callbacks receive each step number, one completion, and the step total announced at the
  // start.
  ASSERT_TRUE(dm->LoadInitData(
      error, [&](int step) { steps.push_back(step); }, [&] { ++done; }, [&](int n) { begun = n; }))
      << error;
  EXPECT_EQ(begun, 9);
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(dm->PendBillUseMrg, 1);
  EXPECT_TRUE(dm->BatchCloseAll);
  EXPECT_TRUE(dm->Customer->UsePendingMargin);
  EXPECT_EQ(dm->RootCompany->CName, "Corvanta Dealing Ltd");
  EXPECT_EQ(dm->Company->CName, "Branch One");
  ASSERT_EQ(dm->Products->Count(), 2);
  // The product NOTRD is absent after the load, so the list keeps only the remaining two.
  EXPECT_EQ(dm->Products->FindItem("NOTRD"), nullptr);
  EXPECT_EQ(dm->Bills->Count(), 1);
  EXPECT_EQ(dm->PendBills->Items(0)->BillId, "P100");
  EXPECT_EQ(dm->BillSumms->Count(), 1);
  EXPECT_EQ(log.Count("0000000   "), 1);

  // A step that keeps failing stops the load after three attempts.
  dealer.Answer(trade_code::kProducts, 2013);
  error.clear();
  steps.clear();
  // Only the step callback is passed, so the other callbacks can be left out.
  EXPECT_FALSE(dm->LoadInitData(error, [&](int step) { steps.push_back(step); }));
  EXPECT_EQ(steps.back(), 5);
  // Four product requests in all: one from the first load plus three attempts in this one.
  EXPECT_EQ(dealer.Count(trade_code::kProducts), 4);
  EXPECT_EQ(error, "未知的错误.");
}

}  // namespace
