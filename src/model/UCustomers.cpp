/*
 * Computes the logged-in account's figures from its bills and describes the customer and company
 * records to the serializer and the reports. Recalc sums the account's positions through
 * SumPositions under the positions lock, optionally adds the pending orders' margin under the
 * pending lock, then derives net profit, equity, margins and counts. RecalcIfChanged runs it only
 * when a list's Changed flag is set. Both bill lists must be set on the record first; without them
 * nothing is computed and Calculated stays false.
 */
#include "model/UCustomers.h"

#include <mutex>

#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"

namespace {
constexpr TPropKind kDateTime = TPropKind::DateTime;

// Running totals of one pass; the count, units and quantity are 64-bit so summing many 32-bit
// Amount and Qty values cannot overflow before the final narrowing.
struct TBillSums {
  int64_t count = 0, amount = 0, qty = 0;
  double mtmpl = 0, prms = 0, comm = 0, margin = 0;
};

// Kept out of line, with no call inside, so the sums stay in registers:
// this loop runs over every position on every tick.
[[gnu::noinline]] TBillSums SumPositions(const std::vector<TCollectionItemEx*>& positions) {
  TBillSums s;
  for (const auto* item : positions) {
    const auto& bill = static_cast<const TCustBillItem&>(*item);
    ++s.count;
    s.mtmpl += bill.MTMpl;
    s.prms += bill.Prms;
    s.comm += bill.Comm;
    s.margin += bill.usedMrg;
    // Only the open remainder counts: Amount 100000 with CloseAmount 30000 adds 70000. Widening
    // before subtracting keeps the difference of two int32 values from overflowing.
    s.amount += int64_t{bill.Amount} - bill.CloseAmount;
    s.qty += int64_t{bill.Qty} - bill.CloseQty;
  }
  return s;
}
}  // namespace

// ---- Customers -------------------------------------------------------------

