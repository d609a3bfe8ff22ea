// The account reports: datasets built from the server's answers, the layout
// file that replaces the built-in layout, and the rendered output.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Public/UDateTime.h"
#include "Public/UHashing.h"
#include "Public/UMemDataSet.h"
#include "Public/USYSResources.h"
#include "ScriptedCoreFixture.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UAccountReports.h"
#include "support/TestSupport.h"

namespace {

// The reporting period. The show functions take the end first, and the query check below shows
// dtStart still receives kStart.
const TDateTime kStart = 46000, kEnd = 46010;

// Scripts the server with the demo account, the report queries and a successful log-in, then logs
// in and loads before each test. A fatal failure there stops SetUp.
struct TReportFixture : TScriptedCoreFixture {
  void SetUp() override {
    TScriptedCoreFixture::SetUp();
    ScriptDemoAccount(server);
    ScriptReportQueries(server);
    server.Answer(trade_code::kLogin, trade_code::kLoginOk);
    t->TimeOut = 500;
    ASSERT_NO_FATAL_FAILURE(LogInAndLoad());
  }

  // The values of one column, in dataset order.
  static std::vector<std::string> Column(TMemDataSet* ds, const std::string& field) {
    std::vector<std::string> values;
    // Walks the dataset from First to Eof, so the cursor is left at the end.
    for (ds->First(); !ds->Eof(); ds->Next()) values.push_back(ds->FindField(field)->AsString());
    return values;
  }
  // The text a tool reads out of an export.
  std::string Output(const std::string& command) {
    // Runs the command and collects its standard output. It gives "" if the pipe cannot be opened.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
      ::pclose(pipe);
    }
    return out;
  }
  std::string ZipText(const std::string& zip) { return Output("unzip -p '" + zip + "'"); }
  std::string PdfText(const std::string& pdf) {
    return Output("pdftotext -enc UTF-8 '" + pdf + "' -");
  }
  // The export format comes from the file's extension. The file is written into the test folder
  // and read back whole.
  std::string Render(TAccountReport& report, const char* file) {
    TReportFormat format;
    EXPECT_TRUE(TReport::FormatFromFileName(file, format));
    EXPECT_TRUE(report.Report().Export(dir.File(file), format)) << report.Report().Error();
    return ReadAll(dir.File(file));
  }
};

TEST_F(TReportFixture, StatementDatasetsCarryNamesLotsAndOrder) {
  bool shown = false, designer = true;
  // The callback runs with the report and a design flag, which stays false without the debug flag.
  ShowStatementReport(*dm, kEnd, kStart, [&](TAccountReport& report, bool design) {
    shown = true;
    designer = design;
    EXPECT_EQ(report.DataSet("DBCompany")->FindField("CName")->AsString(), "Corvanta Dealing Ltd");
    EXPECT_EQ(report.DataSet("DBCustomer")->FindField("CustId")->AsString(), "8001");
    EXPECT_EQ(report.DataSet("DBFundSummary")->RecordCount(), 1);
    TMemDataSet* history = report.DataSet("DBHistoryList");
    EXPECT_EQ(Column(history, "OPENBILLID"), (std::vector<std::string>{"H1", "H2"}));
    EXPECT_EQ(Column(history, "SYMBOL"), (std::vector<std::string>{"欧元", "欧元"}));
    history->First();
    EXPECT_DOUBLE_EQ(history->FindField("TradeNum")->AsFloat(), 2.5);  // 250000 / 100000
    TMemDataSet* bills = report.DataSet("DBCustBills");
    EXPECT_EQ(Column(bills, "Symbol"), (std::vector<std::string>{"黄金"}));
    bills->First();
    EXPECT_DOUBLE_EQ(bills->FindField("TradeNum")->AsFloat(), 1);
    EXPECT_EQ(Column(report.DataSet("DBCustPendBills"), "BillId"),
              (std::vector<std::string>{"P100"}));
    // The fund list belongs only to the activity report and is absent here.
    EXPECT_EQ(report.DataSet("DBFundList"), nullptr);  // the activity report's

    const std::string html = Render(report, "statement.html");
    // Amounts print with thousands separators, and negative ones in parentheses.
    for (const char* text : {"客户报表", "8001", "10,000.00", "(1,234.50)", "B100",
                             "Prepared by: Corvanta Dealing Ltd, 1 Harbour Road"})
      EXPECT_NE(html.find(text), std::string::npos) << text;
    const std::string csv = Render(report, "statement.csv");
    EXPECT_NE(csv.find("黄金"), std::string::npos);
    EXPECT_EQ(Render(report, "statement.pdf").rfind("%PDF", 0), 0u);
  });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(designer);

  TCustFund_Query query;
  size_t used = 0;
  // Decodes the last fund-summary request to check the customer, company, sub-customer flag and
  // period it asked for.
  const std::string& q = server.Last(trade_code::kFundSumms)->Payload;
  ASSERT_TRUE(query.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(q.data()), q.size(), used));
  EXPECT_EQ(query.CustId, "8001");
  EXPECT_EQ(query.CompId, "C1");
  EXPECT_EQ(query.SubCust, 1);
  EXPECT_EQ(query.dtStart, kStart);
  EXPECT_EQ(query.dtEnd, kEnd);
}

