/*
 * Builds the datasets of an account report and attaches them, with variables, captions, code words
 * and a layout, to a TReport. Prepare drives the work. It reprices first, then adds the company,
 * customer and fund summary rows, and then either the history and open and pending bills
 * (statement) or the fund movements (activity). Every Add step follows the same order: NewDataSet
 * registers the dataset with the report, the field definitions are filled, CreateReportDataSet
 * strips excluded fields and opens the dataset, and CopyRows fills it under the source list's
 * lock. The column tables drive each dataset's spreadsheet sheet through localized resource
 * strings.
 */
#include "client/UAccountReports.h"

#include <charconv>

#include "Public/UFiles.h"
#include "Public/UMemDataSet.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UTradingSession.h"
#include "client/UClientTrading.h"

const char* const kStatementLayoutFile = "cvt_RptCustSingle_cs.dat";
const char* const kActivityLayoutFile = "cvt_RptCustTrade_cs.dat";

namespace {
// Fund movement kinds in words, by their codes.
std::map<std::string, std::string> FundTypeWords(TSYSResources& resources) {
  // Each code is looked up in resources as "FundType_" plus the code, in the empty scope, with the
  // built-in text as the fallback. A fresh map is built on every call.
  static const std::pair<const char*, const char*> kinds[] = {
      {"DP", "入金"},     {"WH", "出金"},   {"PL", "平仓盈亏"},
      {"CF", "手续费"},   {"PF", "隔夜利息"}, {"AD", "调整"}};
  std::map<std::string, std::string> words;
  for (const auto& [code, text] : kinds)
    words[code] = resources.GetText("", std::string("FundType_") + code, text);
  return words;
}

// The columns of a dataset's sheet in a spreadsheet export: the built-in
// layout's columns under its captions, through the resource strings. Nothing
// else of a dataset is exported.
enum class TCodeWords { None, Side, FundType };
// Fields and PresentIf are passed unchanged to TSpreadsheetColumn. In DBFundList the trade-related
// columns name BillId as PresentIf, while the other columns keep the empty string.
struct TColumnSpec {
  const char* Key;      // ResID in the scope "ReportColumn"
  const char* Caption;  // the built-in text
  std::vector<std::string> Fields;
  TCodeWords Words = TCodeWords::None;
  const char* PresentIf = "";
};

// The table is built once, on the first call. Its keys are the same dataset names that the Add
// methods pass to NewDataSet.
const std::map<std::string, std::vector<TColumnSpec>>& AllColumnSpecs() {
  using W = TCodeWords;
  static const std::map<std::string, std::vector<TColumnSpec>> specs = {
      {"DBCompany",
       {{"Company", "公司", {"CName"}}, {"Address", "地址", {"Address"}},
        {"Tel", "电话", {"Tel"}}, {"Email", "E-Mail", {"Email"}}}},
      {"DBCustomer",
       {{"Account", "帐号", {"CustId"}}, {"Customer", "客户", {"FirstName"}},
        {"Address", "地址", {"Address"}}, {"Tel", "电话", {"Tel"}}, {"Email", "E-Mail", {"Email"}},
        {"Balance", "余额", {"Balance"}}, {"MarketPL", "市价盈亏", {"MTMpl"}},
        {"Equity", "净值", {"Equity"}}, {"UsedMargin", "已用保证金", {"usedMrg"}},
        {"UsedMarginPct", "已用 %", {"usedMrgScale"}}, {"FreeMargin", "可用保证金", {"usblMrg"}},
        {"FreeMarginPct", "可用 %", {"usblMrgScale"}}}},
      {"DBFundSummary",
       {{"BalanceStart", "期初余额", {"Balance_Start"}}, {"ProfitLoss", "盈亏", {"Amount_PL"}},
        {"Transfers", "存取及调整", {"Amount_DP", "Amount_WH", "Amount_FC", "Amount_AD", "Amount_DV"}},
        {"Commission", "佣金", {"Amount_CF"}}, {"Swap", "利息", {"Amount_PF"}},
        {"BalanceEnd", "期末余额", {"Balance_End"}}}},
      {"DBHistoryList",
       {{"Ticket", "单号", {"OPENBILLID"}}, {"Symbol", "产品", {"Symbol"}},
        {"Contracts", "合约", {"Qty"}}, {"Side", "B/S", {"itype"}, W::Side},
        {"OpenTime", "开仓时间", {"OPENDT"}}, {"OpenPrice", "开仓价", {"OpenPrice"}},
        {"CloseTime", "平仓时间", {"CLOSEDT"}}, {"ClosePrice", "平仓价", {"CLOSEPRICE"}},
        {"Amount", "金额", {"MTMpl"}}}},
      {"DBFundList",
       {{"Kind", "类型", {"Fundtype"}, W::FundType}, {"Ticket", "单号", {"BillId"}},
        {"Symbol", "产品", {"Symbol"}, W::None, "BillId"},
        {"Contracts", "合约", {"Qty"}, W::None, "BillId"},
        {"Side", "B/S", {"itype"}, W::Side, "BillId"},
        {"OpenTime", "开仓时间", {"dtOpen"}, W::None, "BillId"},
        {"OpenPrice", "开仓价", {"OpenPrice"}, W::None, "BillId"},
        {"Time", "时间", {"dtLog"}},
        {"ClosePrice", "平仓价", {"ClosePrice"}, W::None, "BillId"},
        {"Amount", "金额", {"Amount"}}}},
      {"DBCustBills",
       {{"Ticket", "单号", {"BillId"}}, {"Symbol", "产品", {"Symbol"}},
        {"Quantity", "数量", {"Qty", "-CloseQty"}}, {"Amount", "金额", {"Amount", "-CloseAmount"}},
        {"Side", "B/S", {"itype"}, W::Side}, {"OpenTime", "开仓时间", {"dtOpen"}},
        {"OpenPrice", "开仓价", {"OpenPrice"}}, {"CurrentPrice", "现价", {"ClosePrice"}},
        {"MarketPL", "市价盈亏", {"MTMpl"}}}},
      {"DBCustPendBills",
       {{"Ticket", "单号", {"BillId"}}, {"Symbol", "产品", {"Symbol"}},
        {"Quantity", "数量", {"Qty"}}, {"Side", "B/S", {"itype"}, W::Side},
        {"OrderTime", "下单时间", {"dtOpen"}}, {"OrderPrice", "委托价", {"OpenPrice"}},
        {"StopLoss", "止损", {"Stop"}}}},
  };
  return specs;
}

// Unknown names get a reference to a static empty list rather than a temporary, so the returned
// reference stays valid after the call.
const std::vector<TColumnSpec>& ColumnSpecs(const std::string& dataSet) {
  static const std::vector<TColumnSpec> none;
  const auto it = AllColumnSpecs().find(dataSet);
  return it == AllColumnSpecs().end() ? none : it->second;
}

// The captions of the layout's {{#caption}} sections: the columns' and the
// headings', in the chosen language.
std::map<std::string, std::string> ReportCaptions(TSYSResources& resources) {
  // Headings and column captions share the "ReportColumn" scope and one map. A key that several
  // datasets reuse, such as Ticket or Symbol, becomes a single entry.
  static const std::pair<const char*, const char*> headings[] = {
      {"Title", "客户报表"},         {"ReportDate", "报表日期"},    {"FundSummary", "资金汇总"},
      {"AccountSection", "帐户"},    {"ClosedTrades", "已平仓单"},  {"OpenPositions", "未平仓单"},
      {"Total", "合计"},             {"Closed", "平仓"}};
  std::map<std::string, std::string> captions;
  for (const auto& [key, text] : headings)
    captions[key] = resources.GetText("ReportColumn", key, text);
  for (const auto& [dataSet, specs] : AllColumnSpecs())
    for (const TColumnSpec& declared : specs)
      captions[declared.Key] = resources.GetText("ReportColumn", declared.Key, declared.Caption);
  return captions;
}

std::vector<TSpreadsheetColumn> SheetColumns(TSYSResources& resources, const std::string& dataSet) {
  std::vector<TSpreadsheetColumn> columns;
  for (const TColumnSpec& declared : ColumnSpecs(dataSet)) {
    TSpreadsheetColumn column;
    // The caption uses the same resource lookup as ReportCaptions, so a sheet's headers match the
    // layout's captions.
    column.Caption = resources.GetText("ReportColumn", declared.Key, declared.Caption);
    column.Fields = declared.Fields;
    column.PresentIf = declared.PresentIf;
    // Side values map from the code strings "0" and "1" to the sell and buy words.
    if (declared.Words == TCodeWords::Side)
      column.Words = {{"0", resources.GetText("", "Sell", "卖出")},
                      {"1", resources.GetText("", "Buy", "买入")}};
    else if (declared.Words == TCodeWords::FundType)
      column.Words = FundTypeWords(resources);
    columns.push_back(std::move(column));
  }
  return columns;
}

// Opens the dataset without the fields a report never carries, whatever its
// layout asks for: the password digest and the record checksums.
void CreateReportDataSet(TMemDataSet& ds) {
  // This must run after FillFieldDefs and before CreateDataSet, because the dataset's fields are
  // fixed once it is created. Field names are matched without regard to case.
  std::erase_if(ds.FieldDefs, [](const TFieldDef& def) {
    return SameText(def.Name, "password") || SameText(def.Name, "Checksum");
  });
  ds.CreateDataSet();
}

// A dataset's sheet title in a spreadsheet export.
std::string SheetTitle(TSYSResources& resources, const std::string& name) {
  static const std::pair<const char*, const char*> titles[] = {
      {"DBCompany", "公司"},          {"DBCustomer", "帐户"},       {"DBFundSummary", "资金汇总"},
      {"DBHistoryList", "已平仓单"},  {"DBCustBills", "未平仓单"},  {"DBCustPendBills", "挂单"},
      {"DBFundList", "资金明细"}};
  // Names that are not in the table keep their raw dataset name as the sheet title.
  for (const auto& [dataSet, title] : titles)
    if (name == dataSet) return resources.GetText("", "Sheet_" + name, title);
  return name;
}

std::string NumberText(double value) {
  char buf[64];
  // std::to_chars without a format gives the shortest text that reads back to the same double, and
  // 64 chars is more than any double needs.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// The fund queries of both reports: the customer's account and the period.
void FillFundQuery(const TCustomerItem& customer, TDateTime endDate, TDateTime startDate,
                   TCustFund_Query& query) {
  query.CustId = customer.CustId;
  query.CompId = customer.CompId;
  // Both fund queries set SubCust to 1 and take the customer's own account type. The history query
  // instead passes -1 for the type and the bill state.
  query.SubCust = 1;
  query.CustiType = customer.itype;
  query.dtStart = startDate;
  query.dtEnd = endDate;
}

// Appends one dataset row per item; `adjust` fills the report's own columns.
template <class List, class Adjust>
void CopyRows(List& list, TMemDataSet& ds, Adjust adjust) {
  // The list stays locked for the whole copy, so the items and Count cannot change between
  // iterations.
  std::lock_guard lock(list.Mutex());
  for (int i = 0; i < list.Count(); ++i) {
    const auto& item = *list.Items(i);
    ds.Append();
    item.CopyToCurrentRecord(&ds);
    // adjust runs after CopyToCurrentRecord and before Post, so the fields it sets replace the
    // copied values in the stored row.
    adjust(item);
    ds.Post();
  }
}
}  // namespace

TAccountReport::TAccountReport(TAppDM& dm, TAccountReportKind kind) : dm_(dm), kind_(kind) {}
TAccountReport::~TAccountReport() = default;

TMemDataSet* TAccountReport::DataSet(const std::string& name) const {
  auto it = dataSets_.find(name);
  return it == dataSets_.end() ? nullptr : it->second.get();
}

// Creates the dataset of `name` from the field definitions already set.
// A failed query hands the report an empty dataset without its name.
TMemDataSet& TAccountReport::NewDataSet(const std::string& name, bool queried) {
  auto ds = std::make_unique<TMemDataSet>();
  TMemDataSet& ref = *ds;
  // The report holds a raw pointer to a dataset that dataSets_ owns, so the dataset lives exactly
  // as long as this TAccountReport. The sheet title and columns always come from the real name,
  // even when the query failed.
  report_.AddDataSet(queried ? name : std::string(), &ref, SheetTitle(*dm_.Resources, name),
                     SheetColumns(*dm_.Resources, name));
  // A failed dataset is stored under "~" plus its name, which is why DataSet(name) returns null
  // for it while the object stays alive.
  dataSets_[queried ? name : "~" + name] = std::move(ds);
  return ref;
}

void TAccountReport::Prepare(TDateTime endDate, TDateTime startDate) {
  // The figures from every product's latest price, as the account line
  // shows them: a report made before the first tick has them too.
  dm_.Session->Reprice();
  // Company and customer are always added. The rest depends on the kind, and the kind also picks
  // the layout file below.
  AddCompanyAndCustomer();
  AddFundSummary(endDate, startDate);
  if (kind_ == TAccountReportKind::Statement) {
    AddHistory(endDate, startDate);
    AddBills("DBCustBills", false);
    AddBills("DBCustPendBills", true);
  } else {
    AddFundList(endDate, startDate);
  }
  // The dates are given to the layout as numeric text from NumberText.
  report_.SetVariable("startdt", NumberText(startDate));
  report_.SetVariable("enddt", NumberText(endDate));
  report_.SetVariable("ReportStatement", dm_.Distribution->Statement());
  report_.SetCodeWords("fundtype", FundTypeWords(*dm_.Resources));
  report_.SetCaptions(ReportCaptions(*dm_.Resources));

  const std::string file =
      JoinPath({dm_.AppPath(), kind_ == TAccountReportKind::Statement ? kStatementLayoutFile
                                                                      : kActivityLayoutFile});
  // A layout file that is missing or fails to load falls back to the built-in layout, and
  // layoutFile_ then stays empty.
  if (FileExists(file) && report_.LoadLayoutFromFile(file)) {
    layoutFile_ = file;
  } else {
    report_.SetLayout(BuiltInReportLayout());
  }
}

void TAccountReport::AddCompanyAndCustomer() {
  struct TOne {
    const char* name;
    void (*defs)(std::vector<TFieldDef>&);
    const TCollectionDBItem* record;
  } rows[] = {{"DBCompany", &TCompanys::FillFieldDefs, dm_.RootCompany.get()},
              {"DBCustomer", &TCustomers::FillFieldDefs, dm_.Customer.get()}};
  // Both rows come from records already in memory, so they are always registered as queried.
  // RootCompany and Customer must be set.
  for (const TOne& one : rows) {
    TMemDataSet& ds = NewDataSet(one.name, true);
    one.defs(ds.FieldDefs);
    CreateReportDataSet(ds);
    ds.Append();
    one.record->CopyToCurrentRecord(&ds);
    ds.Post();
  }
}

void TAccountReport::AddFundSummary(TDateTime endDate, TDateTime startDate) {
  TCustFund_Query query;
  FillFundQuery(*dm_.Customer, endDate, startDate, query);
  TCustFundSumms list;
  const bool ok = dm_.Trading->LoadFundSumms(query, list);
  // The field definitions are filled and the dataset opened even when the query failed, so the
  // unnamed dataset still has its columns but no rows.
  TMemDataSet& ds = NewDataSet("DBFundSummary", ok);
  TCustFundSumms::FillFieldDefs(ds.FieldDefs);
  CreateReportDataSet(ds);
  if (ok) list.SaveToDataSet(&ds);
}

void TAccountReport::AddHistory(TDateTime endDate, TDateTime startDate) {
  const TCustomerItem& customer = *dm_.Customer;
  TCustBill_Query query;
  // BillState and CustiType of -1 are passed in place of a specific state and type.
  query.BillState = -1;
  query.subCust = 1;
  query.CustId = customer.CustId;
  query.CompId = customer.CompId;
  query.CustiType = -1;
  query.dtStart = startDate;
  query.dtEnd = endDate;
  TCustHistorys list;
  const bool ok = dm_.Trading->LoadHistory(query, list);
  TMemDataSet& ds = NewDataSet("DBHistoryList", ok);
  TCustHistorys::FillFieldDefs(ds.FieldDefs);
  CreateReportDataSet(ds);
  if (!ok) return;
  TProducts& products = *dm_.Products;
  // The lookups run once before the copy; the lambda writes through these field pointers for every
  // row.
  TField* tradeNum = ds.FindField("TradeNum");
  TField* symbol = ds.FindField("SYMBOL");
  CopyRows(list, ds, [&](const TCustHistoryItem& row) {
    // Lots are computed from the item's own symbol code, before the dataset's SYMBOL field is
    // overwritten with the display name.
    tradeNum->SetAsFloat(products.AmountToLots(row.SYMBOL, row.AMOUNT));
    symbol->SetAsString(products.GetSymbolName(row.SYMBOL));
  });
  // Rows are sorted by close time after all of them are appended.
  ds.SortOn("CLOSEDT");
}

void TAccountReport::AddBills(const std::string& name, bool pending) {
  // Bills come from the live in-memory lists rather than a server query, so the dataset is always
  // named.
  TCustBills& list = pending ? *dm_.PendBills : *dm_.Bills;
  TMemDataSet& ds = NewDataSet(name, true);
  TCustBills::FillFieldDefs(ds.FieldDefs);
  CreateReportDataSet(ds);
  TProducts& products = *dm_.Products;
  TField* tradeNum = ds.FindField("TradeNum");
  TField* symbol = ds.FindField("Symbol");
  CopyRows(list, ds, [&](const TCustBillItem& bill) {
    // Open bills report what is still open, Amount less CloseAmount; pending bills report their
    // full Amount.
    const double amount =
        pending ? bill.Amount : static_cast<double>(bill.Amount) - bill.CloseAmount;
    tradeNum->SetAsFloat(products.AmountToLots(bill.Symbol, amount));
    symbol->SetAsString(products.GetSymbolName(bill.Symbol));
  });
  // Both bill kinds are sorted by open time.
  ds.SortOn("dtOpen");
}

void TAccountReport::AddFundList(TDateTime endDate, TDateTime startDate) {
  TCustFund_Query query;
  FillFundQuery(*dm_.Customer, endDate, startDate, query);
  TCustFunds list;
  const bool ok = dm_.Trading->LoadFunds(query, list);
  TMemDataSet& ds = NewDataSet("DBFundList", ok);
  TCustFunds::FillFieldDefs(ds.FieldDefs);
  CreateReportDataSet(ds);
  if (!ok) return;
  TProducts& products = *dm_.Products;
  TField* symbol = ds.FindField("SYMBOL");
  CopyRows(list, ds, [&](const TCustFundItem& row) {
    // Only the symbol is replaced here; fund rows get no lots conversion.
    symbol->SetAsString(products.GetSymbolName(row.SYMBOL));
  });
  ds.SortOn("DTLOG");
}

namespace {
void ShowReport(TAppDM& dm, TAccountReportKind kind, TDateTime endDate, TDateTime startDate,
                const TReportPresenter& show) {
  // The report lives on the stack, so the presenter must not keep the reference it receives after
  // it returns.
  TAccountReport report(dm, kind);
  report.Prepare(endDate, startDate);
  // The application's DebugFlag is passed as the designer argument.
  if (show) show(report, dm.DebugFlag);
}
}  // namespace

void ShowStatementReport(TAppDM& dm, TDateTime endDate, TDateTime startDate,
                         const TReportPresenter& show) {
  ShowReport(dm, TAccountReportKind::Statement, endDate, startDate, show);
}

void ShowActivityReport(TAppDM& dm, TDateTime endDate, TDateTime startDate,
                        const TReportPresenter& show) {
  ShowReport(dm, TAccountReportKind::Activity, endDate, startDate, show);
}
