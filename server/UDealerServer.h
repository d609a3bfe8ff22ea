#pragma once
// The running dealer: database, books, price engine, history, the three
// TCP endpoints, the web side and the administration socket, driven by one
// Qt event loop.
#include <QLocalServer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/UDealerBook.h"
#include "server/UDealerOptions.h"
#include "server/UDealerStore.h"
#include "server/UHttpSite.h"
#include "server/UMinuteHistory.h"
#include "server/UPriceEngine.h"
#include "server/UStreamServers.h"
#include "server/UTradeServer.h"

class TDealerServer : public QObject {
  Q_OBJECT
 public:
  explicit TDealerServer(const TDealerOptions& options, QObject* parent = nullptr);
  ~TDealerServer() override;

  // Opens the database (seeding it on first start), listens on every port,
  // writes the ready file. False with `error` set.
  bool Start(std::string& error);
  void Stop();
  // "ready trade=<p> tick=<p> history=<p> http=<p>"
  std::string ReadyLine() const;

  // One administration command; the first line of the answer is "ok" or
  // "error: ...".
  std::string Admin(const std::vector<std::string>& args);

  TDealerBook& Book() { return *book_; }

 private:
  void Step();
  void Publish(const std::vector<TTickRecord>& ticks, int64_t now);
  // The parts of Start, in order.
  bool OpenBooks(std::string& error);
  bool ListenTrading(std::string& error);
  bool StartWebSide(std::string& error);
  bool StartAdmin(std::string& error);
  struct TStoredMinute {
    std::string Symbol;
    THistoryBar Bar;
  };
  // One price step with the minutes it touched, in one transaction.
  void SaveQuotes(const std::vector<TTickRecord>& quotes,
                  const std::vector<TStoredMinute>& minutes);
  void AcceptAdmin();

  TDealerOptions options_;
  TDealerStore store_;
  std::unique_ptr<TDealerBook> book_;
  std::unique_ptr<TPriceEngine> engine_;
  std::vector<std::unique_ptr<TMinuteHistory>> histories_;
  TTradeServer* trade_ = nullptr;
  TPriceServer* prices_ = nullptr;
  THistoryServer* history_ = nullptr;
  THttpSite http_;
  QLocalServer admin_;
  QTimer stepTimer_;
  std::chrono::steady_clock::duration stepPeriod_{};
  std::chrono::steady_clock::time_point nextStep_;  // when the next price step is due
  bool paused_ = false;
  bool started_ = false;
};

// Keeps freed memory in the process: every compressed frame allocates and
// frees zlib's window, which would otherwise go back to the system and
// fault in again each time.
void TuneDealerMemory();

// The path of the administration socket in a data folder.
std::string AdminSocketPath(const std::string& dataDir);
