/*
 * Connects the trading service and the price feed to the views through Qt signals. The constructor
 * hooks the service's change events and the connect, disconnect and stall events of both channels.
 * The channel hooks run in front of the handlers already there, which the destructor puts back.
 * Ticks arrive through an observer, registered only by ObservePrices. They update the product,
 * position, pending and summary lists, and the figures are recalculated only when positions moved.
 * A close-all is tracked from sending until its result push or the time-out. It is then compared
 * against the positions that were open when it was sent.
 */
#include "client/UTradingSession.h"

#include <exception>
#include <functional>
#include <mutex>

#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "net/UIPServer.h"
#include "net/UTickContainer.h"

// A channel's connect and disconnect events, chained in front of the
// handlers it had, which are given back when the session goes.
struct TTradingSession::TChannelHooks {
  using TEvent = std::function<void(TIPClientBase*, const std::string&, int)>;
  // The destructor writes the saved handlers back into this channel, so the channel must outlive
  // the session.
  TIPClientBase& Channel;
  TEvent PreviousConnected, PreviousDisconnected, PreviousStalled;
};

TTradingSession::TTradingSession(TAppDM& dm)
    : dm_(dm), observer_(std::make_unique<TTickUpdateObserver>()) {
  // The observer only gets ticks after ObservePrices adds it; the destructor removes it either
  // way.
  observer_->OnTickUpdate = [this](TTickUpdateObserver*, const TTickRecord& tick) {
    ApplyTick(tick);
  };
  closeAllTimer_.setSingleShot(true);
  // No result within the time-out ends the close-all as a network failure.
  connect(&closeAllTimer_, &QTimer::timeout, this,
          [this] { FinishCloseAll(result_code::kNetwork); });
  HookService();
  HookChannel(TChannel::Trading);
  HookChannel(TChannel::Prices);
}

TTradingSession::~TTradingSession() {
  dm_.Ticks->RemoveObserver(observer_.get());
  // The installed lambdas capture `this` and the hooks pointer, so the previous handlers must be
  // back before both are destroyed.
  for (const auto& hooks : channelHooks_) {
    hooks->Channel.OnConnected = hooks->PreviousConnected;
    hooks->Channel.OnDisconnected = hooks->PreviousDisconnected;
    hooks->Channel.OnStalled = hooks->PreviousStalled;
  }
  TClientTrading& t = *dm_.Trading;
  // Clears every event whose lambda captures `this`, so the service calls nothing on a destroyed
  // session.
  t.OnProductsChange = t.OnCustomerChange = t.OnBillsChange = t.OnPendBillsChange =
      t.OnHistoryChange = t.OnMailsChange = t.OnResynchronised = nullptr;
  t.OnTradeResult = nullptr;
}

// ---- Prices ------------------------------------------------------------------

void TTradingSession::ObservePrices() {
  dm_.Ticks->AddObserver(observer_.get());
}

// Reports only whether the position list changed; price changes to pending orders or summaries
// alone trigger no recalculation.
bool TTradingSession::TickLists(const TTickRecord& tick) {
  dm_.Products->UpdateTick(tick);
  dm_.Bills->UpdateTick(tick);
  dm_.PendBills->UpdateTick(tick);
  dm_.BillSumms->UpdateTick(tick);
  return dm_.Bills->Changed;
}

void TTradingSession::ApplyTick(const TTickRecord& tick) {
  const bool moved = TickLists(tick);
  // Figures are recalculated before tickApplied is emitted, so its listeners already see the new
  // values.
  if (moved) RecalcFigures();
  emit tickApplied(tick, moved);
  if (moved) emit figuresChanged();
}

void TTradingSession::Reprice() {
  std::vector<TTickRecord> prices;
  {
    TProducts& products = *dm_.Products;
    std::lock_guard lock(products.Mutex());
    for (int i = 0; i < products.Count(); ++i) {
      const TProductItem& product = *products.Items(i);
      TTickRecord tick;
      // Without a last tick, the product's own bid and ask are used; a price with either side zero
      // or below is skipped.
      if (!dm_.Ticks->GetLastTick(product.Symbol, tick)) {
        tick.Symbol = product.Symbol;
        tick.Bid = product.Bid;
        tick.Ask = product.Ask;
      }
      if (tick.Bid > 0 && tick.Ask > 0) prices.push_back(tick);
    }
  }
  for (const TTickRecord& tick : prices) TickLists(tick);
  // Unlike ApplyTick, this always recalculates and announces the figures, even when no price was
  // found.
  RecalcFigures();
  emit figuresChanged();
}

void TTradingSession::RecalcFigures() {
  dm_.Customer->Recalc(false);
}

// ---- Pushes --------------------------------------------------------------------

void TTradingSession::HookService() {
  TClientTrading& t = *dm_.Trading;
  t.OnProductsChange = [this](TClientTrading*) { emit productsChanged(); };
  t.OnCustomerChange = [this](TClientTrading*) {
    RecalcFigures();
    emit customerChanged();
    emit figuresChanged();
  };
  t.OnBillsChange = [this](TClientTrading*) {
    RecalcFigures();
    emit positionsChanged();
    emit figuresChanged();
  };
  t.OnPendBillsChange = [this](TClientTrading*) {
    RecalcFigures();  // pending orders may count toward the margin
    emit pendingOrdersChanged();
    emit figuresChanged();
  };
  t.OnHistoryChange = [this](TClientTrading*) { emit historyChanged(); };
  // One recalculation and all five signals for the four lists taken over together.
  t.OnResynchronised = [this](TClientTrading*) {
    RecalcFigures();
    emit customerChanged();
    emit positionsChanged();
    emit pendingOrdersChanged();
    emit historyChanged();
    emit figuresChanged();
  };
  t.OnMailsChange = [this](TClientTrading*) { emit mailsChanged(); };
  t.OnTradeResult = [this](uint16_t pushCode, const TTradeResult& result, bool claimed) {
    TradeResultArrived(pushCode, result, claimed);
  };
}

