/*
 * Describes the fund-movement, fund-summary and fund-query records to the serializer, and gives
 * the column layouts of the movement and summary reports. Each PropertyTable builds its table
 * once, on the first call, with the base collection item's table as parent, and returns that same
 * object on every later call. The FillFieldDefs lists are separate from those tables, with their
 * own column order and spelling. Nothing is computed from the data here.
 */
#include "model/UCustFunds.h"

namespace {
// Marks the double fields that hold date-times, so they are registered with the DateTime kind
// instead of the default one.
constexpr TPropKind kDateTime = TPropKind::DateTime;
}  // namespace

const TPropertyTable& TCustFundItem::PropertyTable() {
  using T = TCustFundItem;
  // A function-local static: C++ runs its initialisation once, even if threads race on the first
  // call, and every call returns the same reference.
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TCustFundItem", &TCollectionDBItem::PropertyTable())
          .Add<&T::ACTIVE>("ACTIVE")
          .Add<&T::AMOUNT>("AMOUNT")
          .Add<&T::AUTODO>("AUTODO")
          .Add<&T::BEFAMOUNT>("BEFAMOUNT")
          .Add<&T::BILLID>("BILLID")
          .Add<&T::BILLTYPE>("BILLTYPE")
          .Add<&T::CLOSEPRICE>("CLOSEPRICE")
          .Add<&T::CompId>("CompId")
          .Add<&T::CUSTID>("CUSTID")
          .Add<&T::CustName>("CustName")
          .Add<&T::DES>("DES")
          .Add<&T::DTCLOSE, kDateTime>("DTCLOSE")
          .Add<&T::DTLOG, kDateTime>("DTLOG")
          .Add<&T::DTOPEN, kDateTime>("DTOPEN")
          .Add<&T::FID>("FID")
          .Add<&T::FUNDTYPE>("FUNDTYPE")
          .Add<&T::ITYPE>("ITYPE")
          .Add<&T::LASTAMOUNT>("LASTAMOUNT")
          .Add<&T::OPENPRICE>("OPENPRICE")
          .Add<&T::QTY>("QTY")
          .Add<&T::STYPE>("STYPE")
          .Add<&T::SYMBOL>("SYMBOL")
          .Build();
  return table;
}

TCustFunds::TCustFunds() : TCollectionOf("TCustFunds") {}

void TCustFunds::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  // Assigns rather than appends, so any definitions already in defs are replaced. The 20 columns
  // leave out CompId and CustName of the 22 properties and spell some names differently (FId for
  // FID, Fundtype for FUNDTYPE); the numbers are string widths, e.g. 20 for CustId and BillId, 10
  // for Symbol.
  defs = {{"FId", F::Integer},         {"CustId", F::String, 20},  {"BillId", F::String, 20},
          {"Symbol", F::String, 10},   {"itype", F::Integer},      {"Qty", F::Integer},
          {"OpenPrice", F::Float},     {"ClosePrice", F::Float},   {"dtOpen", F::DateTime},
          {"dtClose", F::DateTime},    {"stype", F::String, 10},   {"Fundtype", F::String, 10},
          {"BillType", F::String, 10}, {"des", F::String, 20},     {"BefAmount", F::Float},
          {"Amount", F::Float},        {"LastAmount", F::Float},   {"dtLog", F::DateTime},
          {"autodo", F::Integer},      {"Active", F::Integer}};
}

const TPropertyTable& TCustFundSummItem::PropertyTable() {
  using T = TCustFundSummItem;
  // Built once like the movement table; dtStart and dtEnd, the period bounds, are the only
  // DateTime-kind fields of the summary.
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TCustFundSummItem", &TCollectionDBItem::PropertyTable())
          .Add<&T::Amount_AD>("Amount_AD")
          .Add<&T::Amount_CF>("Amount_CF")
          .Add<&T::Amount_DP>("Amount_DP")
          .Add<&T::Amount_DV>("Amount_DV")
          .Add<&T::Amount_FC>("Amount_FC")
          .Add<&T::Amount_PF>("Amount_PF")
          .Add<&T::Amount_PL>("Amount_PL")
          .Add<&T::Amount_WH>("Amount_WH")
          .Add<&T::Balance>("Balance")
          .Add<&T::Balance_End>("Balance_End")
          .Add<&T::Balance_Start>("Balance_Start")
          .Add<&T::compid>("compid")
          .Add<&T::CompName>("CompName")
          .Add<&T::CustId>("CustId")
          .Add<&T::custname>("custname")
          .Add<&T::dtEnd, kDateTime>("dtEnd")
          .Add<&T::dtStart, kDateTime>("dtStart")
          .Add<&T::Equity>("Equity")
          .Add<&T::HBillAmount>("HBillAmount")
          .Add<&T::HBillNum>("HBillNum")
          .Add<&T::HBillQty>("HBillQty")
          .Add<&T::iCustId>("iCustId")
          .Add<&T::MTMpl>("MTMpl")
          .Add<&T::Sale>("Sale")
          .Add<&T::usedMrg>("usedMrg")
          .Build();
  return table;
}

TCustFundSumms::TCustFundSumms() : TCollectionOf("TCustFundSumms") {}

void TCustFundSumms::FillFieldDefs(std::vector<TFieldDef>& defs) {
  using F = TFieldType;
  // Replaces defs with 21 columns: identity, the period, the opening balance, the eight Amount_
  // movements, then the closing balance and the live figures. HBillAmount, HBillNum, HBillQty and
  // Sale are not in the report.
  defs = {{"iCustId", F::Integer},       {"CustId", F::String, 20},   {"compid", F::String, 20},
          {"CompName", F::String, 100},  {"custname", F::String, 100}, {"dtStart", F::DateTime},
          {"dtEnd", F::DateTime},        {"Balance_Start", F::Float}, {"Amount_DP", F::Float},
          {"Amount_WH", F::Float},       {"Amount_PL", F::Float},     {"Amount_CF", F::Float},
          {"Amount_PF", F::Float},       {"Amount_FC", F::Float},     {"Amount_AD", F::Float},
          {"Amount_DV", F::Float},       {"Balance_End", F::Float},   {"Balance", F::Float},
          {"Equity", F::Float},          {"usedMrg", F::Float},       {"MTMpl", F::Float}};
}

const TPropertyTable& TCustFund_Query::PropertyTable() {
  using T = TCustFund_Query;
  // Eight fields; dtStart and dtEnd are the only ones registered with the DateTime kind.
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TCustFund_Query", &TCollectionDBItem::PropertyTable())
          .Add<&T::CompId>("CompId")
          .Add<&T::CustId>("CustId")
          .Add<&T::CustiType>("CustiType")
          .Add<&T::dtEnd, kDateTime>("dtEnd")
          .Add<&T::dtStart, kDateTime>("dtStart")
          .Add<&T::ProState>("ProState")
          .Add<&T::stype>("stype")
          .Add<&T::SubCust>("SubCust")
          .Build();
  return table;
}
