/*
 * Wraps one SQLite connection and its prepared statements. The records table holds serialized
 * objects keyed by kind and key. A meta table holds named values and counters. A minutes table
 * holds one-minute bars. Statements are prepared lazily into fixed slots and reset after each use
 * by a scope guard. TTransaction wraps BEGIN IMMEDIATE and COMMIT. For an on-disk file, automatic
 * WAL checkpoints are turned off, and a background thread with its own connection runs passive
 * checkpoints every second until Close.
 */
#include "server/UDealerStore.h"

#include <sqlite3.h>

#include "Public/ULog.h"
#include "Public/USerializer.h"
#include "Public/UStrings.h"

namespace {
// Each slot indexes one cached statement in statements_. Slots must stay below its size of 16, and
// each slot must always be used with the same SQL.
enum Slot {
  kGetMeta,
  kSetMeta,
  kPut,
  kRemove,
  kEach,
  kEachOwner,
  kBetween,
  kGet,
  kCount,
  kCountOwner,
  kBetweenLast,
  kPutMinute,
  kEachMinute,
  kSlotCount
};

void BindText(sqlite3_stmt* s, int i, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text stays a text.
  sqlite3_bind_text(s, i, text.data() ? text.data() : "", static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  // The length comes from column_bytes, so embedded NULs survive. A NULL column gives an empty
  // string.
  return t ? std::string(reinterpret_cast<const char*>(t),
                         static_cast<size_t>(sqlite3_column_bytes(s, i)))
           : std::string();
}

// Resets the statement however the caller leaves it.
struct TReset {
  sqlite3_stmt* s;
  ~TReset() {
    if (s) {
      sqlite3_reset(s);
      // Clearing bindings keeps one call's values from reaching the next use of the cached
      // statement.
      sqlite3_clear_bindings(s);
    }
  }
};
}  // namespace

bool ReadStoredRecord(std::string_view body, TCollectionItemEx& record) {
  size_t used = 0;
  return record.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                                  used) &&
         used == body.size();
}

TDealerStore::~TDealerStore() {
  Close();
}

void TDealerStore::StartCheckpointer(const std::string& path) {
  stopCheckpointer_ = false;
  checkpointer_ = std::thread([this, path] {
    sqlite3* db = nullptr;
    // The file was already created by Open, so no CREATE flag is needed. If the open fails, the
    // thread ends and no checkpoints run.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return;
    }
    sqlite3_busy_timeout(db, 1000);
    std::unique_lock lock(checkpointMutex_);
    // wait_for returns true only once a stop is requested, so each one-second timeout runs one
    // checkpoint.
    while (!checkpointWake_.wait_for(lock, std::chrono::seconds(1),
                                     [this] { return stopCheckpointer_; })) {
      // The lock is released around the checkpoint so StopCheckpointer is not blocked behind a
      // slow disk.
      lock.unlock();
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    lock.unlock();
    // One last passive checkpoint runs after the stop request, before the connection closes.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close(db);
  });
}

void TDealerStore::StopCheckpointer() {
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard lock(checkpointMutex_);
    // The flag is set under the mutex, so the waiting thread cannot miss it between its check and
    // its wait.
    stopCheckpointer_ = true;
  }
  checkpointWake_.notify_all();
  checkpointer_.join();
}