const TPropertyTable& TCustomerItem::PropertyTable() {
  // Built in a lambda because AddReservedFields takes the builder as a named object after the
  // listed fields; the static is initialised once and reused.
  static const TPropertyTable table = [] {
    using T = TCustomerItem;
    TPropertyTableBuilder<T> b("TCustomerItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::Address>("Address")
        .Add<&T::Amount>("Amount")
        .Add<&T::Area>("Area")
        .Add<&T::Balance>("Balance")
        .Add<&T::BankCode>("BankCode")
        .Add<&T::BankName>("BankName")
        .Add<&T::bCanFund>("bCanFund")
        .Add<&T::bCanTrade>("bCanTrade")
        .Add<&T::bOnline>("bOnline")
        .Add<&T::Checksum>("Checksum")
        .Add<&T::Comm>("Comm")
        .Add<&T::CommScale>("CommScale")
        .Add<&T::CompId>("CompId")
        .Add<&T::Currency>("Currency")
        .Add<&T::CustId>("CustId")
        .Add<&T::DefaultQty>("DefaultQty")
        .Add<&T::dtLogin, kDateTime>("dtLogin")
        .Add<&T::dtLogout, kDateTime>("dtLogout")
        .Add<&T::dtOpen, kDateTime>("dtOpen")
        .Add<&T::Email>("Email")
        .Add<&T::Equity>("Equity")
        .Add<&T::Fax>("Fax")
        .Add<&T::FirstName>("FirstName")
        .Add<&T::iCustId>("iCustId")
        .Add<&T::IDCard>("IDCard")
        .Add<&T::IPLogin>("IPLogin")
        .Add<&T::itype>("itype")
        .Add<&T::LastName>("LastName")
        .Add<&T::Leverage>("Leverage")
        .Add<&T::MC>("MC")
        .Add<&T::MinMC>("MinMC")
        .Add<&T::Mnmt>("Mnmt")
        .Add<&T::MnmtScale>("MnmtScale")
        .Add<&T::Mobile>("Mobile")
        .Add<&T::MTMpl>("MTMpl")
        .Add<&T::Netpl>("Netpl")
        .Add<&T::OpenTrades>("OpenTrades")
        .Add<&T::password>("password")
        .Add<&T::Prms>("Prms")
        .Add<&T::Qty>("Qty")
        .Add<&T::Sale>("Sale")
        .Add<&T::State>("State")
        .Add<&T::Tel>("Tel")
        .Add<&T::UnitSize>("UnitSize")
        .Add<&T::usblMrg>("usblMrg")
        .Add<&T::usblMrgScale>("usblMrgScale")
        .Add<&T::usedMrg>("usedMrg")
        .Add<&T::usedMrgScale>("usedMrgScale");
    // The reserved fields come after the 48 listed properties, then Build produces the table.
    return AddReservedFields(b).Build();
  }();
  return table;
}

void TCustomerItem::Recalc(bool includePending) {
  // Cleared first so that an early return leaves the figures marked as not computed.
  Calculated = false;
  if (!Positions || !PendingOrders) return;
  TBillSums sums;
  {
    // BillsOfAccount's vector is only valid under this lock. It is released before the pending
    // list's lock is taken, so the two locks are never held together.
    std::lock_guard lock(Positions->Mutex());
    sums = SumPositions(Positions->BillsOfAccount(CustId));
  }
  // Pending orders add only to the count and the margin; their profit, commission and premium are
  // left out.
  if (includePending || UsePendingMargin) {
    std::lock_guard lock(PendingOrders->Mutex());
    for (const auto* item : PendingOrders->BillsOfAccount(CustId)) {
      ++sums.count;
      sums.margin += static_cast<const TCustBillItem&>(*item).usedMrg;
    }
  }
  // Balance 10000, MTMpl 250, Comm -20, Prms -5 and MC 0 give Netpl 225 and Equity 10225; a used
  // margin of 2045 then leaves a usable margin of 8180.
  Netpl = sums.mtmpl + sums.comm + sums.prms;
  Equity = Balance + Netpl - MC;
  usedMrg = sums.margin;
  usblMrg = Equity - usedMrg;
  // Margin 2045 over equity 10225 gives 20, so usblMrgScale is 80. Zero equity yields 0 and 100
  // instead of a division by zero.
  usedMrgScale = Equity != 0 ? RoundTo(usedMrg / Equity * 100, -2) : 0;
  usblMrgScale = 100 - usedMrgScale;
  // The 64-bit sums are narrowed through SaturatedInt32 into the 32-bit record fields.
  Qty = SaturatedInt32(sums.qty);
  Amount = SaturatedInt32(sums.amount);
  Comm = sums.comm;
  Prms = sums.prms;
  MTMpl = sums.mtmpl;
  OpenTrades = SaturatedInt32(sums.count);
  // Reset on every recalculation; nothing here derives MinMC or Mnmt.
  MinMC = 0;
  Mnmt = 0;
  Calculated = true;
}

void TCustomerItem::RecalcIfChanged(bool includePending) {
  // Cleared even when no list changed, so afterwards Calculated is true only if Recalc ran. The
  // lists' Changed flags are read here, not reset.
  Calculated = false;
  if (!Positions || !PendingOrders) return;
  if (Positions->Changed || PendingOrders->Changed) Recalc(includePending);
}

double TCustomerItem::RiskRate() const {
  // With no used margin there is no rate, and returning early avoids dividing by zero.
  if (usedMrg == 0) return 0;
  // Equity is rounded to two decimals before dividing and the rate is rounded again: equity 10225
  // over margin 2045 gives 500.
  return RoundTo(RoundTo(Equity, -2) / usedMrg * 100, -2);
}

// Floating division by 100000, so UnitSize 10000 gives 0.1 rather than an integer 0.
double TCustomerItem::LotUnit() const { return UnitSize / 100000.0; }

TCustomers::TCustomers() : TCollectionOf("TCustomers") {}

void TCustomers::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  // Replaces defs with 43 columns; bCanFund, bCanTrade, Checksum, iCustId, Sale and the reserved
  // fields are not in the report.
  defs = {{"CustId", F::String, 20},   {"password", F::String, 20}, {"itype", F::Integer},
          {"CompId", F::String, 20},   {"FirstName", F::String, 20}, {"LastName", F::String, 20},
          {"IDCard", F::String, 20},   {"BankName", F::String, 50}, {"BankCode", F::String, 50},
          {"Tel", F::String, 50},      {"Fax", F::String, 50},      {"Email", F::String, 50},
          {"Mobile", F::String, 50},   {"Area", F::String, 20},     {"Address", F::String, 100},
          {"State", F::Integer},       {"bOnline", F::Integer},     {"CommScale", F::Float},
          {"MnmtScale", F::Float},     {"dtOpen", F::DateTime},     {"dtLogin", F::DateTime},
          {"dtLogout", F::DateTime},   {"IPLogin", F::String, 20},  {"Currency", F::String, 20},
          {"UnitSize", F::Integer},    {"Leverage", F::Integer},    {"DefaultQty", F::Integer},
          {"Balance", F::Float},       {"Equity", F::Float},        {"Qty", F::Integer},
          {"Amount", F::Integer},      {"usedMrg", F::Float},       {"usedMrgScale", F::Float},
          {"usblMrg", F::Float},       {"usblMrgScale", F::Float},  {"MC", F::Float},
          {"MinMC", F::Float},         {"Comm", F::Float},          {"Mnmt", F::Float},
          {"Prms", F::Float},          {"MTMpl", F::Float},         {"Netpl", F::Float},
          {"OpenTrades", F::Integer}};
}

