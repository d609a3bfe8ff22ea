/*
 * Validates order tickets for one product against its current prices, with no state beyond a
 * reference to the product. The price helpers (grid point, rounding, noise-tolerant comparison)
 * feed the four checks: market order, pending order, and changes to a position or to a pending
 * order. Each check returns the first field that breaks a rule, with stop judged before limit, or
 * None. The bounds come from helpers taking the product, side and whether it is the stop; they
 * also set `atLeast`, which picks the direction of the comparison.
 */
#include "model/UTradeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UProducts.h"

namespace {
// A millionth of a point: far below any price, far above the error of a
// sum of two prices.
constexpr double kNoise = 1e-6;

// Rejects NaN, infinities, zero and negatives. Callers test `!= 0` first, so zero means "none" and
// never reaches here.
bool IsPrice(double value) {
  return std::isfinite(value) && value > 0;
}
}  // namespace

TTradeRules::TTradeRules(const TProductItem& product) : product_(product) {}

// ---- Prices -----------------------------------------------------------------

double TTradeRules::Point() const {
  // For example, Digit 5 gives 1e-5 and Digit 2 gives 0.01.
  return std::pow(10.0, -PriceDecimals(product_));
}

double TTradeRules::RoundPrice(double price) const {
  return RoundTo(price, -PriceDecimals(product_));
}

bool TTradeRules::AtLeast(double value, double bound) const {
  // Tolerance is a millionth of a point: with Digit 5, a value 1e-12 below the bound still passes.
  return value >= bound - Point() * kNoise;
}

bool TTradeRules::AtMost(double value, double bound) const {
  return value <= bound + Point() * kNoise;
}

bool TTradeRules::SamePrice(double a, double b) const {
  return std::fabs(a - b) <= Point() * kNoise;
}

double TTradeRules::MarketPrice(bool sell) const {
  return GetPrice(product_, sell);
}

bool TTradeRules::Keeps(double value, double bound, bool atLeast) const {
  // Lets each check get its comparison direction from the bound helper's out-parameter or from the
  // side, without branching itself.
  return atLeast ? AtLeast(value, bound) : AtMost(value, bound);
}

// ---- Size and margin ----------------------------------------------------------

int TTradeRules::UnitSize(int customerUnitSize) const {
  // 0.1 x 100000 may come out a hair below 10000 in doubles.
  const double units = std::trunc(customerUnitSize / 100000.0 * product_.DAmount + 1e-9);
  // A lot no integer holds is none at all.
  return units > 0 && units <= std::numeric_limits<int>::max() ? static_cast<int>(units) : 0;
}

double TTradeRules::RequiredMargin(double amount, int leverage) const {
  // std::max turns a leverage of 0 or below into 1. For example, amount 100000, leverage 100 and
  // MRate 1 give 1000.00.
  return RoundTo(amount / std::max(leverage, 1) * product_.MRate, -2);
}

// ---- New orders -----------------------------------------------------------------

TTicketField TTradeRules::CheckMarketOrder(bool sell, double stop, double limit) const {
  // Overwritten by each bound helper before it is read.
  bool atLeast = false;
  if (stop != 0) {
    const double bound = NewOrderStopLimitBound(product_, sell, true, atLeast);
    // Only the user's stop is rounded, not the bound. With Digit 2, a stop of 1.234 is compared as
    // 1.23.
    if (!IsPrice(stop) || !Keeps(RoundPrice(stop), bound, atLeast)) return TTicketField::Stop;
  }
  if (limit != 0) {
    const double bound = NewOrderStopLimitBound(product_, sell, false, atLeast);
    if (!IsPrice(limit) || !Keeps(RoundPrice(limit), bound, atLeast)) return TTicketField::Limit;
  }
  return TTicketField::None;
}

std::string TTradeRules::PendingKind(bool sell, double orderPrice) const {
  const double market = MarketPrice(sell);
  // SamePrice keeps a price within noise of the market from counting as above it. Buy at or below
  // Ask, or sell above Bid, gives "EL"; buy above Ask, or sell at or below Bid, gives "ES".
  const bool above = RoundPrice(orderPrice) > market && !SamePrice(orderPrice, market);
  return sell == above ? "EL" : "ES";
}

TTicketField TTradeRules::CheckPendingOrder(bool sell, double orderPrice, double stop,
                                            double limit) const {
  if (!IsPrice(orderPrice)) return TTicketField::OrderPrice;
  const double open = RoundPrice(orderPrice);
  bool atLeast = false;
  // The bound helper is told only whether the kind is "ES"; it also sets `atLeast`.
  const double bound = PendingPriceBound(product_, sell, PendingKind(sell, open) == "ES", atLeast);
  if (!Keeps(open, bound, atLeast)) return TTicketField::OrderPrice;
  // The rounded order price, not the raw one, is the base that the stop and limit distances are
  // measured from.
  return CheckPendingStopLimit(sell, open, stop, limit);
}

TTicketField TTradeRules::CheckPendingStopLimit(bool sell, double orderPrice, double stop,
                                                double limit) const {
  // A sell's stop lies above its price, its limit below; a buy's the other way.
  if (stop != 0) {
    const double distance = product_.StopPips * Point();
    const double bound = RoundPrice(sell ? orderPrice + distance : orderPrice - distance);
    // Passing `sell` as atLeast requires a sell's stop at or above its bound and a buy's at or
    // below.
    if (!IsPrice(stop) || !Keeps(RoundPrice(stop), bound, sell)) return TTicketField::Stop;
  }
  if (limit != 0) {
    const double distance = product_.LimitPips * Point();
    const double bound = RoundPrice(sell ? orderPrice - distance : orderPrice + distance);
    // The opposite direction from the stop: a sell's limit must be at or below its bound.
    if (!IsPrice(limit) || !Keeps(RoundPrice(limit), bound, !sell)) return TTicketField::Limit;
  }
  return TTicketField::None;
}

// ---- Changes of stop and limit -------------------------------------------------------

TTicketField TTradeRules::CheckPositionChange(const TCustBillItem& position, double stop,
                                              double limit) const {
  // An itype of 0 is read as a sell.
  const bool sell = position.itype == 0;
  bool atLeast = false;
  // A stop equal to the bill's current one skips the check, so keeping an existing stop is never
  // refused when the market has moved toward it.
  if (stop != 0 && !SamePrice(stop, position.Stop)) {
    const double bound = RoundPrice(PositionStopLimitBound(product_, sell, true, atLeast));
    if (!IsPrice(stop) || !Keeps(RoundPrice(stop), bound, atLeast)) return TTicketField::Stop;
  }
  if (limit != 0 && !SamePrice(limit, position.Limit)) {
    // Unlike the stop's bound, this bound is compared without rounding.
    const double bound = PositionStopLimitBound(product_, sell, false, atLeast);
    if (!IsPrice(limit) || !Keeps(RoundPrice(limit), bound, atLeast)) return TTicketField::Limit;
  }
  return TTicketField::None;
}

TTicketField TTradeRules::CheckPendingChange(const TCustBillItem& order, double stop,
                                             double limit) const {
  // An unchanged value is passed as 0, which CheckPendingStopLimit treats as no stop or limit. The
  // distances are measured from the order's stored OpenPrice.
  return CheckPendingStopLimit(order.itype == 0, order.OpenPrice,
                               SamePrice(stop, order.Stop) ? 0 : stop,
                               SamePrice(limit, order.Limit) ? 0 : limit);
}