void TDealerStore::Close() {
  // The thread stops first. Then statements are finalized before closing, because sqlite3_close
  // refuses a connection with unfinalized statements. Finalizing a null slot is a no-op.
  StopCheckpointer();
  for (sqlite3_stmt*& s : statements_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool TDealerStore::Fail(const char* what) {
  // Always returns false, so callers can write `step == SQLITE_DONE || Fail(...)`.
  lastError_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
  Log("TDealerStore " + lastError_);
  return false;
}

bool TDealerStore::RefuseWrites(bool refuse) {
  // query_only makes every later write on this connection fail, including COMMIT of a write.
  return Exec(refuse ? "PRAGMA query_only=ON" : "PRAGMA query_only=OFF");
}

bool TDealerStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  lastError_ = std::string(sql) + ": " + (message ? message : "?");
  sqlite3_free(message);
  Log("TDealerStore " + lastError_);
  return false;
}

bool TDealerStore::Open(const std::string& path, std::string& error) {
  // Reopening first closes any earlier connection and thread.
  Close();
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    // sqlite3_open_v2 can return a handle even on failure, and Close releases it.
    Close();
    return false;
  }
  // Writers wait up to 5 s for a lock held by the checkpointer connection before failing with
  // busy.
  sqlite3_busy_timeout(db_, 5000);
  // WAL with NORMAL synchronisation: a commit survives the process being
  // killed at any point; only a power cut may lose the last commits.
  const bool onDisk = path != ":memory:" && !path.empty();
  // Statement journals stay in memory rather than in temporary files.
  bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") &&
            Exec("PRAGMA temp_store=MEMORY") &&
            // What a change frees is overwritten, so a replaced secret is gone
            // from the file, not only unlinked.
            Exec("PRAGMA secure_delete=ON") && (!onDisk || Exec("PRAGMA wal_autocheckpoint=0")) &&
            Exec(
                "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"
                " WITHOUT ROWID") &&
            Exec(
                "CREATE TABLE IF NOT EXISTS records("
                " kind TEXT NOT NULL, key TEXT NOT NULL COLLATE NOCASE,"
                " owner TEXT NOT NULL COLLATE NOCASE, state INTEGER NOT NULL,"
                " at REAL NOT NULL, body BLOB NOT NULL, PRIMARY KEY(kind, key)) WITHOUT ROWID") &&
            Exec("CREATE INDEX IF NOT EXISTS records_owner ON records(kind, owner, at)") &&
            Exec(
                "CREATE TABLE IF NOT EXISTS minutes(symbol TEXT NOT NULL COLLATE NOCASE,"
                " minute INTEGER NOT NULL, open REAL NOT NULL, high REAL NOT NULL,"
                " low REAL NOT NULL, close REAL NOT NULL, PRIMARY KEY(symbol, minute))"
                " WITHOUT ROWID");
  if (!ok) {
    error = lastError_;
    Close();
    return false;
  }
  if (onDisk) StartCheckpointer(path);
  return true;
}

sqlite3_stmt* TDealerStore::Prepare(int slot, const char* sql) {
  if (!db_) return nullptr;
  // The SQL is compiled only on a slot's first use; later calls return the cached statement and
  // ignore `sql`.
  if (!statements_[slot] && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT,
                                               &statements_[slot], nullptr) != SQLITE_OK) {
    Fail("prepare");
    return nullptr;
  }
  return statements_[slot];
}

TDealerStore::TTransaction::TTransaction(TDealerStore& store) : store_(store) {
  // IMMEDIATE takes the write lock at once. If there is no database or BEGIN fails, ok_ stays
  // false, Commit returns false and nothing is rolled back.
  ok_ = store_.db_ && store_.Exec("BEGIN IMMEDIATE");
}

TDealerStore::TTransaction::~TTransaction() {
  if (ok_ && !done_) store_.Exec("ROLLBACK");
}

bool TDealerStore::TTransaction::Commit() {
  if (!ok_ || done_) return false;
  done_ = true;
  if (store_.Exec("COMMIT")) return true;
  // A failed COMMIT is rolled back here, so the destructor does not try again.
  store_.Exec("ROLLBACK");
  return false;
}

std::string TDealerStore::GetMeta(std::string_view key, std::string_view defaultValue) {
  sqlite3_stmt* s = Prepare(kGetMeta, "SELECT value FROM meta WHERE key=?");
  // The default is returned when preparing fails, when no row exists, or on a step error.
  if (!s) return std::string(defaultValue);
  TReset reset{s};
  BindText(s, 1, key);
  if (sqlite3_step(s) == SQLITE_ROW) return ColumnText(s, 0);
  return std::string(defaultValue);
}

bool TDealerStore::SetMeta(std::string_view key, std::string_view value) {
  sqlite3_stmt* s = Prepare(kSetMeta, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, key);
  BindText(s, 2, value);
  return sqlite3_step(s) == SQLITE_DONE || Fail("set meta");
}

