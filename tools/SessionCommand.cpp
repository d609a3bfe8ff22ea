// corvanta-tool session: a headless terminal session on the application
// core. It logs in with explicit servers (the DEBUG path), runs the initial
// load, streams prices, optionally places a market order and writes an
// account report, and ends with the tick count and the account line.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "Public/UClientConfig.h"
#include "Public/UDateTime.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "client/UAccountReports.h"

namespace {

// Printed after a parse error; options may come in any order, and --buy or --sell takes two
// values.
const char* const kSessionUsage =
    "usage: corvanta-tool session --host H --trade-port P --tick-port P --history-port P\n"
    "         --user U --password P [--type 0|1] [--seconds N] [--prices]\n"
    "         [--buy SYMBOL LOTS | --sell SYMBOL LOTS]\n"
    "         [--report statement|activity --from yyyy-mm-dd --to yyyy-mm-dd\n"
    "          --out FILE.pdf|.html|.csv|.txt|.png|.jpg|.xlsx]\n";

struct TSessionOptions {
  std::string Host, User, Password;
  int TradePort = 0, TickPort = 0, HistoryPort = 0;
  int AccountType = 0;
  // Seconds the streaming phase lasts, counted from the end of the initial load and including the
  // time an order takes.
  int Seconds = 3;
  bool ShowPrices = false;  // print every tick
  std::string OrderSymbol;
  double OrderLots = 0;
  bool Buy = true;
  std::string Report, Out;
  // Zero means not given; the --report check relies on that.
  TDateTime From = 0, To = 0;
};

// Parses through 64 bits so values beyond int are rejected by the inclusive range check instead of
// wrapping in the cast.
bool ParseInt(const std::string& text, int low, int high, int& value) {
  int64_t v = 0;
  if (!TryStrToInt(text, v) || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseSessionOptions(const Args& args, TSessionOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--prices") {
      o.ShowPrices = true;
      continue;
    }
    auto value = [&](size_t k = 1) -> const std::string* {
      if (i + k >= args.size()) return nullptr;
      return &args[i + k];
    };
    // The value is fetched before the option is recognised, so an unknown last option reports a
    // missing value, and the next argument is taken as the value even if it starts with --.
    const std::string* v = value();
    if (!v) {
      error = "missing value for " + arg;
      return false;
    }
    bool ok = true;
    if (arg == "--host")
      o.Host = *v;
    else if (arg == "--trade-port")
      ok = ParseInt(*v, 1, 65535, o.TradePort);
    else if (arg == "--tick-port")
      ok = ParseInt(*v, 1, 65535, o.TickPort);
    else if (arg == "--history-port")
      ok = ParseInt(*v, 1, 65535, o.HistoryPort);
    else if (arg == "--user")
      o.User = *v;
    else if (arg == "--password")
      o.Password = *v;
    else if (arg == "--type")
      ok = ParseInt(*v, 0, 1, o.AccountType);
    else if (arg == "--seconds")
      ok = ParseInt(*v, 0, 86400, o.Seconds);
    else if (arg == "--buy" || arg == "--sell") {
      const std::string* lots = value(2);
      ok = lots && TryStrToFloat(*lots, o.OrderLots) && o.OrderLots > 0;
      o.OrderSymbol = *v;
      o.Buy = arg == "--buy";
      // Skips the symbol here; the increment at the end of the loop skips the lots, so these
      // options consume three arguments.
      ++i;
    } else if (arg == "--report") {
      o.Report = *v;
      ok = o.Report == "statement" || o.Report == "activity";
    } else if (arg == "--from")
      ok = TryParseDateTime(*v, o.From);
    else if (arg == "--to")
      ok = TryParseDateTime(*v, o.To);
    else if (arg == "--out")
      o.Out = *v;
    else {
      error = "unknown option " + arg;
      return false;
    }
    if (!ok) {
      error = "bad value for " + arg;
      return false;
    }
    ++i;
  }
  // Ports are zero only when not given, since ParseInt refuses 0; an empty password is allowed.
  if (o.Host.empty() || !o.TradePort || !o.TickPort || !o.HistoryPort || o.User.empty()) {
    error = "--host, the three ports and --user are required";
    return false;
  }
  TReportFormat format;
  // The format is only checked here; WriteReport derives it again from the same file name.
  if (!o.Report.empty() &&
      (o.Out.empty() || !o.From || !o.To || !TReport::FormatFromFileName(o.Out, format))) {
    error = "--report needs --from, --to and --out with a known extension";
    return false;
  }
  return true;
}

std::string Shortest(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Runs the event loop until `done` holds or `ms` have passed.
bool RunUntil(const std::function<bool()>& done, int ms) {
  // The wait is cut into slices of at most 20 ms, each a nested event loop ended by a single-shot
  // timer; `done` is tested before the deadline, so a condition already true returns true even
  // when ms is 0.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    const qint64 left = ms - clock.elapsed();
    if (left <= 0) return false;
    QEventLoop loop;
    QTimer::singleShot(std::min<qint64>(left, 20), &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// A market order as the order dialog fills it.
bool FillMarketOrder(TAppDM& dm, const TProductItem& product, bool buy, double lots,
                     TCustBillItem& bill) {
  TOrderTicket(product, *dm.Customer).BuildNewOrder({.Sell = !buy, .Quantity = lots}, bill);
  // The ticket may leave the quantity at zero, which the caller reports as too small.
  return bill.Qty > 0;
}

bool PlaceOrder(TAppDM& dm, const TSessionOptions& o) {
  // Held by its symbol: a product-list push may replace every product while
  // we wait for a price.
  const TProductRef product(*dm.Products, o.OrderSymbol);
  if (!product.Get()) {
    std::fprintf(stderr, "unknown symbol %s\n", o.OrderSymbol.c_str());
    return false;
  }
  auto priced = [&] {
    const TProductItem* p = product.Get();
    return p && p->Bid > 0 && p->Ask > 0;
  };
  // The wait also ends if the symbol disappears, hence the second priced() check; either way at
  // most 10 seconds pass.
  if (!RunUntil([&] { return !product.Get() || priced(); }, 10000) || !priced()) {
    std::fprintf(stderr, "no price for %s\n", o.OrderSymbol.c_str());
    return false;
  }
  TCustBillItem bill;
  if (!FillMarketOrder(dm, *product.Get(), o.Buy, o.OrderLots, bill)) {
    std::fprintf(stderr, "quantity too small\n");
    return false;
  }
  std::optional<TTradeResult> result;
  // The sink is registered before NewOrder, so a result delivered while the order is being sent is
  // still caught; the registration lives until this function returns.
  auto registration =
      dm.Trading->RegisterTradeResultSink([&](const TTradeResult& r) { result = r; });
  std::string error;
  if (!dm.Trading->NewOrder(bill, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  if (!RunUntil([&] { return result.has_value(); }, 15000)) {
    std::fprintf(stderr, "no trade result\n");
    return false;
  }
  std::printf("result %s %s %u %u\n", result->BillId.c_str(), Shortest(result->Price).c_str(),
              unsigned{result->Status}, unsigned{result->Code});
  std::fflush(stdout);
  return true;
}

bool WriteReport(TAppDM& dm, const TSessionOptions& o) {
  TReportFormat format;
  TReport::FormatFromFileName(o.Out, format);
  bool written = false;
  std::string error;
  // If the report code never calls back, written stays false and the error printed is empty.
  auto exportIt = [&](TAccountReport& report, bool) {
    written = report.Report().Export(o.Out, format);
    error = report.Report().Error();
  };
  // TDateTime counts days, so this is the last second of the --to day: a To of 45000.0 gives about
  // 45000.999988, that is 23:59:59.
  const TDateTime end = o.To + 1 - 1.0 / 86400;  // through the last day
  if (o.Report == "statement")
    ShowStatementReport(dm, end, o.From, exportIt);
  else
    ShowActivityReport(dm, end, o.From, exportIt);
  if (!written) {
    std::fprintf(stderr, "report not written: %s\n", error.c_str());
    return false;
  }
  std::printf("report %s\n", o.Out.c_str());
  return true;
}

int RunSession(const TSessionOptions& o) {
  SetDebugSwitch(true);  // explicit servers, as CntConfig.ini gives them in debug mode
  TAppDM dm;
  dm.Config->CVT_Host = o.Host;
  dm.Config->Trade_Port = o.TradePort;
  dm.Config->Tick_Port = o.TickPort;
  dm.Config->TickCenter_Host = o.Host;
  dm.Config->TickCenter_Port = o.HistoryPort;
  int exitCode = 0;
  dm.Trading->OnForcedExit = [&](TClientTrading*) {
    std::printf("forced exit\n");
    std::fflush(stdout);
    // Exits with code 3 from inside the callback, skipping the rest of the session, the report and
    // the account line.
    std::exit(3);  // at once, as the terminal does
  };

  std::string error;
  int server = 0, line = 0;
  if (!dm.LoginAccount(o.User, o.Password, error, server, line, o.AccountType)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  if (!dm.LoadInitData(error, [](int step) {
        std::printf("step %d/%d\n", step, TAppDM::kInitSteps);
        std::fflush(stdout);
      })) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("loaded in %lld ms\n", static_cast<long long>(clock.elapsed()));
  std::fflush(stdout);

  int ticks = 0;
  // The listener is the connection's context object, so the lambda, which captures locals by
  // reference, is disconnected when the listener leaves scope at the end of this function.
  QObject listener;
  QObject::connect(dm.Session.get(), &TTradingSession::tickApplied, &listener,
                   [&](const TTickRecord& tick, bool) {
    ++ticks;
    if (!o.ShowPrices) return;
    const TProductItem* product = dm.Products->FindItem(TickSymbol(tick));
    // Four decimals are assumed for a symbol missing from the product list.
    const int digits = product ? product->Digit : 4;
    std::printf("price %s %s %s\n", std::string(TickSymbol(tick)).c_str(),
                FormatPrice(digits, false, "", tick.Bid).c_str(),
                FormatPrice(digits, false, "", tick.Ask).c_str());
    std::fflush(stdout);
  });
  dm.RegisterTickObservers();
  // The listener is already connected when ticks start, so the first ticks are counted.
  dm.StartTicks(true);
  dm.Trading->ClientReady();

  QElapsedTimer session;
  session.start();
  if (!o.OrderSymbol.empty() && !PlaceOrder(dm, o)) exitCode = 1;
  // With a condition that never holds, this only pumps events for what is left of --seconds: with
  // 3 seconds and an order taking 1200 ms, another 1800 ms; a slower order leaves 0.
  RunUntil([] { return false; },
           std::max<int>(0, o.Seconds * 1000 - static_cast<int>(session.elapsed())));
  // A failed order or report sets exit code 1, but the session still prints its tick and account
  // lines.
  if (!o.Report.empty() && !WriteReport(dm, o)) exitCode = 1;

  // The figures as the session keeps them, the same the windows show.
  const TCustomerItem& c = *dm.Customer;
  std::printf("ticks %d\n", ticks);
  // Amounts and the risk rate are formatted to two decimals, and the risk rate is followed by a
  // percent sign.
  std::printf(
      "account %s balance %s equity %s margin %s usable %s risk %s%%\n", c.CustId.c_str(),
      FormatAmount(2, false, "", c.Balance).c_str(), FormatAmount(2, false, "", c.Equity).c_str(),
      FormatAmount(2, false, "", c.usedMrg).c_str(), FormatAmount(2, false, "", c.usblMrg).c_str(),
      FormatPrice(2, false, "", c.RiskRate()).c_str());
  std::fflush(stdout);
  return exitCode;
}

}  // namespace

int SessionCommand(const Args& args) {
  TSessionOptions options;
  std::string error;
  if (!ParseSessionOptions(args, options, error)) {
    std::fprintf(stderr, "corvanta-tool session: %s\n%s", error.c_str(), kSessionUsage);
    return 2;
  }
  // Reports are laid out with fonts, which need a GUI application; no window is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt needs argc and argv to stay valid for the application's lifetime; both live in this scope,
  // and the name is a mutable array because argv holds char*.
  int argc = 1;
  char name[] = "corvanta-tool";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  return RunSession(options);
}