void TTradingSession::HookChannel(TChannel channel) {
  TIPClientBase& client = channel == TChannel::Trading
                              ? static_cast<TIPClientBase&>(dm_.Trading->Channel())
                              : static_cast<TIPClientBase&>(dm_.Ticks->Client());
  // The current handlers are saved before they are replaced, so each new handler calls the old one
  // first and then emits.
  auto hooks = std::make_unique<TChannelHooks>(
      TChannelHooks{client, client.OnConnected, client.OnDisconnected, client.OnStalled});
  // The raw pointer stays valid: the object is owned by a unique_ptr in channelHooks_, and growing
  // the vector moves only the pointers.
  TChannelHooks* h = hooks.get();
  client.OnConnected = [this, h, channel](TIPClientBase* sender, const std::string& host,
                                          int port) {
    if (h->PreviousConnected) h->PreviousConnected(sender, host, port);
    emit channelChanged(channel, true);
  };
  client.OnDisconnected = [this, h, channel](TIPClientBase* sender, const std::string& host,
                                             int port) {
    if (h->PreviousDisconnected) h->PreviousDisconnected(sender, host, port);
    emit channelChanged(channel, false);
  };
  client.OnStalled = [this, h, channel](TIPClientBase* sender, const std::string& host, int port) {
    if (h->PreviousStalled) h->PreviousStalled(sender, host, port);
    emit channelStalled(channel);
  };
  channelHooks_.push_back(std::move(hooks));
}

bool TTradingSession::ChannelConnected(TChannel channel) const {
  return channel == TChannel::Trading ? dm_.Trading->Connected() : dm_.Ticks->Client().Connected();
}

// ---- Trade results and close-all ---------------------------------------------------

void TTradingSession::TradeResultArrived(uint16_t pushCode, const TTradeResult& result,
                                         bool claimed) {
  // The result of the close-all we sent is ours; the positions it closed
  // were pushed before it.
  const bool ours = pushCode == trade_code::kCloseAllResult && closeAll_;
  if (ours) {
    const bool executed = result.Status == kTradeStatusExecuted;
    FinishCloseAll(executed ? 0 : result.Code);
  }
  // A close-all result the session took is reported as claimed, even when no dialog received it.
  emit tradeResult(result, pushCode, claimed || ours);
}

std::vector<TCloseAllOutcome::TPosition> TTradingSession::OpenPositions() const {
  std::vector<TCloseAllOutcome::TPosition> positions;
  TCustBills& bills = *dm_.Bills;
  std::lock_guard lock(bills.Mutex());
  // Only the positions of the current customer's account are listed, read under the bills lock.
  for (const TCollectionItemEx* item : bills.BillsOfAccount(dm_.Customer->CustId)) {
    const auto& bill = static_cast<const TCustBillItem&>(*item);
    positions.push_back({bill.BillId, bill.Symbol});
  }
  return positions;
}

int TTradingSession::OpenPositionCount() const {
  return static_cast<int>(OpenPositions().size());
}

bool TTradingSession::CloseAll(std::string& errorText) {
  // Only one close-all may wait at a time.
  if (closeAll_) {
    errorText = dm_.Resources->GetText("", "ResCloseAllWaiting", "平仓所有正在进行, 请等待结果.");
    return false;
  }
  // Positions are captured before sending, so FinishCloseAll can later see which of them are gone.
  std::vector<TCloseAllOutcome::TPosition> positions = OpenPositions();
  if (!dm_.Trading->CloseAll(dm_.Customer->CustId)) {
    errorText = dm_.Trading->CodeText(result_code::kNetwork, default_text::kNetwork);
    return false;
  }
  // The wait starts only once the send succeeded; the timer runs for the service's TimeOut in
  // milliseconds.
  closeAll_ = TCloseAllWait{std::move(positions)};
  closeAllTimer_.start(dm_.Trading->TimeOut);
  return true;
}

void TTradingSession::FinishCloseAll(int code) {
  // Whichever comes second, the result or the time-out, finds no wait and does nothing.
  if (!closeAll_) return;
  closeAllTimer_.stop();
  TCloseAllOutcome outcome;
  outcome.Requested = static_cast<int>(closeAll_->Positions.size());
  for (const TCloseAllOutcome::TPosition& position : closeAll_->Positions) {
    // A position counts as closed when it is no longer in the bill list. Of 3 requested with 1
    // still found, Closed is 2 and Failed holds that one.
    if (dm_.Bills->FindBill(position.BillId))
      outcome.Failed.push_back(position);
    else
      ++outcome.Closed;
  }
  // The wait is cleared before the signal, so a handler of closeAllFinished may start a new
  // close-all.
  closeAll_.reset();
  // Remaining positions with code 0 still get a reason, using the generic trade error text.
  if (!outcome.Failed.empty() || code != 0)
    outcome.Reason =
        dm_.Trading->CodeText(code ? code : result_code::kTradeError, default_text::kTrade);
  LogFmt("TTradingSession close-all: %d of %d closed, result %d", outcome.Closed,
         outcome.Requested, code);
  emit closeAllFinished(outcome);
}