int64_t TDealerStore::NextId(std::string_view counter, int64_t first) {
  int64_t value = 0;
  std::string key = "next." + std::string(counter);
  // Example: with no "next.order" value and first 1000, this returns 1000 and stores 1001; the
  // next call returns 1001. A non-numeric stored value restarts at `first`.
  if (!TryStrToInt(GetMeta(key), value)) value = first;
  SetMeta(key, std::to_string(value + 1));
  return value;
}

bool TDealerStore::Put(std::string_view kind, std::string_view key, std::string_view owner,
                       int64_t state, double at, const TCollectionItemEx& record) {
  TMemoryStream stream;
  if (!record.WriteObjectToStream(stream)) {
    lastError_ = "cannot serialise " + record.ClassName();
    return false;
  }
  return PutBytes(kind, key, owner, state, at, stream.View());
}

bool TDealerStore::PutBytes(std::string_view kind, std::string_view key, std::string_view owner,
                            int64_t state, double at, std::string_view body) {
  sqlite3_stmt* s = Prepare(kPut,
                            "INSERT INTO records(kind, key, owner, state, at, body)"
                            " VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(kind, key) DO UPDATE SET"
                            " owner=excluded.owner, state=excluded.state, at=excluded.at,"
                            " body=excluded.body");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, kind);
  BindText(s, 2, key);
  BindText(s, 3, owner);
  sqlite3_bind_int64(s, 4, state);
  sqlite3_bind_double(s, 5, at);
  // An empty body with a null pointer is bound as an empty blob, not NULL, which the NOT NULL
  // column would reject.
  sqlite3_bind_blob(s, 6, body.data() ? body.data() : "", static_cast<int>(body.size()),
                    SQLITE_TRANSIENT);
  return sqlite3_step(s) == SQLITE_DONE || Fail("put");
}

bool TDealerStore::Remove(std::string_view kind, std::string_view key) {
  sqlite3_stmt* s = Prepare(kRemove, "DELETE FROM records WHERE kind=? AND key=?");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, kind);
  BindText(s, 2, key);
  return sqlite3_step(s) == SQLITE_DONE || Fail("remove");
}

namespace {
bool StepRows(sqlite3_stmt* s, const TDealerStore::TRowSink& sink) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    TStoredRow row;
    row.Key = ColumnText(s, 0);
    row.Owner = ColumnText(s, 1);
    row.State = sqlite3_column_int64(s, 2);
    row.At = sqlite3_column_double(s, 3);
    const void* blob = sqlite3_column_blob(s, 4);
    // Body points into SQLite's buffer and is valid only during the sink call, so a sink must copy
    // what it keeps.
    row.Body = std::string_view(static_cast<const char*>(blob),
                                blob ? static_cast<size_t>(sqlite3_column_bytes(s, 4)) : 0);
    sink(row);
  }
  return rc == SQLITE_DONE;
}
}  // namespace

bool TDealerStore::Each(std::string_view kind, std::string_view owner, const TRowSink& sink) {
  // Rows come in time order, then key order. Each owner value gets its own statement slot because
  // the SQL differs.
  sqlite3_stmt* s = owner.empty()
                        ? Prepare(kEach,
                                  "SELECT key, owner, state, at, body FROM records WHERE kind=? "
                                  "ORDER BY at, key")
                        : Prepare(kEachOwner,
                                  "SELECT key, owner, state, at, body FROM records "
                                  "WHERE kind=? AND owner=? ORDER BY at, key");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, kind);
  if (!owner.empty()) BindText(s, 2, owner);
  return StepRows(s, sink) || Fail("each");
}

