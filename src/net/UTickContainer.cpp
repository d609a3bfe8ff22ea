/*
 * Keeps a bounded history of recent ticks for each symbol, fed by a compressed, auto-reconnecting
 * price client. OnIPClientRecvDataX splits each tick message into fixed-size records; UpdateTick
 * checks each record, restamps it with local time, appends it to the matching TSymbolTicks and
 * hands it to every registered observer. The collection's Mutex guards the symbols and their
 * index, and each TSymbolTicks guards its own history and update time with lock_. observerLock_
 * guards the observer list and is taken while Mutex is held during an update. Prices count as
 * stale when the link is down or when a symbol has gone without a tick for longer than
 * StaleAfterMs since its last tick or since activation.
 */
#include "net/UTickContainer.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include "protocol/UEnvelope.h"
#include "protocol/UTickWire.h"

namespace {

// Steady-clock milliseconds, unaffected by changes to the wall clock; these values are only
// compared with each other.
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The record's symbol as the wire has it: up to the first NUL, at most 8.
std::string_view WireSymbol(const TTickRecord& tick) {
  std::string_view symbol(tick.Symbol);
  // find returns npos when there is no NUL, so min caps the symbol at kTickSymbolSize.
  symbol = symbol.substr(0, std::min(symbol.find('\0'), kTickSymbolSize));
  return symbol;
}

}  // namespace

// ---- TSymbolTicks ----------------------------------------------------------

const TPropertyTable& TSymbolTicks::PropertyTable() {
  // Built once, on the first call, as a function-local static.
  static const TPropertyTable table =
      TPropertyTableBuilder<TSymbolTicks>("TSymbolTicks", &TCollectionItemEx::PropertyTable())
          .Add<&TSymbolTicks::Symbol>("Symbol")
          .Add<&TSymbolTicks::DSymbol>("DSymbol")
          .Add<&TSymbolTicks::Pips>("Pips")
          .Add<&TSymbolTicks::dUnit>("dUnit")
          .Add<&TSymbolTicks::Digit>("Digit")
          .Build();
  return table;
}

int TSymbolTicks::TickCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(history_.size());
}

bool TSymbolTicks::GetLastTick(TTickRecord& tick) const {
  std::lock_guard guard(lock_);
  if (history_.empty()) return false;
  tick = history_.back();
  return true;
}

void TSymbolTicks::ClearHistory() {
  std::lock_guard guard(lock_);
  history_.clear();
}

int64_t TSymbolTicks::LastUpdate() const {
  std::lock_guard guard(lock_);
  return lastUpdate_;
}

// Counts the decimals of a price unit: 0.01 gives x = 100 and so 2; 1 gives 0; anything below
// 0.001, except exactly 0, gives 4.
int TSymbolTicks::DigitOfUnit(double unit) {
  double x = unit * 10000;
  if (x >= 10000) return 0;
  if (x >= 1000) return 1;
  if (x >= 100) return 2;
  if (x >= 10) return 3;
  return unit == 0 ? 0 : 4;
}

void TSymbolTicks::AppendTick(const TTickRecord& tick) {
  std::lock_guard guard(lock_);
  history_.push_back(tick);
  while (history_.size() > static_cast<size_t>(std::max(Depth, 0))) history_.pop_front();
  lastUpdate_ = MonotonicMs();
}

// ---- TTickContainer --------------------------------------------------------

namespace {
// The key function of the symbols_ index; it assumes every item is a TSymbolTicks.
const std::string& SymbolOf(const TCollectionItemEx& item) {
  return static_cast<const TSymbolTicks&>(item).Symbol;
}
}  // namespace

TTickContainer::TTickContainer()
    : TCollectionOf<TSymbolTicks>("TTickContainer"),
      symbols_(&SymbolOf),
      client_(std::make_unique<TIPClientX>()) {
  client_->Compress = true;
  client_->AutoReconnect = true;
  client_->OnRecvDataX = [this](TIPClientX*, const std::string&, std::string_view data,
                                uint16_t code, int) { OnIPClientRecvDataX(data, code); };
}

TTickContainer::~TTickContainer() {
  SetActive(false);
  client_->OnRecvDataX = nullptr;
}

TSymbolTicks* TTickContainer::AddSymbol(const std::string& symbol, const std::string& dSymbol,
                                        double unit, int pips) {
  std::lock_guard guard(Mutex());
  TSymbolTicks* item = nullptr;
  // A duplicate symbol returns the existing item, and the other arguments are ignored.
  if (FindSymbol(symbol, item)) return item;
  item = Add();
  item->Symbol = symbol;
  // The item is indexed only after Symbol is set, so it is filed under its key.
  symbols_.Appended(*this, item);
  item->DSymbol = dSymbol;
  item->dUnit = unit;
  item->Pips = pips;
  item->Digit = TSymbolTicks::DigitOfUnit(unit);
  // Depth is copied when the symbol is added; a later change to HistoryDepth leaves existing
  // symbols as they are.
  item->Depth = HistoryDepth;
  return item;
}

TSymbolTicks* TTickContainer::FirstOf(std::string_view symbol) {
  const auto& items = symbols_.Find(*this, symbol);
  return items.empty() ? nullptr : static_cast<TSymbolTicks*>(items.front());
}

bool TTickContainer::FindSymbol(std::string_view symbol, TSymbolTicks*& item) {
  std::lock_guard guard(Mutex());
  TSymbolTicks* found = FirstOf(symbol);
  // item is left untouched when the symbol is unknown.
  if (found) item = found;
  return found != nullptr;
}