TEST_F(TReportFixture, ActivityListsFundMovementsByTime) {
  ShowActivityReport(*dm, kEnd, kStart, [&](TAccountReport& report, bool) {
    TMemDataSet* funds = report.DataSet("DBFundList");
    // The three fund movements come in time order.
    EXPECT_EQ(Column(funds, "BillId"), (std::vector<std::string>{"F1", "F2", "F3"}));
    EXPECT_EQ(Column(funds, "Symbol"), (std::vector<std::string>{"黄金", "黄金", "黄金"}));
    const std::string text = Render(report, "activity.txt");
    for (const char* part : {"已平仓单", "F1", "F2", "F3", "1900.5000", "(1,234.50)", "(934.50)"})
      EXPECT_NE(text.find(part), std::string::npos) << part;
  });
}

TEST_F(TReportFixture, LayoutFileReplacesTheBuiltInLayoutOfItsReportOnly) {
  // The section between {{#DBFundList}} and {{/DBFundList}} repeats for each record, so three
  // records give "F1;F2;F3;".
  WriteAll(dir.File(kActivityLayoutFile), "<p>{{#DBFundList}}{{BillId}};{{/DBFundList}}</p>");
  ShowActivityReport(*dm, kEnd, kStart, [&](TAccountReport& report, bool) {
    EXPECT_EQ(report.LayoutFile(), dir.File(kActivityLayoutFile));
    EXPECT_NE(Render(report, "a.html").find("F1;F2;F3;"), std::string::npos);
  });
  ShowStatementReport(*dm, kEnd, kStart, [&](TAccountReport& report, bool) {
    // A layout file named for the activity report does not touch the statement, which keeps the
    // built-in layout and an empty LayoutFile.
    EXPECT_EQ(report.LayoutFile(), "");
    EXPECT_EQ(report.Report().Layout(), BuiltInReportLayout());
  });
}

// Every export of both reports shows the layout's columns under their
// captions, and none carries the password digest, even for a layout that asks.
TEST_F(TReportFixture, ExportsCarryCaptionsAndNeverThePasswordDigest) {
  // As a log-in leaves it: the digest the customer record carries.
  const std::string digest = HashPassword("8001");
  dm->Customer->password = digest;
  // Gives the Ticket column the caption "Ticket No.", which the spreadsheet must show in place of
  // the field name.
  dm->Resources->SetText("ReportColumn", "Ticket", "Ticket No.", true);
  // The statement layout asks for the password field, so the digest must be kept out even when a
  // layout names it.
  WriteAll(dir.File(kStatementLayoutFile),
           BuiltInReportLayout() + "<p>{{#DBCustomer}}PW={{password}};{{/DBCustomer}}</p>");
  for (auto show : {&ShowStatementReport, &ShowActivityReport}) {
    show(*dm, kEnd, kStart, [&](TAccountReport& report, bool) {
      const std::string kind = report.Kind() == TAccountReportKind::Statement ? "s" : "a";
      for (const char* ext : {".html", ".csv", ".txt"}) {
        const std::string text = Render(report, (kind + ext).c_str());
        EXPECT_EQ(text.find(digest), std::string::npos) << kind << ext;
      }
      Render(report, (kind + ".pdf").c_str());
      EXPECT_EQ(PdfText(dir.File(kind + ".pdf")).find(digest), std::string::npos) << kind;

      Render(report, (kind + ".xlsx").c_str());
      // The .xlsx is a zip archive, and unzip -p joins its parts so the sheet's XML can be
      // searched.
      const std::string book = ZipText(dir.File(kind + ".xlsx"));
      ASSERT_NE(book.find("worksheet"), std::string::npos);
      EXPECT_EQ(book.find(digest), std::string::npos) << kind;
      // A raw field name between '>' and '<' would be a cell holding that name. Such cells must be
      // absent, while the captions must be present.
      for (const char* raw : {"OPENBILLID", "itype", "dUnit", "password", "Checksum", "CustId"})
        EXPECT_EQ(book.find(std::string(">") + raw + "<"), std::string::npos) << kind << " " << raw;
      for (const char* caption : {"Ticket No.", "产品", "余额", "期末余额"})
        EXPECT_NE(book.find(caption), std::string::npos) << kind << " " << caption;
    });
  }
  // The password placeholder renders empty, leaving "PW=;".
  EXPECT_NE(ReadAll(dir.File("s.html")).find("PW=;"), std::string::npos);
  // Codes in words: the side of the closed trades.
  const std::string statement = ZipText(dir.File("s.xlsx"));
  EXPECT_TRUE(statement.find("买入") != std::string::npos ||
              statement.find("卖出") != std::string::npos);
  EXPECT_NE(ZipText(dir.File("a.xlsx")).find("F2"), std::string::npos);
}

TEST_F(TReportFixture, FailedQueryLeavesItsDatasetOutAndDebugOpensTheDesigner) {
  // The fund-summary query is answered with an error code, so its dataset is left out of the
  // report.
  server.Answer(trade_code::kFundSumms, 6999);
  // The debug flag makes the show function pass true for the design flag.
  dm->DebugFlag = true;
  bool designer = false;
  ShowActivityReport(*dm, kEnd, kStart, [&](TAccountReport& report, bool design) {
    designer = design;
    EXPECT_EQ(report.DataSet("DBFundSummary"), nullptr);
    const std::string html = Render(report, "b.html");
    // The failed query removes only its own dataset, and the fund list still renders.
    EXPECT_NE(html.find("F2"), std::string::npos);  // the rest is still shown
  });
  EXPECT_TRUE(designer);
}

}  // namespace