bool TDealerStore::EachBetween(std::string_view kind, std::string_view owner, double from,
                               double to, int limit, const TRowSink& sink) {
  sqlite3_stmt* s =
      limit > 0
          ? Prepare(kBetweenLast,
                    "SELECT * FROM (SELECT key, owner, state, at, body FROM records "
                    "WHERE kind=? AND owner=? AND at BETWEEN ? AND ? ORDER BY at DESC, key DESC "
                    "LIMIT ?) ORDER BY at, key")
          : Prepare(kBetween,
                    "SELECT key, owner, state, at, body FROM records "
                    "WHERE kind=? AND owner=? AND at BETWEEN ? AND ? ORDER BY at, key");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, kind);
  BindText(s, 2, owner);
  sqlite3_bind_double(s, 3, from);
  sqlite3_bind_double(s, 4, to);
  if (limit > 0) sqlite3_bind_int(s, 5, limit);
  return StepRows(s, sink) || Fail("each between");
}

bool TDealerStore::Get(std::string_view kind, std::string_view key, TCollectionItemEx& record) {
  sqlite3_stmt* s = Prepare(kGet, "SELECT body FROM records WHERE kind=? AND key=?");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, kind);
  BindText(s, 2, key);
  // An absent row and a step error both return false.
  if (sqlite3_step(s) != SQLITE_ROW) return false;
  const void* blob = sqlite3_column_blob(s, 0);
  std::string_view body(static_cast<const char*>(blob),
                        blob ? static_cast<size_t>(sqlite3_column_bytes(s, 0)) : 0);
  return ReadStoredRecord(body, record);
}

int64_t TDealerStore::Count(std::string_view kind, std::string_view owner) {
  sqlite3_stmt* s =
      owner.empty() ? Prepare(kCount, "SELECT count(*) FROM records WHERE kind=?")
                    : Prepare(kCountOwner, "SELECT count(*) FROM records WHERE kind=? AND owner=?");
  if (!s) return 0;
  TReset reset{s};
  BindText(s, 1, kind);
  if (!owner.empty()) BindText(s, 2, owner);
  // Errors also give 0, the same as an empty kind.
  return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
}

bool TDealerStore::PutMinute(std::string_view symbol, const THistoryBar& bar) {
  sqlite3_stmt* s = Prepare(kPutMinute,
                            "INSERT INTO minutes(symbol, minute, open, high, low, close)"
                            " VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(symbol, minute) DO UPDATE SET"
                            " open=excluded.open, high=excluded.high, low=excluded.low,"
                            " close=excluded.close");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, symbol);
  sqlite3_bind_int64(s, 2, bar.Time);
  sqlite3_bind_double(s, 3, bar.Open);
  sqlite3_bind_double(s, 4, bar.High);
  sqlite3_bind_double(s, 5, bar.Low);
  sqlite3_bind_double(s, 6, bar.Close);
  return sqlite3_step(s) == SQLITE_DONE || Fail("put minute");
}

bool TDealerStore::EachMinute(std::string_view symbol, int64_t fromMinute,
                              const std::function<void(const THistoryBar&)>& sink) {
  sqlite3_stmt* s = Prepare(kEachMinute,
                            "SELECT minute, open, high, low, close FROM minutes"
                            " WHERE symbol=? AND minute>=? ORDER BY minute");
  if (!s) return false;
  TReset reset{s};
  BindText(s, 1, symbol);
  sqlite3_bind_int64(s, 2, fromMinute);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const int64_t minute = sqlite3_column_int64(s, 0);
    // Minutes outside the uint32 range of THistoryBar.Time are skipped rather than truncated.
    if (minute < 0 || minute > UINT32_MAX) continue;
    THistoryBar bar;
    bar.Time = static_cast<uint32_t>(minute);
    bar.Open = sqlite3_column_double(s, 1);
    bar.High = sqlite3_column_double(s, 2);
    bar.Low = sqlite3_column_double(s, 3);
    bar.Close = sqlite3_column_double(s, 4);
    sink(bar);
  }
  return rc == SQLITE_DONE || Fail("each minute");
}

bool TDealerStore::DropMinutesBefore(int64_t minute) {
  // The minute is an integer formatted by to_string, so it goes into the SQL without quoting.
  const std::string sql = "DELETE FROM minutes WHERE minute<" + std::to_string(minute);
  return Exec(sql.c_str());
}

bool TDealerStore::TruncateLog() {
  // TRUNCATE checkpoints and then resets the WAL file to zero bytes.
  return Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}
