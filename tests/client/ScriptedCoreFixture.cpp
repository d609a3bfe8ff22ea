/*
 * Creates the core in the fixture's temporary folder with its trading service aimed at the
 * scripted server's loopback port; TearDown destroys the core before debug logging goes off.
 */
#include "ScriptedCoreFixture.h"

#include "Public/UClientConfig.h"
#include "Public/ULog.h"

void TScriptedCoreFixture::SetUp() {
  ForgetLoggedKeys();
  SetDebugSwitch(true);
  dm = std::make_unique<TAppDM>(dir.Path());
  t = dm->Trading.get();
  dm->Config->CVT_Host = "127.0.0.1";
  dm->Config->Trade_Port = server.Port();
  t->TimeOut = 400;
}

void TScriptedCoreFixture::TearDown() {
  dm.reset();
  SetDebugSwitch(false);
}

void TScriptedCoreFixture::LogInAndLoad() {
  std::string error;
  int slot = 0, line = 0;
  ASSERT_TRUE(dm->LoginAccount("8001", "8001", error, slot, line, 0)) << error;
  ASSERT_TRUE(dm->LoadInitData(error)) << error;
}
