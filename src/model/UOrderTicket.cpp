/*
 * Turns the order dialogs' input into TCustBillItem requests and checks them with a TTradeRules
 * built from the product. It also derives the starting prices of the stop, limit and pending
 * boxes, and the texts shown after execution. A ticket reads the product's current Bid, Ask and
 * pip settings through its references, so each call sees prices as they stand. Quantities go
 * through LotsOf, which divides by the customer's lot unit and rounds down with a small tolerance.
 */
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
  // Example: 0.3 / 0.1 gives 2.9999999999999996, plus 1e-9 is 3.0000000009, which truncates to 3;
  // a value truly short of a whole, such as 2.5, still truncates to 2.
  return static_cast<int>(std::trunc(value + 1e-9));
}

bool IsSell(const TCustBillItem& bill) {
  return bill.itype == 0;
}
}  // namespace

TOrderTicket::TOrderTicket(const TProductItem& product, const TCustomerItem& customer)
    : product_(product), customer_(customer), rules_(product) {}

double TOrderTicket::LotFactor() const {
  return customer_.LotUnit();
}

int TOrderTicket::LotsOf(double quantity) const {
  const double factor = LotFactor();
  // A zero or negative lot unit yields 0 lots, which CheckNewOrder refuses as a Quantity error.
  return factor > 0 ? WholeOf(quantity / factor) : 0;
}

// ---- New order --------------------------------------------------------------

void TOrderTicket::BuildNewOrder(const TNewOrderEntry& entry, TCustBillItem& request) const {
  // Starting from a default bill means no field of an earlier request survives into this one.
  request.Assign(TCustBillItem());
  const bool sell = entry.Sell;
  request.Symbol = product_.Symbol;
  request.CustId = customer_.CustId;
  request.itype = sell ? 0 : 1;
  if (entry.Pending) {
    request.OpenPrice = entry.OrderPrice;
    // A pending order keeps its entry price in OpenPrice and the current market price in Price;
    // the rules choose its kind (stype) from the side and the entry price.
    request.Price = rules_.MarketPrice(sell);
    request.stype = rules_.PendingKind(sell, request.OpenPrice);
  } else {
    // A market order opens at its side's market price and records the opposite side's price as
    // ClosePrice.
    request.stype = "MO";
    request.OpenPrice = rules_.MarketPrice(sell);
    request.ClosePrice = rules_.MarketPrice(!sell);
  }
  request.dUnit = product_.dUnit;
  request.UnitSize = rules_.UnitSize(customer_.UnitSize);
  request.Leverage = customer_.Leverage;
  request.Qty = LotsOf(entry.Quantity);
  request.Amount = request.Qty * request.UnitSize;
  const double open = request.OpenPrice;
  // Stop and limit are measured from the open price: a sell's stop lies above it and its limit
  // below, mirrored for a buy; an unticked box leaves 0.
  request.Stop = entry.UseStop ? rules_.RoundPrice(sell ? open + entry.StopDistance
                                                        : open - entry.StopDistance)
                               : 0;
  request.Limit = entry.UseLimit ? rules_.RoundPrice(sell ? open - entry.LimitDistance
                                                          : open + entry.LimitDistance)
                                 : 0;
  request.PipValue = request.Amount * request.dUnit * product_.Rate;
  request.usedMrg = rules_.RequiredMargin(request.Amount, request.Leverage);
  // State 2 marks a pending order and 1 a market order.
  request.State = entry.Pending ? 2 : 1;
}

TTicketField TOrderTicket::CheckNewOrder(const TCustBillItem& request) const {
  const bool sell = IsSell(request);
  const TTicketField refused =
      request.stype == "MO"
          ? rules_.CheckMarketOrder(sell, request.Stop, request.Limit)
          : rules_.CheckPendingOrder(sell, request.OpenPrice, request.Stop, request.Limit);
  // The price rules are checked first, so a quantity error is reported only once the prices pass.
  if (refused != TTicketField::None) return refused;
  return request.Qty > 0 ? TTicketField::None : TTicketField::Quantity;
}

