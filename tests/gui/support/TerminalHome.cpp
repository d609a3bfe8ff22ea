/*
 * Builds a throwaway terminal home for tests: a temporary folder set as CORVANTA_HOME, a dealer
 * process, copied language and chart files, and the demo distribution profile rewritten to the
 * dealer's ports and saved there. Each setup step returns early on failure, and ready_ is assigned
 * only by the final profile write. LoggedInCore builds on LoadedCore, which logs in and loads the
 * initial data; it then starts ticks and waits until every product has a price. The destructor
 * stops the dealer before restoring the environment variable.
 */
#include "support/TerminalHome.h"

#include <cstdlib>
#include <filesystem>

#include "Public/UFiles.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "net/UTickContainer.h"

namespace fs = std::filesystem;

namespace {
const char* const kDeadHost = "127.0.0.2";  // the alternate line: nothing listens there

// Copies the file under its own name into folder, overwriting any existing copy. The error_code
// overload turns failure into a false return instead of an exception.
bool CopyInto(const std::string& from, const std::string& folder) {
  std::error_code ec;
  fs::copy_file(from, fs::path(folder) / fs::path(from).filename(),
                fs::copy_options::overwrite_existing, ec);
  return !ec;
}
}  // namespace

TTerminalHome::TTerminalHome(std::vector<std::string> dealerArgs) {
  // The previous value is kept so the destructor can put it back, or remove the variable if there
  // was none.
  if (const char* home = std::getenv("CORVANTA_HOME")) {
    hadHome_ = true;
    oldHome_ = home;
  }
  setenv("CORVANTA_HOME", dir_.Path().c_str(), 1);
  dealer_ = std::make_unique<TDealerProcess>(dir_.File("dealer"));
  if (!dealer_->Start(dealerArgs)) return;

  const std::string dist = CORVANTA_DIST_DIR;
  const std::string source = std::string(CORVANTA_SOURCE_DIR) + "/dist";
  for (const char* language : {"Simplified.lng", "Traditional.lng", "English.lng"})
    if (!CopyInto(dist + "/" + language, dir_.Path())) return;
  for (const char* file : {"Chart.ind", "chartind.dat", "pictures/login.png"})
    if (!CopyInto(source + "/" + file, dir_.Path())) return;

  // The demo profile with every site on the dealer's ports.
  if (Profile.LoadFromFile(dist + "/" + kDistributionFileName) != TDstLoadResult::Complete) return;
  const int trade = dealer_->Port("trade"), tick = dealer_->Port("tick");
  // Every trade and tick site points to the one dealer and the backup hosts to kDeadHost, so
  // whichever line the client tries, only the dealer can answer.
  Profile.TradePort = Profile.TradePort2 = Profile.TradePort3 = Profile.TradePort4 =
      Profile.TradePort5 = trade;
  Profile.TickPort = Profile.TickPort2 = Profile.TickPort3 = Profile.TickPort4 = Profile.TickPort5 =
      tick;
  Profile.TradeHostB = Profile.TradeHost2B = Profile.TradeHost3B = kDeadHost;
  Profile.DataHost2 = kDeadHost;
  Profile.DataPort = dealer_->Port("history");
  ready_ = WriteProfile();
}

TTerminalHome::~TTerminalHome() {
  dealer_.reset();
  if (hadHome_)
    setenv("CORVANTA_HOME", oldHome_.c_str(), 1);
  else
    unsetenv("CORVANTA_HOME");
}

bool TTerminalHome::WriteProfile() {
  std::string bytes;
  // && skips the write when serialising fails; the bytes go to the distribution file inside the
  // home folder.
  return Profile.SaveToBytes(bytes) && WriteFileAtomic(File(kDistributionFileName), bytes);
}

std::unique_ptr<TAppDM> TTerminalHome::CreateCore() {
  return std::make_unique<TAppDM>(Path());
}

std::unique_ptr<TAppDM> TTerminalHome::LoadedCore(std::string* error, const std::string& user,
                                                  const std::string& password, int accountType) {
  std::string text;
  auto dm = CreateCore();
  // server and line are outputs of the log-in and are not used here.
  int server = 0, line = 0;
  if (!dm->LoginAccount(user, password, text, server, line, accountType)) {
    if (error) *error = "log-in: " + text;
    return nullptr;
  }
  if (!dm->LoadInitData(text)) {
    if (error) *error = "initial load: " + text;
    return nullptr;
  }
  return dm;
}

std::unique_ptr<TAppDM> TTerminalHome::LoggedInCore(std::string* error, const std::string& user,
                                                    const std::string& password, int accountType) {
  // error may be null, so each failure writes to it only when one was given.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::unique_ptr<TAppDM>();
  };
  auto dm = LoadedCore(error, user, password, accountType);
  if (!dm) return dm;
  dm->RegisterTickObservers();
  dm->StartTicks(true);
  if (!dm->Trading->ClientReady()) return fail("client ready refused");
  // priced is false when there are no products or when any product's Bid is zero or below. The
  // wait therefore ends only once every product has received a price.
  auto priced = [&] {
    for (int i = 0; i < dm->Products->Count(); ++i)
      if (dm->Products->Items(i)->Bid <= 0) return false;
    return dm->Products->Count() > 0;
  };
  if (!WaitUntil(priced, 15000)) return fail("no prices for every product");
  return dm;
}
