/*
 * The application core. It owns every model list, the configuration, the resources, the trading
 * client, the price stream and the session, and publishes itself through a global pointer.
 * Construction loads the distribution, replaces the updater if a new copy is waiting, creates the
 * objects, cross-links them with raw pointers in Wire, creates the session and applies the
 * configuration, in that order because each stage reads the previous one. Log-in probes server
 * lines and server slots before connecting. LoadInitData then fills the lists in numbered steps
 * that depend on earlier steps' results. Teardown resets the session and the price stream before
 * the objects they use.
 */
#include "client/UAppDM.h"

#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Public/UCappedRead.h"
#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/UHashing.h"
#include "Public/ULog.h"
#include "Public/UProcesses.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "client/UDesktopSecrets.h"
#include "net/UIPTrading.h"
#include "net/UTickContainer.h"

const char* const kDistributionFileName = "Distribution.dst";
const char* const kUpdaterFileName = "cvttum.exe";
const char* const kUpdaterNewFileName = "cvttum.new";

namespace {
// Set by each constructor. A destructor clears it only if it still points to that same instance.
TAppDM* gAppDM = nullptr;
// Pause before and after removing the old updater; 0 or less skips both pauses.
int gUpdaterWaitMs = 500;

// Assigned as the TimeOut of every probe channel.
constexpr int kProbeTimeOut = 1000;
// Each init step gets this many tries before LoadInitData gives up.
constexpr int kStepAttempts = 3;
// The number of full rounds over the five server slots when no line is known.
constexpr int kLinePasses = 3;

void Pause(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A host that is empty or only whitespace counts as not set.
bool HostSet(const std::string& host) {
  return !Trim(host).empty();
}
}  // namespace

TAppDM* AppDM() {
  return gAppDM;
}

void TAppDM::SetUpdaterWaitMs(int milliseconds) {
  gUpdaterWaitMs = milliseconds;
}

TAppDM::TAppDM(std::string appPath) : appPath_(std::move(appPath)) {
  DataModuleCreate();
  // gAppDM is set only after DataModuleCreate returns, so during creation AppDM() still returns
  // the previous value, which is null at first.
  gAppDM = this;
}

TAppDM::~TAppDM() {
  if (gAppDM == this) gAppDM = nullptr;
  DataModuleDestroy();
}

// ---- Lifecycle -------------------------------------------------------------

void TAppDM::DataModuleCreate() {
  Distribution = std::make_unique<TSoftDistribution>();
  // The load result is kept in DistributionLoad. The distribution is loaded before
  // LoadConfiguration, which copies its hosts.
  DistributionLoad = Distribution->LoadFromFile(JoinPath({appPath_, kDistributionFileName}));
  // The updater replacement runs before any configuration is loaded.
  ApplyUpdaterReplacement();

  Config = std::make_unique<TClientConfig>();
  Secrets = std::make_unique<TDesktopSecretStore>();
  // The secret store is linked to Config before LoadConfiguration calls Config->Load.
  Config->Secrets = Secrets.get();
  Resources = std::make_unique<TSYSResources>();
  Customer = std::make_unique<TCustomerItem>();
  SysParams = std::make_unique<TSYSParams>();
  RootCompany = std::make_unique<TCompanyItem>();
  Company = std::make_unique<TCompanyItem>();
  CompParams = std::make_unique<TCompParams>();
  Products = std::make_unique<TProducts>();
  Bills = std::make_unique<TCustBills>(false);
  PendBills = std::make_unique<TCustBills>(true);
  BillSumms = std::make_unique<TCustBillSumms>();
  TradeLogs = std::make_unique<TCustTradeLogs>();
  Historys = std::make_unique<TCustHistorys>();
  Mails = std::make_unique<TMails>();
  Ticks = std::make_unique<TTickContainer>();
  Trading = std::make_unique<TClientTrading>();
  // Wire dereferences every object created above, so it must come after them and before the
  // session, which receives the wired core.
  Wire();
  Session = std::make_unique<TTradingSession>(*this);
  // LoadConfiguration comes last because it uses the distribution, the resources, the trading
  // client and the price stream.
  LoadConfiguration();
}

void TAppDM::Wire() {
  // Open and pending bills share the same products and system parameters.
  for (TCustBills* list : {Bills.get(), PendBills.get()}) {
    list->Products = Products.get();
    list->Params = SysParams.get();
  }
  BillSumms->Products = Products.get();
  BillSumms->Positions = Bills.get();
  Customer->Positions = Bills.get();
  Customer->PendingOrders = PendBills.get();

  TClientTrading& t = *Trading;
  t.Config = Config.get();
  t.CompParams = CompParams.get();
  t.Products = Products.get();
  t.Company = Company.get();
  t.Customer = Customer.get();
  t.SysParams = SysParams.get();
  t.Resources = Resources.get();
  t.Ticks = Ticks.get();
  t.Bills = Bills.get();
  t.PendBills = PendBills.get();
  t.BillSumms = BillSumms.get();
  t.Historys = Historys.get();
  t.Mails = Mails.get();
  t.TimeOut = kServiceTimeOut;
  // Silence on the price link counts only while prices are due.
  Ticks->Client().ExpectTraffic = [this] { return Trading->Online() && AnyProductTradable(); };
}

// Copies the configured deadlines onto the trade channel, the price client and the trading client.
// Both links get the same keep-alive interval. LoadConfiguration calls this after loading.
void TAppDM::ApplyLinkDeadlines() {
  const TClientConfig::TLinkDeadlines& link = Config->Link;
  TIPClientTrading& channel = Trading->Channel();
  channel.SetKeepAliveInterval(link.KeepAliveMs);
  channel.SetStallTimeout(link.ReplyDeadlineMs);
  Ticks->Client().SetKeepAliveInterval(link.KeepAliveMs);
  Ticks->Client().SetStallTimeout(link.PriceDeadlineMs);
  Ticks->StaleAfterMs = link.PriceStaleMs;
  Trading->OrderDeadlineMs = link.OrderDeadlineMs;
}

// Returns true on the first product whose open or close flag is 1, and false for an empty list.
// The products mutex is held during the scan.
bool TAppDM::AnyProductTradable() {
  std::lock_guard lock(Products->Mutex());
  for (int i = 0; i < Products->Count(); ++i) {
    const TProductItem& product = *Products->Items(i);
    if (product.bCanOpen == 1 || product.bCanClose == 1) return true;
  }
  return false;
}

void TAppDM::LoadConfiguration() {
  Config->Load(appPath_);
  // Without the debug switch, the distribution's hosts and ports override whatever the
  // configuration file holds.
  if (!DebugSwitch()) {
    Config->CVT_Host = Distribution->TradeHost;
    Config->Trade_Port = Distribution->TradePort;
    Config->Tick_Port = Distribution->TickPort;
    Config->TickCenter_Host = Distribution->DataHost;
    Config->TickCenter_Port = Distribution->DataPort;
  }
  Resources->FileName = LanguageFilePath(appPath_, Config->SYSResourceFile);
  Resources->LoadFromFile();
  // DebugFlag is taken from the configuration only when the config file named by
  // kCntConfigFileName is in the application folder; otherwise it keeps its value.
  if (FileExists(JoinPath({appPath_, kCntConfigFileName}))) DebugFlag = Config->Debug;
  ApplyLinkDeadlines();
}

void TAppDM::ApplyUpdaterReplacement() {
  namespace fs = std::filesystem;
  const std::string fresh = JoinPath({appPath_, kUpdaterNewFileName});
  const std::string current = JoinPath({appPath_, kUpdaterFileName});
  if (!FileExists(fresh)) return;
  if (FileExists(current)) {
    // The running updater is stopped before its file is removed, with a pause on each side.
    KillProcessByName(kUpdaterFileName);
    Pause(gUpdaterWaitMs);
    std::error_code ignored;
    fs::remove(current, ignored);
    Pause(gUpdaterWaitMs);
  }
  // A failed copy is not reported; the next start tries again.
  std::string bytes;
  // A read that is not TCappedRead::Read, or a failed atomic write, stops the replacement without
  // changing permissions.
  if (ReadFileCapped(fresh, file_cap::kProgram, bytes) != TCappedRead::Read ||
      !WriteFileAtomic(current, bytes))
    return;
  std::error_code ignored;
  // The new file takes the permissions of the waiting copy. Errors from both the status lookup and
  // the permission change are ignored.
  fs::permissions(current, fs::status(fresh, ignored).permissions(), ignored);
}

void TAppDM::DataModuleDestroy() {
  // With the debug flag set, the resources are written back to their file before anything is torn
  // down.
  if (DebugFlag && Resources) Resources->SaveToFile();
  Session.reset();  // gives the service's and the channels' events back
  // Ticks is reset before Trading and Products, which its ExpectTraffic callback reads.
  Ticks.reset();  // stops the price stream
  Distribution.reset();
  Trading.reset();
  Config.reset();
  Secrets.reset();
  Customer.reset();
  SysParams.reset();
  RootCompany.reset();
  Company.reset();
  Products.reset();
  CompParams.reset();
  BillSumms.reset();
  Bills.reset();
  PendBills.reset();
  Resources.reset();
  Mails.reset();
  TradeLogs.reset();
  Historys.reset();
}

// ---- Prices and account ----------------------------------------------------

void TAppDM::RegisterTickObservers() {
  Session->ObservePrices();
}

void TAppDM::StartTicks(bool value) {
  // Host, port and firewall are refreshed only on activation; stopping leaves them as they were.
  if (value) {
    Ticks->TickHost = Config->CVT_Host;
    Ticks->TickPort = Config->Tick_Port;
    Ticks->Firewall = ConfiguredFirewall(*Config);
  }
  Ticks->SetActive(value);
}

void TAppDM::RefreshAccount() {
  // Does nothing before a customer id is set.
  if (Customer && !Customer->CustId.empty()) Trading->RequestRefresh(Customer->CustId);
}

// ---- Server lines ----------------------------------------------------------

namespace {
// A short-lived channel for probing servers, through the configured proxy.
void SetUpProbe(TIPClientTrading& probe, const TClientConfig& config) {
  probe.TimeOut = kProbeTimeOut;
  // Probes use compression and the configured proxy, like the trading link.
  probe.Compress = true;
  probe.Firewall = ConfiguredFirewall(config);
}
}  // namespace

bool TAppDM::ProbeHost(const std::string& host, int port) {
  TIPClientTrading probe;
  SetUpProbe(probe, *Config);
  int elapsed = 0;
  // Only reachability matters here; the measured time is discarded.
  return probe.PingServer(host, port, elapsed);
}

bool TAppDM::ChooseLine(const std::string& hostA, const std::string& hostB, int& line, int port) {
  if (hostA == hostB) {
    line = 1;
    return true;
  }
  TIPClientTrading probe;
  SetUpProbe(probe, *Config);
  int timeA = 0, timeB = 0;
  const bool a = probe.PingServer(hostA, port, timeA);
  const bool b = probe.PingServer(hostB, port, timeB);
  if (a && b)
    line = timeA < timeB ? 1 : 2;
  else if (a)
    line = 1;
  else if (b)
    line = 2;
  else
    line = 0;
  return line != 0;
}

void TAppDM::ConnectTo(const std::string& tradeHost, int tradePort, int tickPort,
                       const std::string& dataHost, int dataPort) {
  // The link is dropped, the hosts are changed, then the link is reconnected, so the new
  // connection uses the new hosts.
  Trading->SetConnected(false);
  Config->CVT_Host = tradeHost;
  Config->Trade_Port = tradePort;
  Config->Tick_Port = tickPort;
  Config->TickCenter_Host = dataHost;
  Config->TickCenter_Port = dataPort;
  Trading->SetConnected(true);
}

bool TAppDM::ConnectForRegistration(std::string& errorText) {
  // With the debug switch, the configured hosts are used without probing.
  if (!DebugSwitch()) {
    // Registration always uses slot 1, on whichever of its two hosts answers.
    const TTradeSite site = Distribution->Site(1);
    int line = 0;
    if (!ChooseLine(site.Host, site.HostB, line, site.TradePort)) {
      errorText = Trading->CodeText(result_code::kNetwork, default_text::kNetwork);
      return false;
    }
    Trading->SetConnected(false);
    Config->CVT_Host = site.HostFor(line);
    Config->Trade_Port = site.TradePort;
    Config->Tick_Port = site.TickPort;
    Config->TickCenter_Host = Distribution->DataHostFor(line);
    Config->TickCenter_Port = Distribution->DataPort;
  }
  Trading->SetConnected(true);
  return true;
}

// ---- Log-in ----------------------------------------------------------------

bool TAppDM::TryLogin(std::string& errorText, int& errorCode) {
  errorCode = 0;
  if (Trading->Login(errorCode)) return true;
  errorText = Trading->CodeText(errorCode, default_text::kLogin);
  return false;
}

bool TAppDM::LoginAccount(const std::string& custId, const std::string& password,
                          std::string& errorText, int& serverIndex, int& line, int accountType) {
  // A new session: until its account is loaded, reconnecting only logs in.
  Trading->ResyncOnReconnect = false;
  // Only the hashed password is stored on the customer record.
  Customer->CustId = custId;
  Customer->password = HashPassword(password);
  Customer->itype = accountType;
  int errorCode = 0;

  if (DebugSwitch()) {
    Trading->SetConnected(true);
    if (!TryLogin(errorText, errorCode)) return false;
    Customer->bOnline = 1;
    line = 0;
    serverIndex = 1;
    return true;
  }

  const TSoftDistribution& dist = *Distribution;
  // Account type 0 is the practice account. A live account uses slots 2 to 5 only when TradeHost2
  // is set.
  const bool practice = accountType == 0;
  const bool liveSlots = !practice && HostSet(dist.TradeHost2);

  // The user's line if it answers, else the line chosen before, else probe.
  int l = line;
  // A given line is checked against slot 1 for practice accounts and slot 2 for live accounts with
  // slots. A live account without slots keeps the given line unprobed.
  if (l != 0) {
    if (practice && !ProbeHost(dist.Site(1).HostFor(l), dist.TradePort))
      l = 0;
    else if (liveSlots && !ProbeHost(dist.Site(2).HostFor(l), dist.TradePort2))
      l = 0;
  }
  // A line remembered in LastLine is reused without probing. A freshly chosen line is remembered
  // for the next log-in.
  if (l == 0 && LastLine != 0) {
    l = LastLine;
  } else if (l == 0) {
    bool chosen = false;
    // A live account without slots probes nothing here, so l stays 0 and the slot passes below
    // run.
    if (practice)
      chosen = ChooseLine(dist.TradeHost, dist.TradeHostB, l, dist.TradePort);
    else if (liveSlots)
      chosen = ChooseLine(dist.TradeHost2, dist.TradeHost2B, l, dist.TradePort2);
    if (chosen) LastLine = l;
  }

  // Each pass probes slot 1 even if its host is empty. ChooseLine writes l on every try.
  if (l == 0) {
    // Passes over the slots in order; a pass ends at the first slot that
    // answers or at the first slot that is not set.
    bool answered = false, stopped = false;
    for (int pass = 0; pass < kLinePasses && !answered && !stopped; ++pass) {
      for (int slot = 1; slot <= 5; ++slot) {
        const TTradeSite site = dist.Site(slot);
        if (slot > 1 && !HostSet(site.Host)) {
          stopped = true;
          break;
        }
        if (ChooseLine(site.Host, site.HostB, l, site.TradePort)) {
          answered = true;
          break;
        }
      }
    }
    // The network error is returned only when every pass probed all five slots without an answer.
    if (!answered && !stopped) {
      errorText = Trading->CodeText(result_code::kNetwork, default_text::kNetwork);
      return false;
    }
  }

  // Without live slots, both practice and live accounts connect to slot 1 on the chosen line.
  if (!liveSlots) {
    const TTradeSite site = dist.Site(1);
    ConnectTo(site.HostFor(l), site.TradePort, site.TickPort, dist.DataHostFor(l), dist.DataPort);
    if (!TryLogin(errorText, errorCode)) return false;
    Customer->bOnline = 1;
    line = l;
    serverIndex = 1;
    return true;
  }

  // Slot 2 is always tried. Later slots need a host that is not blank, and slot 5 needs a trimmed
  // host longer than 4 characters. serverIndex reports the slot that accepted the log-in.
  for (int slot = 2; slot <= 5; ++slot) {
    const TTradeSite site = dist.Site(slot);
    if (slot > 2) {
      // Only an unknown account or a silent server sends us to the next slot.
      if (errorCode != result_code::kNoAccount && errorCode != result_code::kNetwork) break;
      const bool set = slot == 5 ? Trim(site.Host).size() > 4 : HostSet(site.Host);
      if (!set) continue;
    }
    ConnectTo(site.HostFor(l), site.TradePort, site.TickPort, dist.DataHostFor(l), dist.DataPort);
    if (TryLogin(errorText, errorCode)) {
      Customer->bOnline = 1;
      line = l;
      serverIndex = slot;
      return true;
    }
  }
  // errorText and errorCode hold the last failed log-in.
  return false;
}

// ---- Initial load ----------------------------------------------------------

bool TAppDM::RunInitStep(int step, std::string& errorText) {
  TClientTrading& t = *Trading;
  // The steps depend on each other in order. Step 3 reads PendBillUseMrg from step 1. Steps 4, 6,
  // 7 and 8 use the company and customer ids loaded in step 3. Step 9 filters step 5's products
  // with step 6's parameters. Steps outside 1 to 9 fail.
  switch (step) {
    case 1:
      if (!t.LoadSysParams(*SysParams, errorText)) return false;
      PendBillUseMrg = SysParams->GetInt("PendBillUseMrg", 0);
      BatchCloseAll = SysParams->GetBool("BatchCloseAll", false);
      return true;
    case 2:
      return t.LoadCompany("root", RootCompany.get(), errorText);
    case 3:
      if (!t.LoadCustomer(Customer->CustId, Customer.get(), errorText)) return false;
      Customer->UsePendingMargin = PendBillUseMrg == 1;
      return true;
    case 4:
      return t.LoadCompany(Customer->CompId, Company.get(), errorText);
    case 5:
      return t.LoadProducts(*Products, errorText);
    case 6:
      return t.LoadCompParams(Customer->CompId, *CompParams, &errorText);
    case 7:
      return t.LoadBillsByState(Customer->CustId, 1, *Bills, &errorText);
    case 8:
      if (!t.LoadBillsByState(Customer->CustId, 2, *PendBills, &errorText)) return false;
      // Summaries are rebuilt only after both bill lists are loaded.
      BillSumms->Rebuild();
      return true;
    case 9: {
      std::lock_guard lock(Products->Mutex());
      // Products the customer's company cannot trade are removed under the products lock.
      Products->DeleteWhere([&](const TCollectionItemEx& product) {
        return !CompParams->IsTradable(Customer->CompId,
                                       static_cast<const TProductItem&>(product).Symbol);
      });
      return true;
    }
    default:
      return false;
  }
}

bool TAppDM::LoadInitData(std::string& errorText, const std::function<void(int)>& onStep,
                          const std::function<void()>& onDone,
                          const std::function<void(int)>& onBegin) {
  QElapsedTimer clock;
  clock.start();
  // onBegin receives the step count; onStep receives each step number before that step's first
  // try.
  if (onBegin) onBegin(kInitSteps);
  // The load reads everything itself: a reconnection meanwhile only logs in.
  Trading->ResyncOnReconnect = false;
  for (int step = 1; step <= kInitSteps; ++step) {
    if (onStep) onStep(step);
    bool done = false;
    // errorText keeps the message from the last failed try.
    for (int attempt = 0; attempt < kStepAttempts && !done; ++attempt)
      done = RunInitStep(step, errorText);
    // On failure, ResyncOnReconnect stays false and onDone is not called.
    if (!done) return false;
  }
  // Repricing runs once, after every list is loaded.
  Session->Reprice();
  if (onDone) onDone();
  // Resync is turned on only after the full load, so a reconnection from here on reloads the
  // account.
  Trading->ResyncOnReconnect = true;
  // Logs the load time in milliseconds from QElapsedTimer.
  LogFmt("0000000   %d", static_cast<int>(clock.elapsed()));
  return true;
}
