#pragma once
// The dealer's command line.
#include <cstdint>
#include <string>
#include <vector>

struct TDealerOptions {
  std::string DataDir;  // database, log and admin socket; always absolute
  std::string Listen = "127.0.0.1";
  uint16_t TradePort = 4791;
  uint16_t TickPort = 4792;
  uint16_t HistoryPort = 4793;
  uint16_t HttpPort = 4794;  // 0 for any of the four: a free port
  uint64_t Seed = 20240101;
  int TickRate = 2;  // ticks per second per product
  std::string ReadyFile;
  // Test switch: after executing a new order and committing it, exit at once
  // without sending its result (a dealer lost between executing and replying).
  bool ExitBeforeOrderResult = false;
  // Test switch: every price record sent carries, in place of the day's low,
  // the time it was sent (for measuring how long a tick takes to reach a
  // screen).
  bool StampSendTime = false;
  // "admin" followed by the command and its arguments
  std::vector<std::string> AdminCommand;
};

// The folder used without --data: corvanta-dealer under the user's data folder.
std::string DefaultDealerDataDir();

// False with `error` set on an unknown option or a bad value. The data
// folder comes out absolute, so the server and every admin command name the
// same socket whatever their working folders.
bool ParseDealerOptions(const std::vector<std::string>& args, TDealerOptions& options,
                        std::string& error);

extern const char* const kDealerUsage;
