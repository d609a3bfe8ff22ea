#pragma once
// The session core: every price tick runs through the data model here
// (products, then positions and pending orders, then the bill summaries), the
// account's figures are recalculated once, and only then are the listeners
// told. The trading service's pushes, the state of the trading and price
// channels and the trade results are announced the same way, as signals.
//
// A listener connects with a context object (the view it feeds), so Qt
// disconnects it when the view goes; listeners run in the order they
// connected, on the main thread, within the tick or push that caused them.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/UTickRecord.h"
#include "protocol/UTradeWire.h"

class TAppDM;
class TTickUpdateObserver;

// What one close-all request did: the positions open when it was sent that
// are gone now, and those still open with the reason the dealer gave.
struct TCloseAllOutcome {
  struct TPosition {
    std::string BillId, Symbol;
  };
  int Requested = 0;
  int Closed = 0;
  std::vector<TPosition> Failed;
  std::string Reason;  // the result's text when a position stayed open
};

class TTradingSession : public QObject {
  Q_OBJECT
 public:
  enum class TChannel { Trading, Prices };
  Q_ENUM(TChannel)

  // Hooks the trading service's events and the channels of `dm`, which
  // outlives the session.
  explicit TTradingSession(TAppDM& dm);
  ~TTradingSession() override;
  TTradingSession(const TTradingSession&) = delete;
  TTradingSession& operator=(const TTradingSession&) = delete;

  // Makes the session the price store's observer (once); from then on every
  // accepted tick reaches ApplyTick.
  void ObservePrices();
  // One tick through the data model, the figures, then tickApplied and,
  // when a position moved, figuresChanged.
  void ApplyTick(const TTickRecord& tick);
  // Every product's latest price (its last tick, else the price it was
  // loaded with) through the data model, then the figures once: what the
  // figures are before the first tick, or for a report. Only figuresChanged
  // is announced.
  void Reprice();

  bool ChannelConnected(TChannel channel) const;

  // The account's open positions, as close-all would close them.
  int OpenPositionCount() const;
  // Sends close-all for the account and waits for its result in the
  // background; closeAllFinished tells what happened. A result that does not
  // come within the service's time-out ends the wait with the network
  // failure as the reason. False, with the reason, when it could not be sent
  // or one is still waiting.
  bool CloseAll(std::string& errorText);
  bool CloseAllWaiting() const { return closeAll_.has_value(); }

 signals:
  // After the data model took the tick and the figures were recalculated.
  void tickApplied(const TTickRecord& tick, bool positionsChanged);
  // The account's figures were recalculated (a tick, a push, a reprice).
  void figuresChanged();
  // Pushes, each after the data model took it (and the figures followed).
  void customerChanged();
  void productsChanged();
  void positionsChanged();
  void pendingOrdersChanged();
  void historyChanged();
  void mailsChanged();  // the dealer's broadcasts and messages
  void channelChanged(TTradingSession::TChannel channel, bool connected);
  // The channel answered nothing within its deadline; it is closed and
  // reconnected, so channelChanged(false) follows.
  void channelStalled(TTradingSession::TChannel channel);
  // Every trade result. `claimed`: its sender took it (an order dialog, a
  // close-all); the others (a dialog already closed) are for the window.
  void tradeResult(const TTradeResult& result, uint16_t pushCode, bool claimed);
  void closeAllFinished(const TCloseAllOutcome& outcome);

 private:
  struct TCloseAllWait {
    std::vector<TCloseAllOutcome::TPosition> Positions;
  };
  // The one place the account's figures are recalculated.
  void RecalcFigures();
  bool TickLists(const TTickRecord& tick);
  void HookService();
  void HookChannel(TChannel channel);
  void TradeResultArrived(uint16_t pushCode, const TTradeResult& result, bool claimed);
  void FinishCloseAll(int code);
  std::vector<TCloseAllOutcome::TPosition> OpenPositions() const;

  TAppDM& dm_;
  std::unique_ptr<TTickUpdateObserver> observer_;
  std::optional<TCloseAllWait> closeAll_;
  QTimer closeAllTimer_;
  struct TChannelHooks;
  std::vector<std::unique_ptr<TChannelHooks>> channelHooks_;
};

Q_DECLARE_METATYPE(TTickRecord)
Q_DECLARE_METATYPE(TTradeResult)
Q_DECLARE_METATYPE(TCloseAllOutcome)
