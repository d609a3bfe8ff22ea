#pragma once
// The dealer's web side on the HTTP port: the two market-news feeds (RSS
// 2.0), the fund-transfer page and the practice-account registration page.
// It runs on a thread of its own; anything that touches the books is handed
// to the main thread and waited for.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Public/UTickRecord.h"

namespace httplib {
class Server;
}

struct THttpRegistration {
  std::string Name, IdCard, Area, Tel, Mobile, Email, Address;
};

class THttpSite {
 public:
  THttpSite();
  ~THttpSite();
  THttpSite(const THttpSite&) = delete;
  THttpSite& operator=(const THttpSite&) = delete;

  // Runs a job on the main thread (queued); set before Start.
  std::function<void(std::function<void()>)> PostToMain;
  // Main-thread jobs: 0 or a result code, and the new account number.
  std::function<int(const THttpRegistration&, std::string& custId)> Register;
  // Main-thread job: records a transfer request; empty or an error text.
  std::function<std::string(const std::string& custId, const std::string& kind, double amount)>
      RequestTransfer;

  bool Start(const std::string& host, int port, std::string& error);
  void Stop();
  int Port() const { return port_; }
  // Called by the main thread with every price step.
  void SetQuotes(const std::vector<TTickRecord>& quotes);

 private:
  void Routes();
  std::string Feed(bool chinese);
  // Runs fn on the main thread; false when it did not finish in time.
  bool OnMain(const std::function<void()>& fn);

  class TGatedServer;
  std::unique_ptr<TGatedServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex quotesMutex_;
  std::vector<TTickRecord> quotes_;
};

// "June 10, 2013 16:30:00": the date form the terminal's feed reader takes.
std::string FeedDate(double dateTime);
std::string EscapeMarkup(const std::string& text);
