#pragma once
// The order dialogs free of any window: building the new-order and close
// requests, checking them with the rule book (model/UTradeRules.h) that the
// dealer applies too, the starting prices of stop-loss and take-profit boxes,
// the pending page's price for a side or kind, and the texts of an executed
// order.
//
// A ticket is made for one event from the product as it is now (and the
// customer); it keeps references only for as long as it lives.
#include <string>

#include "model/UTradeRules.h"

class TProductItem;
class TCustomerItem;
class TCustBillItem;
class TProducts;
class TSYSResources;

// What the new-order dialog's input page holds.
struct TNewOrderEntry {
  bool Pending = false;
  bool Sell = false;
  double Quantity = 0;    // the selected quantity, as the selector shows it
  double OrderPrice = 0;  // pending page only
  bool UseStop = false;
  double StopDistance = 0;
  bool UseLimit = false;
  double LimitDistance = 0;
};

class TOrderTicket {
 public:
  TOrderTicket(const TProductItem& product, const TCustomerItem& customer);

  // The rules this ticket checks with.
  const TTradeRules& Rules() const { return rules_; }
  // The customer's UnitSize / 100000.
  double LotFactor() const;
  // Whole lots of a selected quantity; a quantity a hair below a whole lot
  // (0.3 / 0.1) counts as that lot.
  int LotsOf(double quantity) const;
  // The selector's value of `lots` whole lots.
  double QuantityOf(int lots) const { return lots * LotFactor(); }

  // ---- New order ----
  void BuildNewOrder(const TNewOrderEntry& entry, TCustBillItem& request) const;
  // The first rule the request breaks, against the current prices.
  TTicketField CheckNewOrder(const TCustBillItem& request) const;
  // The pending page's price after choosing a side: the kind selector goes to
  // its first entry (take-profit) and a price that does not suit it moves to
  // HangPips points beyond the market.
  double PendingPriceForSide(bool sell, double price) const;
  // The pending page's price after choosing a kind.
  double PendingPriceForKind(bool sell, bool stopKind, double price) const;

  // ---- Open position ----
  // The price a position closes at now: Bid for a buy, Ask for a sell.
  double ClosingPrice(const TCustBillItem& position) const;
  // The price a ticked stop or limit box of a position starts with.
  double PositionStartingPrice(const TCustBillItem& position, bool isStop) const;
  void BuildCloseRequest(const TCustBillItem& position, double quantity, int mode,
                         TCustBillItem& request) const;
  // Lots still open in the position.
  static int RemainingLots(const TCustBillItem& bill);

  // ---- Pending order ----
  double PendingStartingPrice(const TCustBillItem& order, bool isStop) const;

 private:
  // 10^-Digit.
  double Point() const { return rules_.Point(); }

  const TProductItem& product_;
  const TCustomerItem& customer_;
  TTradeRules rules_;
};

// ---- Texts of a result ----

// The failed page's text of a result refused with `code`.
std::string RefusedResultText(TSYSResources& resources, int code);
// The done page's text of a new order executed as `billId` at `price`.
std::string NewOrderDoneText(TSYSResources& resources, TProducts& products,
                             const TCustBillItem& request, const std::string& billId, double price);
// The done page's text of an executed close: `position` as it was when the
// close was sent, `request` the close request; `mode` 0 is a market close.
std::string CloseDoneText(TSYSResources& resources, TProducts& products,
                          const TCustBillItem& position, const TCustBillItem& request, int mode,
                          const std::string& billId, double price);
