#pragma once
// A window test on a logged-in core: the dealer and application folder of
// TTerminalHome, the practice account 8001 logged in with prices streaming,
// message boxes routed to scripted answers (nothing modal ever blocks).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/UAppDM.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"

class TLoggedInWindowTest : public testing::Test {
 protected:
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  std::unique_ptr<TScriptedDialogs> dialogs;

  // Logs in as `user` (its password is its number), practice unless `type` is 1.
  void Login(const std::string& user = "8001", int type = 0) {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoggedInCore(&error, user, user, type);
    ASSERT_TRUE(dm) << error;
    InstallMessageBoxes(*dm->Resources);
    dialogs = std::make_unique<TScriptedDialogs>();
  }
  void TearDown() override {
    dialogs.reset();
    dm.reset();
  }
};
