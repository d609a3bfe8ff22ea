#include "client/UAccountReports.h"

#include <charconv>

#include "Public/UFiles.h"
#include "Public/UMemDataSet.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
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
  static const std::pair<const char*, const char*> kinds[] = {
      {"DP", "入金"},     {"WH", "出金"},   {"PL", "平仓盈亏"},
      {"CF", "手续费"},   {"PF", "隔夜利息"}, {"AD", "调整"}};
  std::map<std::string, std::string> words;
  for (const auto& [code, text] : kinds)
    words[code] = resources.GetText("", std::string("FundType_") + code, text);
  return words;
}

// A dataset's sheet title in a spreadsheet export.
std::string SheetTitle(TSYSResources& resources, const std::string& name) {
  static const std::pair<const char*, const char*> titles[] = {
      {"DBCompany", "公司"},          {"DBCustomer", "帐户"},       {"DBFundSummary", "资金汇总"},
      {"DBHistoryList", "已平仓单"},  {"DBCustBills", "未平仓单"},  {"DBCustPendBills", "挂单"},
      {"DBFundList", "资金明细"}};
  for (const auto& [dataSet, title] : titles)
    if (name == dataSet) return resources.GetText("", "Sheet_" + name, title);
  return name;
}

std::string NumberText(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// The fund queries of both reports: the customer's account and the period.
void FillFundQuery(const TCustomerItem& customer, TDateTime endDate, TDateTime startDate,
                   TCustFund_Query& query) {
  query.CustId = customer.CustId;
  query.CompId = customer.CompId;
  query.SubCust = 1;
  query.CustiType = customer.itype;
  query.dtStart = startDate;
  query.dtEnd = endDate;
}

// Appends one dataset row per item; `adjust` fills the report's own columns.
template <class List, class Adjust>
void CopyRows(List& list, TMemDataSet& ds, Adjust adjust) {
  std::lock_guard lock(list.Mutex());
  for (int i = 0; i < list.Count(); ++i) {
    const auto& item = *list.Items(i);
    ds.Append();
    item.CopyToCurrentRecord(&ds);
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
  report_.AddDataSet(queried ? name : std::string(), &ref, SheetTitle(*dm_.Resources, name));
  dataSets_[queried ? name : "~" + name] = std::move(ds);
  return ref;
}

void TAccountReport::Prepare(TDateTime endDate, TDateTime startDate) {
  // The figures from every product's latest price, as the account line
  // shows them: a report made before the first tick has them too.
  dm_.Session->Reprice();
  AddCompanyAndCustomer();
  AddFundSummary(endDate, startDate);
  if (kind_ == TAccountReportKind::Statement) {
    AddHistory(endDate, startDate);
    AddBills("DBCustBills", false);
    AddBills("DBCustPendBills", true);
  } else {
    AddFundList(endDate, startDate);
  }
  report_.SetVariable("startdt", NumberText(startDate));
  report_.SetVariable("enddt", NumberText(endDate));
  report_.SetVariable("ReportStatement", dm_.Distribution->Statement());
  report_.SetCodeWords("fundtype", FundTypeWords(*dm_.Resources));

  const std::string file =
      JoinPath({dm_.AppPath(), kind_ == TAccountReportKind::Statement ? kStatementLayoutFile
                                                                      : kActivityLayoutFile});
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
  for (const TOne& one : rows) {
    TMemDataSet& ds = NewDataSet(one.name, true);
    one.defs(ds.FieldDefs);
    ds.CreateDataSet();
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
  TMemDataSet& ds = NewDataSet("DBFundSummary", ok);
  TCustFundSumms::FillFieldDefs(ds.FieldDefs);
  ds.CreateDataSet();
  if (ok) list.SaveToDataSet(&ds);
}

void TAccountReport::AddHistory(TDateTime endDate, TDateTime startDate) {
  const TCustomerItem& customer = *dm_.Customer;
  TCustBill_Query query;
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
  ds.CreateDataSet();
  if (!ok) return;
  TProducts& products = *dm_.Products;
  TField* tradeNum = ds.FindField("TradeNum");
  TField* symbol = ds.FindField("SYMBOL");
  CopyRows(list, ds, [&](const TCustHistoryItem& row) {
    tradeNum->SetAsFloat(products.AmountToLots(row.SYMBOL, row.AMOUNT));
    symbol->SetAsString(products.GetSymbolName(row.SYMBOL));
  });
  ds.SortOn("CLOSEDT");
}

void TAccountReport::AddBills(const std::string& name, bool pending) {
  TCustBills& list = pending ? *dm_.PendBills : *dm_.Bills;
  TMemDataSet& ds = NewDataSet(name, true);
  TCustBills::FillFieldDefs(ds.FieldDefs);
  ds.CreateDataSet();
  TProducts& products = *dm_.Products;
  TField* tradeNum = ds.FindField("TradeNum");
  TField* symbol = ds.FindField("Symbol");
  CopyRows(list, ds, [&](const TCustBillItem& bill) {
    const double amount =
        pending ? bill.Amount : static_cast<double>(bill.Amount) - bill.CloseAmount;
    tradeNum->SetAsFloat(products.AmountToLots(bill.Symbol, amount));
    symbol->SetAsString(products.GetSymbolName(bill.Symbol));
  });
  ds.SortOn("dtOpen");
}

void TAccountReport::AddFundList(TDateTime endDate, TDateTime startDate) {
  TCustFund_Query query;
  FillFundQuery(*dm_.Customer, endDate, startDate, query);
  TCustFunds list;
  const bool ok = dm_.Trading->LoadFunds(query, list);
  TMemDataSet& ds = NewDataSet("DBFundList", ok);
  TCustFunds::FillFieldDefs(ds.FieldDefs);
  ds.CreateDataSet();
  if (!ok) return;
  TProducts& products = *dm_.Products;
  TField* symbol = ds.FindField("SYMBOL");
  CopyRows(list, ds, [&](const TCustFundItem& row) {
    symbol->SetAsString(products.GetSymbolName(row.SYMBOL));
  });
  ds.SortOn("DTLOG");
}

namespace {
void ShowReport(TAppDM& dm, TAccountReportKind kind, TDateTime endDate, TDateTime startDate,
                const TReportPresenter& show) {
  TAccountReport report(dm, kind);
  report.Prepare(endDate, startDate);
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
