#pragma once
// The rule book: the trading rules that the terminal's order tickets and the
// dealer both apply (the size of a lot, the margin an order holds, the
// distances of stops, limits and pending prices, rounding to the product's
// decimals), so that an order the ticket lets through is one the dealer
// accepts and one the dealer refuses never leaves the ticket.
//
// Prices are compared on the product's grid of points (10^-Digit): a
// difference of a millionth of a point is the noise of double arithmetic,
// never a price. Stops and limits are prices, 0 meaning none; a value that is
// not a finite positive price breaks its rule. They are judged as the dealer
// stores them: taken to Digit decimals.
#include <string>

class TCustBillItem;
class TProductItem;

// The part of an order a rule refuses.
enum class TTicketField { None, Quantity, OrderPrice, Stop, Limit };

class TTradeRules {
 public:
  // The rules against the product's current prices; the product must outlive them.
  explicit TTradeRules(const TProductItem& product);

  // ---- Prices ----
  // 10^-Digit.
  double Point() const;
  // To Digit decimals, halves to the even neighbour.
  double RoundPrice(double price) const;
  bool AtLeast(double value, double bound) const;
  bool AtMost(double value, double bound) const;
  bool SamePrice(double a, double b) const;
  // The price an order on `sell` side opens at now: Bid for a sell, Ask for a buy.
  double MarketPrice(bool sell) const;

  // ---- Size and margin ----
  // Units of one lot for a customer whose UnitSize is `customerUnitSize`
  // (100000 a standard lot): trunc(customerUnitSize / 100000 x DAmount), a
  // hair below a whole unit counting as it; 0 when that is no int.
  int UnitSize(int customerUnitSize) const;
  // The margin `amount` units hold at `leverage`: amount / leverage x MRate,
  // to the cent. A leverage below 1 is none: the full value is held.
  double RequiredMargin(double amount, int leverage) const;

  // ---- New orders ----
  // A market order opening now: its stop and limit keep StopPips and
  // LimitPips x dUnit from the price it opens at.
  TTicketField CheckMarketOrder(bool sell, double stop, double limit) const;
  // The kind a pending order waits as ("ES" or "EL"), from where its price
  // lies against the market: a buy above Ask and a sell at or below Bid wait
  // as stop entries, the others as limit entries.
  std::string PendingKind(bool sell, double orderPrice) const;
  // A pending order: its price keeps HangPips x dUnit from the market on the
  // side of its kind; its stop and limit keep StopPips and LimitPips points
  // from its price, the bounds taken to Digit decimals.
  TTicketField CheckPendingOrder(bool sell, double orderPrice, double stop, double limit) const;

  // ---- Changes of stop and limit ----
  // Only a value that differs from the bill's and is not 0 is judged.
  // An open position: measured from the price it closes at (Ask for a sell,
  // Bid for a buy) in dUnit; the stop's bound taken to Digit decimals.
  TTicketField CheckPositionChange(const TCustBillItem& position, double stop, double limit) const;
  // A pending order: measured from its order price, as when it was placed.
  TTicketField CheckPendingChange(const TCustBillItem& order, double stop, double limit) const;

 private:
  bool Keeps(double value, double bound, bool atLeast) const;
  TTicketField CheckPendingStopLimit(bool sell, double orderPrice, double stop, double limit) const;

  const TProductItem& product_;
};
