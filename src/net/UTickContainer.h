#pragma once
// The live price store: the price stream's connection, the latest ticks of
// every symbol, and the observers every accepted tick is handed to.
//
// Lock order while a tick is distributed: the store's list lock, one
// symbol's lock (released before notification), the observer-list lock,
// then an observer's own list lock.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Public/USerializer.h"
#include "Public/UTickRecord.h"
#include "model/UKeyIndex.h"
#include "net/UIPServer.h"

class TSymbolTicks : public TRecord<TSymbolTicks, TCollectionItemEx> {
 public:
  std::string Symbol;   // product code
  std::string DSymbol;  // the product's display (data) symbol
  int32_t Pips = 0;
  double dUnit = 0;   // price unit
  int32_t Digit = 0;  // decimals derived from dUnit
  int Depth = 30;     // the most ticks kept

  static const TPropertyTable& PropertyTable();

  int TickCount() const;
  // The newest tick; false, `tick` untouched, while the history is empty.
  bool GetLastTick(TTickRecord& tick) const;
  void ClearHistory();
  // Milliseconds of the monotonic clock at the last accepted tick.
  int64_t LastUpdate() const;

  // Decimal places of a price unit: 0 from 1 up, 4 below 0.001.
  static int DigitOfUnit(double unit);

 private:
  friend class TTickContainer;
  void AppendTick(const TTickRecord& tick);

  mutable std::mutex lock_;
  std::deque<TTickRecord> history_;  // oldest first
  int64_t lastUpdate_ = 0;
};

class TTickContainer : public TCollectionOf<TSymbolTicks> {
 public:
  TTickContainer();
  ~TTickContainer() override;

  int TickPort = 0;
  int HistoryDepth = 30;
  std::string TickHost;
  TFirewall Firewall;

  // The item of `symbol` (any case); a new one when absent, with the digits
  // of `unit` and the store's HistoryDepth. An existing item stays unchanged.
  TSymbolTicks* AddSymbol(const std::string& symbol, const std::string& dSymbol, double unit,
                          int pips);
  bool FindSymbol(std::string_view symbol, TSymbolTicks*& item);
  // True when the symbol is known; `tick` is filled only when it has ticked.
  bool GetLastTick(std::string_view symbol, TTickRecord& tick);
  // The newest tick of every symbol that has one, in list order.
  std::vector<TTickRecord> GetLastTicks();
  // The same as 45-byte wire records into `buffer`, as many as `capacity`
  // holds; `length` gets the bytes written.
  bool GetLastTicks(uint8_t* buffer, size_t capacity, size_t& length);

  void AddObserver(TCollectionEx* observer);
  void RemoveObserver(TCollectionEx* observer);

  // ---- Freshness ----
  // A symbol's price is stale once the stream runs and its link is down or
  // stalled, or it has not ticked for StaleAfterMs (counted from the start
  // of the stream for a symbol that has not ticked yet). `ageMs` receives
  // how old its price is.
  int StaleAfterMs = 30000;
  bool PriceIsStale(std::string_view symbol, int64_t* ageMs = nullptr);
  // The whole seconds a stale price has aged; -1 while it is fresh.
  int StaleSeconds(std::string_view symbol);
  // The stream runs and its connection stands.
  bool LinkUp() const { return active_ && client_->Connected(); }

  bool Active() const { return active_; }
  // True starts the stream (connecting with the host, port and proxy
  // settings); false stops storing ticks and disconnects.
  void SetActive(bool value);

  // Stamps the tick with the local clock, stores it with its symbol and
  // notifies the observers. Ticks with a zero bid or of unknown symbols,
  // and every tick while the store is not active, change nothing; a tick
  // out of range (TickFault) is refused with a log line, at most one a
  // minute per symbol.
  void UpdateTick(const TTickRecord& tick) override;

  TIPClientX& Client() { return *client_; }

 protected:
  virtual void DoUpdateTick(const TTickRecord& tick, const std::string& dSymbol);

 private:
  void OnIPClientRecvDataX(std::string_view data, uint16_t code);

  TSymbolTicks* FirstOf(std::string_view symbol);  // under the list lock

  TKeyIndex symbols_;
  std::unique_ptr<TIPClientX> client_;
  std::vector<TCollectionEx*> observers_;
  std::recursive_mutex observerLock_;
  bool active_ = false;
  int64_t activeSince_ = 0;  // monotonic ms
};

// Lets a window observe the store: every tick fires OnTickUpdate.
class TTickUpdateObserver : public TCollectionEx {
 public:
  TTickUpdateObserver();
  std::function<void(TTickUpdateObserver* sender, const TTickRecord& tick)> OnTickUpdate;
  void UpdateTick(const TTickRecord& tick) override;
};