double TOrderTicket::PendingPriceForSide(bool sell, double price) const {
  const double hang = product_.HangPips * Point();
  if (sell) {
    const double least = rules_.RoundPrice(product_.Bid + hang);
    // A zero price, or one closer to the market than the bound, is replaced by the bound; e.g. Bid
    // 1.2000, HangPips 5 and Digit 4 give least 1.2005.
    return price == 0 || !rules_.AtLeast(price, least) ? least : price;
  }
  const double most = rules_.RoundPrice(product_.Ask - hang);
  return price == 0 || !rules_.AtMost(price, most) ? most : price;
}

double TOrderTicket::PendingPriceForKind(bool sell, bool stopKind, double price) const {
  const double hang = product_.HangPips * Point();
  const double market = rules_.MarketPrice(sell);
  // A sell stop and a buy limit wait below the market, the others above it.
  const bool below = sell == stopKind;
  const double bound = rules_.RoundPrice(below ? market - hang : market + hang);
  const bool keeps =
      price != 0 && (below ? rules_.AtMost(price, bound) : rules_.AtLeast(price, bound));
  // A price of 0, or one on the wrong side of the bound, gives way to the bound.
  return keeps ? price : bound;
}

// ---- Open position ----------------------------------------------------------

double TOrderTicket::ClosingPrice(const TCustBillItem& position) const {
  return rules_.MarketPrice(!IsSell(position));
}

double TOrderTicket::PositionStartingPrice(const TCustBillItem& position, bool isStop) const {
  const double distance = (isStop ? product_.StopPips : product_.LimitPips) * Point();
  const bool above = IsSell(position) == isStop;  // a sell's stop, a buy's limit
  const double market = ClosingPrice(position);
  // Example: a buy closing at Bid 1.2000, with StopPips 20 and Digit 4, starts its stop at 1.1980.
  return rules_.RoundPrice(above ? market + distance : market - distance);
}

void TOrderTicket::BuildCloseRequest(const TCustBillItem& position, double quantity, int mode,
                                     TCustBillItem& request) const {
  // The copy of the position has its FId and BillId cleared, so the request is a new bill that
  // refers to the position only through RefBillId.
  request.Assign(position);
  request.FId = 0;
  request.BillId.clear();
  request.stype = "CT";
  // The close mode travels in reserved_1; CloseDoneText treats mode 0 as a market close.
  request.reserved_1 = mode;
  request.itype = IsSell(position) ? 1 : 0;
  request.Qty = LotsOf(quantity);
  request.CloseQty = 0;
  // Amount uses the position's UnitSize, so a partial close is counted in the same units as the
  // opening.
  request.Amount = request.Qty * position.UnitSize;
  request.CloseAmount = 0;
  request.RefBillId = position.BillId;
}

int TOrderTicket::RemainingLots(const TCustBillItem& bill) {
  return bill.Qty - bill.CloseQty;
}

// ---- Pending order ----------------------------------------------------------

double TOrderTicket::PendingStartingPrice(const TCustBillItem& order, bool isStop) const {
  const double distance = (isStop ? product_.StopPips : product_.LimitPips) * Point();
  const bool above = IsSell(order) == isStop;
  // Measured from the order's entry price, not from the market.
  return rules_.RoundPrice(above ? order.OpenPrice + distance : order.OpenPrice - distance);
}

// ---- Texts of a result --------------------------------------------------------

std::string RefusedResultText(TSYSResources& resources, int code) {
  return resources.GetCodeText("", code, default_text::kTrade);
}

namespace {
std::string Lots(TProducts& products, const TCustBillItem& bill) {
  // Lots to two decimals, from the bill's Amount divided by the product's DAmount; 0 when the
  // product is unknown.
  return FormatAmount(2, true, "", products.AmountToLots(bill.Symbol, bill.Amount));
}
// The side word of a bill; with `kind` also of a pending kind.
std::string SideText(TSYSResources& resources, const TCustBillItem& bill, bool kind) {
  std::string key = IsSell(bill) ? "Sell" : "Buy";
  // For a bill that is not a market order, EL is appended for stype EL and ES for any other stype;
  // e.g. a sell EL looks up SellEL.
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
  // The texts show the whole position's lots at its open price, then the request's lots at the
  // close price.
  return FormatText(format,
                    {kind, billId, SideText(resources, position, false), Lots(products, position),
                     products.GetSymbolName(position.Symbol), ShortestText(position.OpenPrice),
                     Lots(products, request), ShortestText(price)});
}
