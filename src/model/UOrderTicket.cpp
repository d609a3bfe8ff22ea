#include "model/UOrderTicket.h"

#include <cmath>

#include "Public/UNumbers.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"

namespace {
// Whole units of a product of two exact-looking decimals (0.3 / 0.1 is
// 2.9999999999999996 in doubles): a hair below a whole number counts as it.
int WholeOf(double value) {
  return static_cast<int>(std::trunc(value + 1e-9));
}

bool IsSell(const TCustBillItem& bill) {
  return bill.itype == 0;
}
}  // namespace

TOrderTicket::TOrderTicket(const TProductItem& product, const TCustomerItem& customer)
    : product_(product), customer_(customer) {}

double TOrderTicket::Point() const {
  return std::pow(10.0, -PriceDecimals(product_));
}

double TOrderTicket::LotFactor() const {
  return customer_.LotUnit();
}

int TOrderTicket::LotsOf(double quantity) const {
  const double factor = LotFactor();
  return factor > 0 ? WholeOf(quantity / factor) : 0;
}

// Prices are compared as the dealer does: a difference far below one point
// is noise of the double arithmetic, not a price.
bool TOrderTicket::AtLeast(double value, double bound) const {
  return value >= bound - Point() * 1e-6;
}
bool TOrderTicket::AtMost(double value, double bound) const {
  return value <= bound + Point() * 1e-6;
}
bool TOrderTicket::SamePrice(double a, double b) const {
  return std::fabs(a - b) <= Point() * 1e-6;
}
double TOrderTicket::Round(double value) const {
  return RoundTo(value, -PriceDecimals(product_));
}

// ---- New order --------------------------------------------------------------

const char* TOrderTicket::PendingKind(bool sell, double orderPrice, double marketPrice) {
  const bool above = orderPrice > marketPrice;
  return sell == above ? "EL" : "ES";
}

void TOrderTicket::BuildNewOrder(const TNewOrderEntry& entry, TCustBillItem& request) const {
  request.Assign(TCustBillItem());
  const bool sell = entry.Sell;
  request.Symbol = product_.Symbol;
  request.CustId = customer_.CustId;
  request.itype = sell ? 0 : 1;
  if (entry.Pending) {
    request.OpenPrice = entry.OrderPrice;
    request.Price = sell ? product_.Bid : product_.Ask;
    request.stype = PendingKind(sell, request.OpenPrice, request.Price);
  } else {
    request.stype = "MO";
    request.OpenPrice = sell ? product_.Bid : product_.Ask;
    request.ClosePrice = sell ? product_.Ask : product_.Bid;
  }
  request.dUnit = product_.dUnit;
  request.UnitSize = WholeOf(LotFactor() * product_.DAmount);
  request.Leverage = customer_.Leverage;
  request.Qty = LotsOf(entry.Quantity);
  request.Amount = request.Qty * request.UnitSize;
  const double open = request.OpenPrice;
  request.Stop =
      entry.UseStop ? Round(sell ? open + entry.StopDistance : open - entry.StopDistance) : 0;
  request.Limit =
      entry.UseLimit ? Round(sell ? open - entry.LimitDistance : open + entry.LimitDistance) : 0;
  request.PipValue = request.Amount * request.dUnit * product_.Rate;
  request.usedMrg =
      request.Leverage != 0 ? double(request.Amount) / request.Leverage * product_.MRate : 0;
  request.State = entry.Pending ? 2 : 1;
}

TTicketField TOrderTicket::CheckNewOrder(const TCustBillItem& request) const {
  const bool sell = IsSell(request);
  bool atLeast = false;
  auto breaks = [&](double value, double bound) {
    return atLeast ? !AtLeast(value, bound) : !AtMost(value, bound);
  };
  if (request.stype == "MO") {
    if (request.Stop != 0) {
      const double bound = NewOrderStopLimitBound(product_, sell, true, atLeast);
      if (breaks(request.Stop, bound)) return TTicketField::Stop;
    }
    if (request.Limit != 0) {
      const double bound = NewOrderStopLimitBound(product_, sell, false, atLeast);
      if (breaks(request.Limit, bound)) return TTicketField::Limit;
    }
  } else {
    const double open = request.OpenPrice;
    if (!(open > 0)) return TTicketField::OrderPrice;
    const double bound = PendingPriceBound(product_, sell, request.stype == "ES", atLeast);
    if (breaks(open, bound)) return TTicketField::OrderPrice;
    const double stopDistance = product_.StopPips * Point();
    const double limitDistance = product_.LimitPips * Point();
    if (request.Stop != 0 && (sell ? !AtLeast(request.Stop, Round(open + stopDistance))
                                   : !AtMost(request.Stop, Round(open - stopDistance))))
      return TTicketField::Stop;
    if (request.Limit != 0 && (sell ? !AtMost(request.Limit, Round(open - limitDistance))
                                    : !AtLeast(request.Limit, Round(open + limitDistance))))
      return TTicketField::Limit;
  }
  if (request.Qty <= 0) return TTicketField::Quantity;
  return TTicketField::None;
}

double TOrderTicket::PendingPriceForSide(bool sell, double price) const {
  const double hang = product_.HangPips * Point();
  if (sell) {
    const double least = Round(product_.Bid + hang);
    return price == 0 || !AtLeast(price, least) ? least : price;
  }
  const double most = Round(product_.Ask - hang);
  return price == 0 || !AtMost(price, most) ? most : price;
}

double TOrderTicket::PendingPriceForKind(bool sell, bool stopKind, double price) const {
  const double hang = product_.HangPips * Point();
  const double market = sell ? product_.Bid : product_.Ask;
  // A sell stop and a buy limit wait below the market, the others above it.
  const bool below = sell == stopKind;
  const double bound = Round(below ? market - hang : market + hang);
  const bool keeps = price != 0 && (below ? AtMost(price, bound) : AtLeast(price, bound));
  return keeps ? price : bound;
}

