#pragma once
// The dealer's database: one SQLite file in WAL mode holding every record in
// the object format, keyed by kind and key, with the owning account, a state
// and a time for the queries. Every account change is one transaction.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "protocol/UHistoryWire.h"

struct sqlite3;
struct sqlite3_stmt;
class TCollectionItemEx;

// Record kinds.
namespace kind {
inline constexpr std::string_view Param = "param";
inline constexpr std::string_view Product = "product";
inline constexpr std::string_view Company = "company";
inline constexpr std::string_view CompParam = "compparam";
inline constexpr std::string_view Customer = "customer";
inline constexpr std::string_view Bill = "bill";
inline constexpr std::string_view History = "history";
inline constexpr std::string_view TradeLog = "tradelog";
inline constexpr std::string_view Fund = "fund";
inline constexpr std::string_view Mail = "mail";
inline constexpr std::string_view Quote = "quote";
inline constexpr std::string_view FundRequest = "fundrequest";
// An account's password verifier (its text, never the digest itself).
inline constexpr std::string_view Credential = "credential";
}  // namespace kind

struct TStoredRow {
  std::string Key, Owner;
  int64_t State = 0;
  double At = 0;
  std::string_view Body;
};

class TDealerStore {
 public:
  TDealerStore() = default;
  ~TDealerStore();
  TDealerStore(const TDealerStore&) = delete;
  TDealerStore& operator=(const TDealerStore&) = delete;

  // Opens or creates the file and its schema.
  bool Open(const std::string& path, std::string& error);
  void Close();

  // BEGIN IMMEDIATE ... COMMIT; rolled back when not committed.
  class TTransaction {
   public:
    explicit TTransaction(TDealerStore& store);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    bool Ok() const { return ok_; }
    bool Commit();

   private:
    TDealerStore& store_;
    bool ok_ = false, done_ = false;
  };

  std::string GetMeta(std::string_view key, std::string_view defaultValue = {});
  bool SetMeta(std::string_view key, std::string_view value);
  // Increments and returns the named counter (inside the caller's transaction).
  int64_t NextId(std::string_view counter, int64_t first);

  // Inserts or replaces a row; `record` is written in the object format.
  bool Put(std::string_view kind, std::string_view key, std::string_view owner, int64_t state,
           double at, const TCollectionItemEx& record);
  bool PutBytes(std::string_view kind, std::string_view key, std::string_view owner, int64_t state,
                double at, std::string_view body);
  bool Remove(std::string_view kind, std::string_view key);

  using TRowSink = std::function<void(const TStoredRow&)>;
  // Rows of a kind in key order (all owners when `owner` is empty).
  bool Each(std::string_view kind, std::string_view owner, const TRowSink& sink);
  // Rows of an owner with from <= at <= to, in time order; the last `limit`
  // rows when limit > 0.
  bool EachBetween(std::string_view kind, std::string_view owner, double from, double to, int limit,
                   const TRowSink& sink);
  // Reads a row's body into `record`; false when absent or malformed.
  bool Get(std::string_view kind, std::string_view key, TCollectionItemEx& record);
  int64_t Count(std::string_view kind, std::string_view owner = {});

  // One-minute bars of the live prices, by symbol and minute (Unix seconds).
  bool PutMinute(std::string_view symbol, const THistoryBar& bar);
  // The stored minutes of a symbol from `fromMinute` on, oldest first.
  bool EachMinute(std::string_view symbol, int64_t fromMinute,
                  const std::function<void(const THistoryBar&)>& sink);
  bool DropMinutesBefore(int64_t minute);

  // Copies the log into the database file and empties it, so that no page a
  // transaction replaced lingers there.
  bool TruncateLog();

  const std::string& LastError() const { return lastError_; }

  // Test seam: from now on the database refuses every write, as a read-only
  // file or a full disk would.
  bool RefuseWrites(bool refuse);

 private:
  sqlite3_stmt* Prepare(int slot, const char* sql);
  bool Exec(const char* sql);
  bool Fail(const char* what);

  // Checkpoints the log into the database file on a thread and connection of
  // its own, so that no commit waits for a disk flush.
  void StartCheckpointer(const std::string& path);
  void StopCheckpointer();
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopCheckpointer_ = false;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statements_[16] = {};
  std::string lastError_;
};

// The record of `body` read into `record`; false when malformed.
bool ReadStoredRecord(std::string_view body, TCollectionItemEx& record);
