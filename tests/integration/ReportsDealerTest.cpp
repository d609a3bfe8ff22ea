// Both account reports from a real dealer's data: the closed trades of the
// statement, the fund movements of the activity report in words, the account
// figures of a report made before the first tick, and the spreadsheet export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CoreDealerFixture.h"
#include "Public/UDateTime.h"
#include "Public/UMemDataSet.h"
#include "client/UAccountReports.h"
#include "net/UTickContainer.h"

namespace {

std::string PdfText(TempDir& dir, const std::string& pdf) {
  const std::string txt = dir.File("pdf.txt");
  const std::string cmd = "pdftotext -enc UTF-8 -layout '" + pdf + "' '" + txt + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return ReadAll(txt);
}

std::string ZipEntry(const std::string& zip, const std::string& entry) {
  std::string out;
  const std::string cmd = "unzip -p '" + zip + "' '" + entry + "'";
  if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

double Field(TMemDataSet& ds, const char* name) {
  ds.First();
  return ds.FindField(name)->AsFloat();
}

struct TReportsDealerTest : TCoreDealerFixture {
  const TDateTime end = Now() + 1, start = Now() - 120;
};

TEST_F(TReportsDealerTest, ReportMadeBeforeTheFirstTickShowsTheAccountFigures) {
  LoginAndLoad();  // no price stream yet: the figures come from the loaded prices
  ASSERT_GT(dm->Bills->Count(), 0);
  ShowStatementReport(*dm, end, start, [&](TAccountReport& report, bool) {
    TMemDataSet& customer = *report.DataSet("DBCustomer");
    EXPECT_GT(Field(customer, "usedMrg"), 0);
    EXPECT_NE(Field(customer, "MTMpl"), 0);
    EXPECT_DOUBLE_EQ(Field(customer, "Equity"), dm->Customer->Equity);
    EXPECT_DOUBLE_EQ(Field(customer, "usedMrg"), dm->Customer->usedMrg);
    EXPECT_NE(Field(customer, "Equity"), Field(customer, "Balance"));
  });
  // The same figures as the account line once prices stream. The prices
  // stand still first, and the first price of every product held is in, so
  // no tick can move the account line while the report is being made.
  dealer->Admin({"pause-prices"});
  StartPrices();
  ASSERT_TRUE(WaitUntil([&] {
    for (int i = 0; i < dm->Bills->Count(); ++i) {
      TTickRecord tick;
      if (!dm->Ticks->GetLastTick(dm->Bills->Items(i)->Symbol, tick)) return false;
    }
    return true;
  }));
  // A round trip after the dealer's answers to the stream's start, so every
  // push it sent before is applied when the report begins.
  TCustomerItem scratch;
  std::string error;
  ASSERT_TRUE(dm->Trading->LoadCustomer("8001", &scratch, error)) << error;
  ShowStatementReport(*dm, end, start, [&](TAccountReport& report, bool) {
    TMemDataSet& customer = *report.DataSet("DBCustomer");
    EXPECT_DOUBLE_EQ(Field(customer, "Equity"), dm->Customer->Equity);
    EXPECT_DOUBLE_EQ(Field(customer, "usedMrg"), dm->Customer->usedMrg);
  });
}

TEST_F(TReportsDealerTest, ClosedTradesAndFundMovementsAreListedAndExported) {
  LoginAndLoad();
  StartPrices();
  TProductItem& gold = *dm->Products->FindItem("XAUUSD");
  auto opened = OpenMarket(gold, true);
  ASSERT_TRUE(opened && opened->Status == kTradeStatusExecuted);
  TCustBillItem* position = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->FindBill(opened->BillId, position); }, 5000));
  const int historyBefore = dm->Historys->Count();
  auto closed = ClosePosition(*position, gold);
  ASSERT_TRUE(closed && closed->Status == kTradeStatusExecuted);
  ASSERT_TRUE(WaitUntil([&] { return dm->Historys->Count() > historyBefore; }, 5000));

  // Statement: the closed ticket with its prices, and the summary's profit
  // equal to the closed trades' profit.
  std::string pdf;
  ShowStatementReport(*dm, end, start, [&](TAccountReport& report, bool) {
    TMemDataSet& history = *report.DataSet("DBHistoryList");
    ASSERT_GT(history.RecordCount(), 0);
    double profit = 0;
    bool found = false;
    for (history.First(); !history.Eof(); history.Next()) {
      profit += history.FindField("MTMpl")->AsFloat();
      found |= history.FindField("OPENBILLID")->AsString() == opened->BillId;
    }
    EXPECT_TRUE(found);
    EXPECT_NEAR(Field(*report.DataSet("DBFundSummary"), "Amount_PL"), profit, 0.005);
    ASSERT_TRUE(report.Report().Export(dir.File("s.pdf"), TReportFormat::Pdf)) << report.Report().Error();
    ASSERT_TRUE(report.Report().Export(dir.File("s.xlsx"), TReportFormat::Xlsx)) << report.Report().Error();
  });
  const std::string text = PdfText(dir, dir.File("s.pdf"));
  EXPECT_NE(text.find(opened->BillId), std::string::npos) << text;
  // The opening price, whatever decimals the layout gives it.
  const std::string openPrice = std::to_string(static_cast<long>(opened->Price)) + ".";
  EXPECT_NE(text.find(openPrice), std::string::npos) << openPrice << "\n" << text;

  // The workbook: one sheet per section, numbers stored as numbers.
  const std::string workbook = ZipEntry(dir.File("s.xlsx"), "xl/workbook.xml");
  for (const char* sheet : {"帐户", "资金汇总", "已平仓单", "未平仓单"})
    EXPECT_NE(workbook.find(sheet), std::string::npos) << sheet;
  const std::string customerSheet = ZipEntry(dir.File("s.xlsx"), "xl/worksheets/sheet2.xml");
  char balance[64];
  std::snprintf(balance, sizeof balance, "<v>%.15g</v>", dm->Customer->Balance);
  EXPECT_NE(customerSheet.find(balance), std::string::npos) << customerSheet.substr(0, 2000);

  // Activity: the deposit in words without a ticket; the close's profit and
  // commission with the ticket.
  ShowActivityReport(*dm, end, start, [&](TAccountReport& report, bool) {
    ASSERT_TRUE(report.Report().Export(dir.File("a.txt"), TReportFormat::Text));
  });
  const std::string activity = ReadAll(dir.File("a.txt"));
  size_t at = activity.find("入金");
  ASSERT_NE(at, std::string::npos) << activity;
  const std::string depositLine = activity.substr(at, activity.find('\n', at) - at);
  EXPECT_EQ(depositLine.find("XAU"), std::string::npos) << depositLine;
  at = activity.find("平仓盈亏");
  ASSERT_NE(at, std::string::npos) << activity;
  EXPECT_NE(activity.find(opened->BillId, at), std::string::npos);
}

}  // namespace
