/*
 * Turns the dealer's argument list into TDealerOptions. Each option takes the next argument as its
 * value, and ports and numbers are range-checked. The word "admin" ends option parsing, and
 * everything after it becomes the admin command. After the loop, the data folder is defaulted from
 * the environment and then made absolute and normalized, even for admin commands.
 */
#include "server/UDealerOptions.h"

#include <cstdlib>
#include <filesystem>

#include "Public/UFiles.h"
#include "Public/UStrings.h"

const char* const kDealerUsage =
    "usage: corvanta-dealer [--data DIR] [--listen ADDR] [--trade-port P] [--tick-port P]\n"
    "                       [--history-port P] [--http-port P] [--seed N] [--tick-rate N]\n"
    "                       [--ready-file F]\n"
    "       test switches (server/PROTOCOL.md): [--test-exit-before-order-result 1]\n"
    "                       [--test-stamp-send-time 1]\n"
    "       corvanta-dealer [--data DIR] admin <command> [arguments]\n"
    "       corvanta-dealer --version\n";

// XDG_DATA_HOME wins when it is set and non-empty. Otherwise HOME plus .local/share is used, or
// "." when HOME is unset too; ParseDealerOptions then makes either form absolute.
std::string DefaultDealerDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return JoinPath({xdg, "corvanta-dealer"});
  const char* home = std::getenv("HOME");
  return JoinPath({home && *home ? home : ".", ".local/share/corvanta-dealer"});
}

namespace {
// True only when the text is an integer within [low, high], both ends included.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  return TryStrToInt(text, value) && value >= low && value <= high;
}
}  // namespace

bool ParseDealerOptions(const std::vector<std::string>& args, TDealerOptions& options,
                        std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options before "admin" still apply; nothing after it is read as an option. The break still
    // runs the data-folder step below.
    if (arg == "admin") {
      options.AdminCommand.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      if (options.AdminCommand.empty()) {
        error = "admin needs a command";
        return false;
      }
      break;
    }
    // Every option needs a following value, so a bare word or a trailing option such as ["--seed"]
    // fails here before its name is looked at.
    if (arg.rfind("--", 0) != 0 || i + 1 >= args.size()) {
      error = "unknown option or missing value: " + arg;
      return false;
    }
    const std::string& value = args[++i];
    int64_t n = 0;
    auto port = [&](uint16_t& target) {
      // Port 0 is accepted and means a free port.
      if (!ParseNumber(value, 0, 65535, n)) return false;
      target = static_cast<uint16_t>(n);
      return true;
    };
    bool ok = true;
    if (arg == "--data")
      options.DataDir = value;
    else if (arg == "--listen")
      options.Listen = value;
    else if (arg == "--trade-port")
      ok = port(options.TradePort);
    else if (arg == "--tick-port")
      ok = port(options.TickPort);
    else if (arg == "--history-port")
      ok = port(options.HistoryPort);
    else if (arg == "--http-port")
      ok = port(options.HttpPort);
    else if (arg == "--seed") {
      // Only non-negative seeds are accepted, so the cast to uint64_t never wraps.
      ok = ParseNumber(value, 0, INT64_MAX, n);
      options.Seed = static_cast<uint64_t>(n);
    } else if (arg == "--tick-rate") {
      ok = ParseNumber(value, 1, 1000, n);
      options.TickRate = static_cast<int>(n);
    } else if (arg == "--test-exit-before-order-result") {
      ok = ParseNumber(value, 0, 1, n);
      options.ExitBeforeOrderResult = n == 1;
    } else if (arg == "--test-stamp-send-time") {
      ok = ParseNumber(value, 0, 1, n);
      options.StampSendTime = n == 1;
    } else if (arg == "--ready-file")
      options.ReadyFile = value;
    else {
      error = "unknown option: " + arg;
      return false;
    }
    if (!ok) {
      error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  if (options.DataDir.empty()) options.DataDir = DefaultDealerDataDir();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(options.DataDir, ec);
  if (ec) {
    error = "bad data folder " + options.DataDir + ": " + ec.message();
    return false;
  }
  // lexically_normal resolves "." and ".." without touching the disk. It keeps a trailing
  // separator ("/cwd/data/" stays so), which is stripped next except for the root "/" itself.
  options.DataDir = absolute.lexically_normal().string();
  if (options.DataDir.size() > 1 && options.DataDir.back() == '/') options.DataDir.pop_back();
  return true;
}
