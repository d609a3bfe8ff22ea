#pragma once
// The world a window test runs in: a real corvanta-dealer on free ports and
// an application folder for the terminal beside it (CORVANTA_HOME while the
// object lives): the demo profile pointed at the dealer's actual ports, the
// built language files, Chart.ind, chartind.dat and login.png. LoggedInCore gives an
// application core logged in as a practice account, its initial load done
// and the price stream running, ready to hand to a window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Public/USoftDistribution.h"
#include "net/NetPeer.h"  // FreePort, TLogCapture
#include "server/DealerHarness.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

class TAppDM;

class TTerminalHome {
 public:
  // Starts the dealer (ten ticks a second unless `dealerArgs` say otherwise)
  // and lays out the folder. Check Ready() (ASSERT_TRUE) before use.
  explicit TTerminalHome(std::vector<std::string> dealerArgs = {"--tick-rate", "10"});
  ~TTerminalHome();
  TTerminalHome(const TTerminalHome&) = delete;
  TTerminalHome& operator=(const TTerminalHome&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Path() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  TDealerProcess& Dealer() { return *dealer_; }

  // The profile as written; change it and write it again before creating a core.
  TSoftDistribution Profile;
  bool WriteProfile();

  // A core on this folder, not logged in.
  std::unique_ptr<TAppDM> CreateCore();
  // A core logged in (practice unless `accountType` is 1) with the nine
  // loads done: what the log-in window hands to the main window, which
  // starts the prices itself. Null (with the reason in `error`) on failure.
  std::unique_ptr<TAppDM> LoadedCore(std::string* error = nullptr, const std::string& user = "8001",
                                     const std::string& password = "8001", int accountType = 0);
  // LoadedCore, and then the tick observers registered, prices streaming
  // (every product priced) and the server told the client is ready.
  std::unique_ptr<TAppDM> LoggedInCore(std::string* error = nullptr,
                                       const std::string& user = "8001",
                                       const std::string& password = "8001", int accountType = 0);

 private:
  TempDir dir_;
  std::unique_ptr<TDealerProcess> dealer_;
  std::string oldHome_;
  bool hadHome_ = false;
  bool ready_ = false;
};
