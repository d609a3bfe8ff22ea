#pragma once
// An application core in an empty folder with its trading service pointed at
// a scripted server on loopback: the fixture the service, report and hostile
// server tests build on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptedServer.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "support/TestSupport.h"

// The texts the service hands the user for a lost link, an unexpected reply
// and a record that does not load.
inline const std::string kNetworkText = "网络连接无效或操作超时网络连接无效或操作超时";
inline const std::string kUnexpectedText = "未知的错误.";
inline const std::string kSerializeText = "对象序列化错误";

struct TScriptedCoreFixture : testing::Test {
  TempDir dir;
  TLogCapture log;
  TScriptedServer server;
  std::unique_ptr<TAppDM> dm;
  TClientTrading* t = nullptr;

  // Debug logging on, once-a-minute lines forgotten, the core created with a
  // short time-out.
  void SetUp() override;
  void TearDown() override;
  // Logs the scripted account "8001" in and runs the initial load; call it
  // under ASSERT_NO_FATAL_FAILURE.
  void LogInAndLoad();
};
