/*
 * Runs the dealer process around one Qt event loop. Start opens the database and books, listens on
 * the trade, tick and history ports, then starts the web side and the admin socket, in that order;
 * each part needs the objects made before it. A precise timer calls Step, which asks the price
 * engine for new ticks and hands them to Publish. Publish stores the ticks, then feeds the book,
 * the price clients and the web side. Admin commands arrive as one QStringList per local socket
 * connection and are answered by Admin.
 */
#include "server/UDealerServer.h"

#include <malloc.h>
#include <QDataStream>
#include <QLocalSocket>
#include <QMetaObject>
#include <cstdio>

#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "protocol/UTickWire.h"
#include "server/UDataFolder.h"

// A fixed mmap threshold of 4 MiB keeps smaller blocks on the heap instead of mapping them; a 64
// MiB trim threshold keeps freed heap memory until that much is free at the top.
void TuneDealerMemory() {
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

std::string AdminSocketPath(const std::string& dataDir) {
  return JoinPath({dataDir, "dealer.admin"});
}

TDealerServer::TDealerServer(const TDealerOptions& options, QObject* parent)
    : QObject(parent), options_(options) {
  connect(&stepTimer_, &QTimer::timeout, this, &TDealerServer::Step);
  connect(&admin_, &QLocalServer::newConnection, this, &TDealerServer::AcceptAdmin);
}

TDealerServer::~TDealerServer() {
  Stop();
}

// Parts run left to right and stop at the first failure. Objects made before it stay in place, and
// Stop does nothing because started_ is still false.
bool TDealerServer::Start(std::string& error) {
  if (!OpenBooks(error) || !ListenTrading(error) || !StartWebSide(error) || !StartAdmin(error))
    return false;
  // The timer looks twice a step (at most every millisecond), so rates
  // that do not divide a second into whole milliseconds keep their pace.
  stepPeriod_ = std::chrono::nanoseconds(1'000'000'000 / options_.TickRate);
  // The first step is due at once, so the first look publishes.
  nextStep_ = std::chrono::steady_clock::now();
  stepTimer_.setTimerType(Qt::PreciseTimer);
  // Example: TickRate 3 gives a period of 333,333,333 ns and a timer of 500/3 = 166 ms. Rates
  // above 500 would give 0 ms, so the interval is held at 1 ms.
  stepTimer_.start(std::max(1, 500 / options_.TickRate));
  started_ = true;
  // The ready file holds one "name=port" line per endpoint and is written only after every port is
  // listening.
  if (!options_.ReadyFile.empty()) {
    std::string text = "trade=" + std::to_string(trade_->Port()) +
                       "\ntick=" + std::to_string(prices_->Port()) +
                       "\nhistory=" + std::to_string(history_->Port()) +
                       "\nhttp=" + std::to_string(http_.Port()) + "\n";
    if (!WriteFileAtomic(options_.ReadyFile, text, &error)) return false;
  }
  Log("corvanta-dealer started: " + ReadyLine());
  return true;
}

// Keep the order below: the book loads from the open store, the engine takes stored quotes before
// positions are marked, and minutes are trimmed before histories read them back.
bool TDealerServer::OpenBooks(std::string& error) {
  SetLogFileName(JoinPath({options_.DataDir, "corvanta-dealer.log"}));
  if (!SecureDataFolder(options_.DataDir, error)) return false;
  if (!store_.Open(JoinPath({options_.DataDir, "dealer.db"}), error)) return false;
  book_ = std::make_unique<TDealerBook>(store_);
  if (!book_->Load(error)) return false;

  engine_ = std::make_unique<TPriceEngine>(options_.Seed, 1.0 / options_.TickRate);
  store_.Each(kind::Quote, {}, [&](const TStoredRow& row) {
    // Rows of the wrong size are skipped, so that product starts from the engine's own seed.
    if (row.Body.size() != kTickRecordSize) return;
    TTickRecord quote;
    DecodeTickRecord(reinterpret_cast<const uint8_t*>(row.Body.data()), quote);
    engine_->Restore(quote);
  });
  const int64_t now = UnixNow();
  // Stored minutes older than kMaxMinutes minutes before the current period start are deleted.
  // Only newer ones seed each history.
  const int64_t oldest = PeriodStart(now, 1) - static_cast<int64_t>(kMaxMinutes) * 60;
  store_.DropMinutesBefore(oldest);
  for (const TTickRecord& q : engine_->Quotes()) {
    // Positions are marked to market with the first quotes at once.
    book_->ApplyTick(q);
    const TSimProduct* sim = FindSimProduct(q.Symbol);
    if (!sim) continue;
    std::vector<THistoryBar> stored;
    store_.EachMinute(sim->Symbol, oldest, [&](const THistoryBar& bar) { stored.push_back(bar); });
    histories_.push_back(std::make_unique<TMinuteHistory>(*sim, options_.Seed, now, q.Bid, stored));
  }
  // The minute of the start is stored at once: the seeded past of a later
  // start ends where it begins.
  std::vector<TStoredMinute> minutes;
  for (const auto& h : histories_) minutes.push_back({h->Sim().Symbol, h->LastMinute()});
  SaveQuotes(engine_->Quotes(), minutes);
  // OnPush can fire before ListenTrading has made trade_, so a null trade server drops the push.
  book_->OnPush = [this](const TBookPush& push) {
    if (trade_) trade_->DeliverPush(push);
  };
  return true;
}

bool TDealerServer::ListenTrading(std::string& error) {
  const QHostAddress address(QString::fromStdString(options_.Listen));
  if (address.isNull()) {
    error = "not an address: " + options_.Listen;
    return false;
  }
  // The three servers are parented to this object, so Qt deletes them along with it.
  trade_ = new TTradeServer(*book_, this);
  trade_->Dispatcher().ExitBeforeOrderResult = options_.ExitBeforeOrderResult;
  prices_ = new TPriceServer(this);
  prices_->StampSendTime = options_.StampSendTime;
  history_ = new THistoryServer(this);
  prices_->CurrentQuotes = [this] { return engine_->Quotes(); };
  // Histories are found by DSymbol, ignoring case. An unknown symbol gets no bars.
  history_->BarsFor = [this](const std::string& dsymbol, int period) {
    for (const auto& h : histories_)
      if (SameText(h->Sim().DSymbol, dsymbol)) return h->Bars(period);
    return std::vector<THistoryBar>();
  };
  QString listenError;
  // The first failing port stops the rest, and its message becomes `error`.
  if (!trade_->Listen(address, options_.TradePort, listenError) ||
      !prices_->Listen(address, options_.TickPort, listenError) ||
      !history_->Listen(address, options_.HistoryPort, listenError)) {
    error = listenError.toStdString();
    return false;
  }
  return true;
}

bool TDealerServer::StartWebSide(std::string& error) {
  // Web handlers may run off the main thread. Jobs posted here are queued to this object's thread,
  // so they touch the book there.
  http_.PostToMain = [this](std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
  };
  http_.Register = [this](const THttpRegistration& r, std::string& custId) {
    TCustomerItem request, created;
    request.FirstName = r.Name;
    request.IDCard = r.IdCard;
    request.Area = r.Area;
    request.Tel = r.Tel;
    request.Mobile = r.Mobile;
    request.Email = r.Email;
    request.Address = r.Address;
    // custId comes from `created` whatever the error code is. The caller must check the returned
    // code before using the id.
    int32_t err = book_->Register(request, created);
    custId = created.CustId;
    return static_cast<int>(err);
  };
  http_.RequestTransfer = [this](const std::string& custId, const std::string& type,
                                 double amount) {
    return book_->RequestTransfer(custId, type, amount);
  };
  http_.SetQuotes(engine_->Quotes());
  return http_.Start(options_.Listen, options_.HttpPort, error);
}

bool TDealerServer::StartAdmin(std::string& error) {
  const QString socketPath = QString::fromStdString(AdminSocketPath(options_.DataDir));
  // Without removing the stale socket file, listen would fail after a crash.
  QLocalServer::removeServer(socketPath);  // left behind by a killed dealer
  // Only the same user may connect.
  admin_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!admin_.listen(socketPath)) {
    error = "admin socket: " + admin_.errorString().toStdString();
    return false;
  }
  return true;
}

std::string TDealerServer::ReadyLine() const {
  // A server not yet made reports port 0, so this can be logged after a partial start.
  return "ready trade=" + std::to_string(trade_ ? trade_->Port() : 0) +
         " tick=" + std::to_string(prices_ ? prices_->Port() : 0) +
         " history=" + std::to_string(history_ ? history_->Port() : 0) +
         " http=" + std::to_string(http_.Port());
}

void TDealerServer::Stop() {
  // started_ makes Stop idempotent, so the explicit Stop and the destructor's Stop do not save
  // twice.
  if (!started_) return;
  started_ = false;
  stepTimer_.stop();
  http_.Stop();
  admin_.close();
  // Only the latest quotes are saved here. Minutes were already stored with each step.
  SaveQuotes(engine_->Quotes(), {});
  Log("corvanta-dealer stopped");
}

// For each tick, every history whose Symbol matches (ignoring case) gets the bid, and the minute
// bar it touched is collected.
void TDealerServer::Publish(const std::vector<TTickRecord>& ticks, int64_t now) {
  std::vector<TStoredMinute> minutes;
  for (const TTickRecord& t : ticks)
    for (const auto& h : histories_)
      if (SameText(h->Sim().Symbol, t.Symbol)) {
        h->AddTick(now, t.Bid);
        minutes.push_back({h->Sim().Symbol, h->LastMinute()});
      }
  // Stored before anyone sees them or trades at them: a restart after a
  // crash resumes from the last prices published, with the same bars.
  SaveQuotes(ticks, minutes);
  for (const TTickRecord& t : ticks) book_->ApplyTick(t);
  prices_->Publish(ticks);
  http_.SetQuotes(engine_->Quotes());
}

// Pausing stops only the timer path; the admin "shock" command still publishes.
void TDealerServer::Step() {
  if (paused_) return;
  const auto clock = std::chrono::steady_clock::now();
  if (clock < nextStep_) return;
  // At most one step a look: a dealer held up (a busy machine, a stop)
  // resumes its pace from now instead of publishing the missed steps at once.
  nextStep_ = std::max(nextStep_ + stepPeriod_, clock);
  const int64_t now = UnixNow();
  Publish(engine_->Step(now), now);
}

// An empty quote list saves nothing, including its minutes.
void TDealerServer::SaveQuotes(const std::vector<TTickRecord>& quotes,
                               const std::vector<TStoredMinute>& minutes) {
  if (quotes.empty()) return;
  TDealerStore::TTransaction tx(store_);
  for (const TTickRecord& q : quotes) {
    uint8_t bytes[kTickRecordSize];
    EncodeTickRecord(q, bytes);
    // Quote rows are keyed by symbol, so the upsert keeps one latest row per symbol, with state 1
    // and the quote time as `at`.
    store_.PutBytes(kind::Quote, q.Symbol, {}, 1, q.Time,
                    std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
  }
  for (const TStoredMinute& m : minutes) store_.PutMinute(m.Symbol, m.Bar);
  // A failed commit is only logged; the prices are still published.
  if (!tx.Commit()) Log("corvanta-dealer prices not stored: " + store_.LastError());
}

std::string TDealerServer::Admin(const std::vector<std::string>& args) {
  const std::string command = args.empty() ? std::string() : args[0];
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (command == "status") {
    return "ok\nconnections trade=" + std::to_string(trade_->SessionCount()) +
           " tick=" + std::to_string(prices_->ClientCount()) +
           " history=" + std::to_string(history_->ClientCount()) + "\naccounts " +
           std::to_string(book_->AccountCount()) + "\nopen-positions " +
           std::to_string(book_->OpenPositionCount()) + "\npending-orders " +
           std::to_string(book_->PendingOrderCount()) + "\nprices " +
           (paused_ ? "paused" : "running") + "\n";
  }
  // Words from args[2] on are joined with single spaces to form the text, and args[1] is the
  // subject. Mail goes out only after it is stored.
  if (command == "broadcast" && args.size() >= 3) {
    std::string text = args[2];
    for (size_t i = 3; i < args.size(); ++i) text += " " + args[i];
    if (!book_->Broadcast(args[1], text)) return "error: the message was not stored\n";
    trade_->DeliverMails();
    return "ok\n";
  }
  if (command == "kick" && args.size() >= 2) {
    if (!book_->FindAccount(args[1])) return "error: no account " + args[1] + "\n";
    std::string reason;
    // The reason is args[2] onward joined by spaces; it is empty when none is given.
    for (size_t i = 2; i < args.size(); ++i) reason += (i > 2 ? " " : "") + args[i];
    // The answer reports the count that Kick returns.
    return "ok\nkicked " + std::to_string(trade_->Kick(args[1], reason)) + "\n";
  }
  if (command == "drop-connections") {
    trade_->DropAll();
    prices_->DropAll();
    history_->DropAll();
    return "ok\n";
  }
  // Needs exactly a symbol and a finite pip count, e.g. "shock EURUSD 25". The shocked tick goes
  // through the same Publish path as a step.
  if (command == "shock" && args.size() == 3) {
    double pips = 0;
    if (!TryStrToFloat(arg(2), pips) || !std::isfinite(pips)) return "error: bad pips\n";
    TTickRecord tick;
    const int64_t now = UnixNow();
    if (!engine_->Shock(arg(1), pips, now, tick)) return "error: no product " + arg(1) + "\n";
    Publish({tick}, now);
    return "ok\n" + tick.Symbol + " " + std::to_string(tick.Bid) + " " + std::to_string(tick.Ask) +
           "\n";
  }
  if (command == "pause-prices" || command == "resume-prices") {
    paused_ = command == "pause-prices";
    return "ok\n";
  }
  return "error: unknown command; use status, broadcast <subject> <text>, kick <account> [reason], "
         "drop-connections, shock <symbol> <pips>, pause-prices, resume-prices\n";
}

void TDealerServer::AcceptAdmin() {
  // Drains every pending connection, because one newConnection signal may cover several.
  while (QLocalSocket* socket = admin_.nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // More than 64 KiB waiting without a complete command aborts the connection.
      if (socket->bytesAvailable() > 64 * 1024) {
        socket->abort();
        return;
      }
      QDataStream in(socket);
      // The transaction rolls back a partial QStringList, so readyRead can fire again with more
      // bytes and retry from the start.
      in.startTransaction();
      QStringList words;
      in >> words;
      if (!in.commitTransaction()) return;  // wait for the rest
      std::vector<std::string> args;
      for (const QString& w : words) args.push_back(w.toStdString());
      std::string answer = Admin(args);
      socket->write(answer.data(), static_cast<qint64>(answer.size()));
      // One command per connection: the answer is written and the socket closes; deleteLater runs
      // on disconnect.
      socket->disconnectFromServer();
    });
  }
}