// ---- Companies -------------------------------------------------------------

const TPropertyTable& TCompanyItem::PropertyTable() {
  // Same lambda pattern as the customer table, with the reserved fields appended after the listed
  // properties.
  static const TPropertyTable table = [] {
    using T = TCompanyItem;
    TPropertyTableBuilder<T> b("TCompanyItem", &TCollectionDBItem::PropertyTable());
    b.Add<&T::AccountId>("AccountId")
        .Add<&T::Address>("Address")
        .Add<&T::CheckSum>("CheckSum")
        .Add<&T::CName>("CName")
        .Add<&T::Comm>("Comm")
        .Add<&T::COMMRATE>("COMMRATE")
        .Add<&T::CompId>("CompId")
        .Add<&T::CType>("CType")
        .Add<&T::CustIdPrefix>("CustIdPrefix")
        .Add<&T::dtLogin, kDateTime>("dtLogin")
        .Add<&T::dtLogout, kDateTime>("dtLogout")
        .Add<&T::dtOpen, kDateTime>("dtOpen")
        .Add<&T::Email>("Email")
        .Add<&T::Fax>("Fax")
        .Add<&T::Grade>("Grade")
        .Add<&T::HomePage>("HomePage")
        .Add<&T::IPLogin>("IPLogin")
        .Add<&T::Linker>("Linker")
        .Add<&T::Mnmt>("Mnmt")
        .Add<&T::Mobile>("Mobile")
        .Add<&T::MrgLimit>("MrgLimit")
        .Add<&T::MrgLimitRate>("MrgLimitRate")
        .Add<&T::MRGRATE>("MRGRATE")
        .Add<&T::MTMPLRATE>("MTMPLRATE")
        .Add<&T::Online>("Online")
        .Add<&T::OrderIdPrefix>("OrderIdPrefix")
        .Add<&T::Password>("Password")
        .Add<&T::PCompID>("PCompID")
        .Add<&T::PCustIdPrefix>("PCustIdPrefix")
        .Add<&T::POrderIdPrefix>("POrderIdPrefix")
        .Add<&T::PostCode>("PostCode")
        .Add<&T::QtyList>("QtyList")
        .Add<&T::ShortName>("ShortName")
        .Add<&T::state>("state")
        .Add<&T::TAXRATE>("TAXRATE")
        .Add<&T::Tel>("Tel");
    return AddReservedFields(b).Build();
  }();
  return table;
}

TCompanys::TCompanys() : TCollectionOf("TCompanys") {}

void TCompanys::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  // Replaces defs with 21 columns: identity, contact, Comm and Mnmt, and the four id prefixes,
  // each 2 characters wide. Rates, limits, login times and QtyList are not in the report.
  defs = {{"CompId", F::String, 20},        {"PCompID", F::String, 20},
          {"Password", F::String, 50},      {"Grade", F::Integer},
          {"CName", F::String, 100},        {"ShortName", F::String, 100},
          {"HomePage", F::String, 100},     {"Email", F::String, 100},
          {"Address", F::String, 100},      {"PostCode", F::String, 10},
          {"Fax", F::String, 50},           {"Tel", F::String, 20},
          {"Linker", F::String, 20},        {"Mobile", F::String, 50},
          {"Comm", F::Float},               {"Mnmt", F::Float},
          {"PCustIdPrefix", F::String, 2},  {"POrderIdPrefix", F::String, 2},
          {"CustIdPrefix", F::String, 2},   {"OrderIdPrefix", F::String, 2},
          {"state", F::Integer}};
}