bool TTickContainer::GetLastTick(std::string_view symbol, TTickRecord& tick) {
  std::lock_guard guard(Mutex());
  TSymbolTicks* item = nullptr;
  if (!FindSymbol(symbol, item)) return false;
  item->GetLastTick(tick);
  return true;
}

std::vector<TTickRecord> TTickContainer::GetLastTicks() {
  std::lock_guard guard(Mutex());
  std::vector<TTickRecord> ticks;
  TTickRecord tick;
  // Symbols that have no tick yet are skipped.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetLastTick(tick)) ticks.push_back(tick);
  return ticks;
}

bool TTickContainer::GetLastTicks(uint8_t* buffer, size_t capacity, size_t& length) {
  length = 0;
  for (const auto& tick : GetLastTicks()) {
    // Only whole records are written; with room for 2.5 records, two are written and length is two
    // record sizes. The result is always true.
    if (length + kTickRecordSize > capacity) break;
    EncodeTickRecord(tick, buffer + length);
    length += kTickRecordSize;
  }
  return true;
}

void TTickContainer::AddObserver(TCollectionEx* observer) {
  std::lock_guard guard(observerLock_);
  // Adding the same observer twice has no effect.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TTickContainer::RemoveObserver(TCollectionEx* observer) {
  std::lock_guard guard(observerLock_);
  std::erase(observers_, observer);
}

bool TTickContainer::PriceIsStale(std::string_view symbol, int64_t* ageMs) {
  // An inactive container never reports stale prices.
  if (!active_) return false;
  int64_t since = activeSince_;
  {
    std::lock_guard guard(Mutex());
    if (TSymbolTicks* item = FirstOf(symbol))
      if (item->LastUpdate() != 0) since = item->LastUpdate();
  }
  const int64_t age = MonotonicMs() - since;
  if (ageMs) *ageMs = age;
  return !LinkUp() || age > StaleAfterMs;
}

int TTickContainer::StaleSeconds(std::string_view symbol) {
  int64_t ageMs = 0;
  // -1 when the price is fresh; seconds are rounded down, so 2500 ms gives 2.
  return PriceIsStale(symbol, &ageMs) ? static_cast<int>(ageMs / 1000) : -1;
}

void TTickContainer::SetActive(bool value) {
  // Set only when switching from inactive to active, so a repeated SetActive(true) keeps the first
  // time.
  if (value && !active_) activeSince_ = MonotonicMs();
  active_ = value;
  if (!value) {
    client_->SetConnected(false);
    return;
  }
  // Host, port and firewall are copied only when not connected, so changes take effect on the next
  // connect.
  if (client_->Connected()) return;
  client_->RemoteHost = TickHost;
  client_->RemotePort = TickPort;
  client_->Firewall = Firewall;
  try {
    client_->SetConnected(true);
  } catch (const std::exception& e) {
    Log(std::string("TTickContainer.SetActive Failed ") + e.what());
  }
}

void TTickContainer::OnIPClientRecvDataX(std::string_view data, uint16_t code) {
  // A message whose length is not a whole number of records is dropped entirely; otherwise the
  // records are applied in order.
  if (code != kTickMessageCode || data.empty()) return;
  if (data.size() % kTickRecordSize != 0) {
    Log("TTickContainer.OnIPClientRecvDataX  Failed");
    return;
  }
  TTickRecord tick;
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t at = 0; at < data.size(); at += kTickRecordSize) {
    DecodeTickRecord(p + at, tick);
    UpdateTick(tick);
  }
}

void TTickContainer::UpdateTick(const TTickRecord& tick) {
  // Ticks with a zero bid are skipped without a log line; refused ticks are logged through
  // LogOncePerMinute keyed by the symbol.
  if (tick.Bid == 0) return;
  std::string_view symbol = WireSymbol(tick);
  if (const char* fault = TickFault(tick)) {
    LogOncePerMinute(symbol, "TTickContainer.UpdateTick refused a tick of " + std::string(symbol) +
                                 ": " + fault);
    return;
  }
  TTickRecord stamped = tick;
  // The sender's time is replaced by the local Unix time at receipt.
  stamped.Time = static_cast<int32_t>(UnixNow());
  std::lock_guard guard(Mutex());
  if (!active_) return;
  // Ticks for symbols that were never added are dropped.
  if (TSymbolTicks* item = FirstOf(symbol)) {
    item->AppendTick(stamped);
    DoUpdateTick(stamped, item->DSymbol);
  }
}

void TTickContainer::DoUpdateTick(const TTickRecord& tick, const std::string& /*dSymbol*/) {
  std::lock_guard guard(observerLock_);
  size_t count = observers_.size();
  // The bound is re-checked against the current size and active_, so the loop stops if the list
  // shrinks or the container is deactivated during a call; an observer that throws is logged and
  // the rest are still called.
  for (size_t i = 0; i < count && i < observers_.size() && active_; ++i) {
    TCollectionEx* observer = observers_[i];
    try {
      observer->UpdateTick(tick);
    } catch (...) {
      Log("!!! Except TTickContainer.DoUpdateTick  " + observer->ClassName());
    }
  }
}

// ---- TTickUpdateObserver ---------------------------------------------------

TTickUpdateObserver::TTickUpdateObserver()
    : TCollectionEx("TTickUpdateObserver", [] { return std::make_unique<TCollectionItemEx>(); }) {}

void TTickUpdateObserver::UpdateTick(const TTickRecord& tick) {
  // Forwards the tick under the observer's own Mutex.
  std::lock_guard guard(Mutex());
  if (OnTickUpdate) OnTickUpdate(this, tick);
}
