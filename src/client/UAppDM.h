#pragma once
// The application core: owns the configuration, the distribution profile,
// the resource strings, every list of the data model, the price store and
// the trading service, wires them together, and runs the log-in and the
// initial load of the account. Usable without any window.
#include <functional>
#include <memory>
#include <string>

#include "Public/UAppFolder.h"

class TSoftDistribution;
class TClientConfig;
class TSecretStore;
class TSYSResources;
enum class TDstLoadResult : uint8_t;
class TCustomerItem;
class TSYSParams;
class TCompanyItem;
class TCompParams;
class TProducts;
class TCustBills;
class TCustBillSumms;
class TCustTradeLogs;
class TCustHistorys;
class TMails;
class TTickContainer;
class TClientTrading;
class TTradingSession;

extern const char* const kDistributionFileName;  // "Distribution.dst"
extern const char* const kUpdaterFileName;       // "cvttum.exe"
extern const char* const kUpdaterNewFileName;    // "cvttum.new"

class TAppDM {
 public:
  static constexpr int kInitSteps = 9;
  static constexpr int kServiceTimeOut = 25000;

  // Runs DataModuleCreate on the folder (the application folder by default)
  // and becomes the global instance.
  explicit TAppDM(std::string appPath = GetAppPath());
  ~TAppDM();  // DataModuleDestroy
  TAppDM(const TAppDM&) = delete;
  TAppDM& operator=(const TAppDM&) = delete;

  const std::string& AppPath() const { return appPath_; }

  // Owned, created in this order.
  std::unique_ptr<TSoftDistribution> Distribution;
  std::unique_ptr<TClientConfig> Config;
  // The desktop's secret store the configuration keeps the proxy password in.
  std::unique_ptr<TSecretStore> Secrets;
  std::unique_ptr<TSYSResources> Resources;
  std::unique_ptr<TCustomerItem> Customer;
  std::unique_ptr<TSYSParams> SysParams;
  std::unique_ptr<TCompanyItem> RootCompany;
  std::unique_ptr<TCompanyItem> Company;
  std::unique_ptr<TCompParams> CompParams;
  std::unique_ptr<TProducts> Products;
  std::unique_ptr<TCustBills> Bills;
  std::unique_ptr<TCustBills> PendBills;
  std::unique_ptr<TCustBillSumms> BillSumms;
  std::unique_ptr<TCustTradeLogs> TradeLogs;
  std::unique_ptr<TCustHistorys> Historys;
  std::unique_ptr<TMails> Mails;
  std::unique_ptr<TTickContainer> Ticks;
  std::unique_ptr<TClientTrading> Trading;
  // The tick pipeline and the announcements every view listens to; made
  // last, freed first.
  std::unique_ptr<TTradingSession> Session;

  // Set by the initial load from the system parameters of those names.
  int PendBillUseMrg = 0;
  bool BatchCloseAll = false;
  // How Distribution.dst loaded (ProfileProblemText says whether the log-in can go on).
  TDstLoadResult DistributionLoad{};
  // Key Debug of section Client of CntConfig.ini.
  bool DebugFlag = false;
  // The line the last automatic line choice found (0 none, 1 or 2); later
  // log-in attempts reuse it without probing.
  int LastLine = 0;

  // The session observes Ticks: every tick runs through Products, Bills,
  // PendBills and BillSumms, in this order, then the account's figures.
  void RegisterTickObservers();
  // True starts the price stream with the configured host, port and proxy.
  void StartTicks(bool value);
  // Asks the server to push the account's data again.
  void RefreshAccount();
  // Hands the configuration's link deadlines (section "Link" of
  // CntConfig.ini) to the channels, the price store and the service.
  void ApplyLinkDeadlines();
  // A product is open for trading: prices are due while the link is up.
  bool AnyProductTradable();

  // ---- Log-in ----
  // `serverIndex` receives the slot (1 to 5) that accepted the log-in; `line`
  // is the user's choice (0 automatic) and receives the line used.
  bool LoginAccount(const std::string& custId, const std::string& password, std::string& errorText,
                    int& serverIndex, int& line, int accountType);
  // Times both hosts on `port`; `line` 1 when A answers faster (or alone), 2 for B.
  bool ChooseLine(const std::string& hostA, const std::string& hostB, int& line, int port);
  bool ProbeHost(const std::string& host, int port);
  // Points the configuration at the servers and connects the trading service.
  void ConnectTo(const std::string& tradeHost, int tradePort, int tickPort,
                 const std::string& dataHost, int dataPort);
  // The nine loads after a log-in, three attempts each, then the account's
  // figures from the loaded prices. `onBegin` gets the number of steps,
  // `onStep` the step about to run (1 to 9).
  bool LoadInitData(std::string& errorText, const std::function<void(int step)>& onStep = {},
                    const std::function<void()>& onDone = {},
                    const std::function<void(int steps)>& onBegin = {});
  // Connects the service to the first slot's best line for registering.
  bool ConnectForRegistration(std::string& errorText);

  // Test seam: the wait of the updater replacement between its steps.
  static void SetUpdaterWaitMs(int milliseconds);

 private:
  void DataModuleCreate();
  void DataModuleDestroy();
  void ApplyUpdaterReplacement();
  void Wire();
  void LoadConfiguration();
  bool TryLogin(std::string& errorText, int& errorCode);
  bool RunInitStep(int step, std::string& errorText);

  std::string appPath_;
};

// The instance alive now, or null.
TAppDM* AppDM();