// ---- Open position ----------------------------------------------------------

double TOrderTicket::ClosingPrice(const TCustBillItem& position) const {
  return IsSell(position) ? product_.Ask : product_.Bid;
}

double TOrderTicket::PositionStartingPrice(const TCustBillItem& position, bool isStop) const {
  const double distance = (isStop ? product_.StopPips : product_.LimitPips) * Point();
  const bool above = IsSell(position) == isStop;  // a sell's stop, a buy's limit
  const double market = ClosingPrice(position);
  return Round(above ? market + distance : market - distance);
}

void TOrderTicket::BuildCloseRequest(const TCustBillItem& position, double quantity, int mode,
                                     TCustBillItem& request) const {
  request.Assign(position);
  request.FId = 0;
  request.BillId.clear();
  request.stype = "CT";
  request.reserved_1 = mode;
  request.itype = IsSell(position) ? 1 : 0;
  request.Qty = LotsOf(quantity);
  request.CloseQty = 0;
  request.Amount = request.Qty * position.UnitSize;
  request.CloseAmount = 0;
  request.RefBillId = position.BillId;
}

int TOrderTicket::RemainingLots(const TCustBillItem& bill) {
  return bill.Qty - bill.CloseQty;
}

TTicketField TOrderTicket::CheckPositionStopLimit(const TCustBillItem& position, double stop,
                                                  double limit) const {
  const bool sell = IsSell(position);
  bool atLeast = false;
  if (stop != 0 && !SamePrice(stop, position.Stop)) {
    const double bound = Round(PositionStopLimitBound(product_, sell, true, atLeast));
    if (atLeast ? !AtLeast(stop, bound) : !AtMost(stop, bound)) return TTicketField::Stop;
  }
  if (limit != 0 && !SamePrice(limit, position.Limit)) {
    const double bound = PositionStopLimitBound(product_, sell, false, atLeast);
    if (atLeast ? !AtLeast(limit, bound) : !AtMost(limit, bound)) return TTicketField::Limit;
  }
  return TTicketField::None;
}

// ---- Pending order ----------------------------------------------------------

double TOrderTicket::PendingStartingPrice(const TCustBillItem& order, bool isStop) const {
  const double distance = (isStop ? product_.StopPips : product_.LimitPips) * Point();
  const bool above = IsSell(order) == isStop;
  return Round(above ? order.OpenPrice + distance : order.OpenPrice - distance);
}

TTicketField TOrderTicket::CheckPendingStopLimit(const TCustBillItem& order, double stop,
                                                 double limit) const {
  const bool sell = IsSell(order);
  const double open = order.OpenPrice;
  if (stop != 0 && !SamePrice(stop, order.Stop)) {
    const double distance = product_.StopPips * Point();
    if (sell ? !AtLeast(stop, open + distance) : !AtMost(stop, open - distance))
      return TTicketField::Stop;
  }
  if (limit != 0 && !SamePrice(limit, order.Limit)) {
    const double distance = product_.LimitPips * Point();
    if (sell ? !AtMost(limit, open - distance) : !AtLeast(limit, open + distance))
      return TTicketField::Limit;
  }
  return TTicketField::None;
}

// ---- Texts of a result --------------------------------------------------------

std::string RefusedResultText(TSYSResources& resources, int code) {
  return resources.GetCodeText("", code, default_text::kTrade);
}

namespace {
std::string Lots(TProducts& products, const TCustBillItem& bill) {
  return FormatAmount(2, true, "", products.AmountToLots(bill.Symbol, bill.Amount));
}
// The side word of a bill; with `kind` also of a pending kind.
std::string SideText(TSYSResources& resources, const TCustBillItem& bill, bool kind) {
  std::string key = IsSell(bill) ? "Sell" : "Buy";
  if (kind && bill.stype != "MO") key += bill.stype == "EL" ? "EL" : "ES";
  return resources.GetText("", key, "");
}
}  // namespace

std::string NewOrderDoneText(TSYSResources& resources, TProducts& products,
                             const TCustBillItem& request, const std::string& billId,
                             double price) {
  const bool market = request.stype == "MO";
  const std::string kind = market ? resources.GetText("", "MarketBill", "市价订单")
                                  : resources.GetText("", "EntryBill", "预约订单");
  const std::string format =
      resources.GetText("", "NewOrderDone", "%s #%s \n%s %s %s \n于价位: %s 成功");
  return FormatText(format,
                    {kind, billId, SideText(resources, request, true), Lots(products, request),
                     products.GetSymbolName(request.Symbol), ShortestText(price)});
}

std::string CloseDoneText(TSYSResources& resources, TProducts& products,
                          const TCustBillItem& position, const TCustBillItem& request, int mode,
                          const std::string& billId, double price) {
  const bool market = mode == 0;
  const std::string kind = market ? resources.GetText("", "MarketCloseBill", "市价退单")
                                  : resources.GetText("", "StockCloseBill", "市价入库");
  const std::string format =
      market ? resources.GetText("", "CloseOrderDone",
                                 "%s #%s \n%s %s %s 于价位: %s 成功\n退单 %s 于价位 %s")
             : resources.GetText("", "StockOrderDone",
                                 "%s #%s \n%s %s %s 于价位: %s 成功\n入库 %s 于价位 %s");
  return FormatText(format,
                    {kind, billId, SideText(resources, position, false), Lots(products, position),
                     products.GetSymbolName(position.Symbol), ShortestText(position.OpenPrice),
                     Lots(products, request), ShortestText(price)});
}
