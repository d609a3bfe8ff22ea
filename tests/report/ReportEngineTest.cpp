/*
 * Checks the report engine end to end: a fixture fills three in-memory datasets and three
 * variables and hands them to a report under fixed names. The tests then render the built-in
 * layout, export it to HTML, CSV, text, PDF and PNG, replace it with custom layouts, and check
 * money formatting. Each TEST_F gets a fresh fixture, so a layout set in one test does not reach
 * another. The PDF check runs the external pdftotext tool, and the PNG check decodes the page with
 * QImage.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "Public/UFiles.h"
#include "Public/UMemDataSet.h"
#include "report/UReportEngine.h"
#include "support/TestSupport.h"

namespace {

struct Column {
  const char* name;
  TFieldType type;
};

// A dataset with the given columns and rows of values (as text).
std::unique_ptr<TMemDataSet> MakeDataSet(std::vector<Column> columns,
                                         std::vector<std::vector<std::string>> rows) {
  auto ds = std::make_unique<TMemDataSet>();
  // Fields are defined in column order with size 0, and CreateDataSet runs only after every
  // definition and before any Append.
  for (const auto& c : columns) ds->AddFieldDef(c.name, c.type, 0);
  EXPECT_TRUE(ds->CreateDataSet());
  for (const auto& row : rows) {
    ds->Append();
    // Values are matched to fields by position and go in as text, so a row shorter than the column
    // list leaves its trailing fields unset.
    for (size_t i = 0; i < row.size(); ++i) ds->Fields()[i]->SetAsString(row[i]);
    ds->Post();
  }
  return ds;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    customer = MakeDataSet({{"CustId", TFieldType::String}, {"FirstName", TFieldType::String},
                            {"Balance", TFieldType::Float}, {"MTMpl", TFieldType::Float},
                            {"Equity", TFieldType::Float}, {"usedMrgScale", TFieldType::Float}},
                           {{"8001", "张三", "10000", "-520", "9480", "12.5"}});
    company = MakeDataSet({{"CName", TFieldType::String}, {"Address", TFieldType::String}},
                          {{"Corvanta Demo", "1 Harbour Road"}});
    bills = MakeDataSet({{"BillId", TFieldType::String}, {"Symbol", TFieldType::String},
                         {"Qty", TFieldType::Float}, {"CloseQty", TFieldType::Float},
                         {"Amount", TFieldType::Float}, {"CloseAmount", TFieldType::Float},
                         {"itype", TFieldType::Integer}, {"OpenPrice", TFieldType::Float},
                         {"ClosePrice", TFieldType::Float}, {"dUnit", TFieldType::Float},
                         {"MTMpl", TFieldType::Float}, {"dtOpen", TFieldType::DateTime}},
                        {{"B1", "欧元", "3", "1", "300000", "100000", "1", "1.205", "1.2061",
                          "0.0001", "220", "40268.5"},
                         {"B2", "黄金", "2", "0", "2000", "0", "0", "1900.5", "1910.25", "0.01",
                          "-1234.5", "40269"}});
    // Layouts reach each dataset by these names, e.g. {{#DBCustBills}} in the layout test.
    report.AddDataSet("DBCustomer", customer.get());
    report.AddDataSet("DBCompany", company.get());
    report.AddDataSet("DBCustBills", bills.get());
    // The period bounds are day serials whose fraction is the time of day; 40268.5 is also B1's
    // dtOpen, which prints with 12:00.
    report.SetVariable("startdt", "40238");
    report.SetVariable("enddt", "40268.5");
    report.SetVariable("ReportStatement", "Statement of <b>Demo</b>");
  }

  // The report holds raw pointers to these datasets; declaring them before report means they are
  // destroyed after it.
  std::unique_ptr<TMemDataSet> customer, company, bills;
  TReport report;
  TempDir dir;
};

TEST_F(ReportTest, BuiltInLayoutBandsTotalsAndFormats) {
  std::string body, footer;
  ASSERT_TRUE(report.Render(body, footer)) << report.Error();
  // Further fragments traced from the fixture: Balance 10000 prints as 10,000.00, MTMpl -520 in
  // parentheses, usedMrgScale 12.5 with two decimals and a percent sign; B1's open amount is
  // 300000 - 100000 = 200,000.00; dUnit 0.0001 gives four decimals (1.2050) and 0.01 gives two
  // (1900.50).
  for (const char* want : {"客户报表", "帐号: 8001", "张三", "2010-03-01 - 2010-03-31",
                           "10,000.00", "(520.00)", "12.50%",
                           // open positions: open qty, open amount, side, price by unit
                           ">2<", "200,000.00", "买", "1.2050", "1.2061", "卖", "1900.50",
                           "1910.25", "(1,234.50)", "2010-03-31 12:00",
                           // totals: 2 + 2 open lots, 202,000 open amount, -1,014.50
                           ">4<", "202,000.00", "(1,014.50)"})
    EXPECT_NE(body.find(want), std::string::npos) << want;
  // The footer merges the company dataset's only row into its prepared-by line.
  EXPECT_NE(footer.find("Prepared by: Corvanta Demo, 1 Harbour Road"), std::string::npos);
  // The profile's statement is simple HTML, printed as such.
  EXPECT_NE(footer.find("Statement of <b>Demo</b>"), std::string::npos);
  // The closed-bills heading must come first; the slice up to the open-bills heading is the closed
  // section, and no closed-bills dataset is registered in SetUp.
  const size_t closed = body.find("已平仓单"), open = body.find("未平仓单");
  ASSERT_LT(closed, open);
  EXPECT_EQ(body.substr(closed, open - closed).find("<td"), std::string::npos)
      << "a dataset not handed over prints no rows and no totals";
}

TEST_F(ReportTest, ExportsEveryFormat) {
  ASSERT_TRUE(report.Export(dir.File("r.html"), TReportFormat::Html)) << report.Error();
  std::string html = ReadAll(dir.File("r.html"));
  // The HTML export declares UTF-8 so the Chinese captions survive.
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("(1,234.50)"), std::string::npos);

  ASSERT_TRUE(report.Export(dir.File("r.csv"), TReportFormat::Csv));
  std::string csv = ReadAll(dir.File("r.csv"));
  // CSV quotes any field holding a comma, as the money values do, and ends rows with CRLF; B2 has
  // itype 0, which prints the side shown here, and its whole-day serial 40269 prints as 00:00.
  EXPECT_NE(csv.find("B2,黄金,2,\"2,000.00\",卖,2010-04-01 00:00,1900.50,1910.25,\"(1,234.50)\"\r\n"),
            std::string::npos)
      << csv;

  ASSERT_TRUE(report.Export(dir.File("r.txt"), TReportFormat::Text));
  std::string text = ReadAll(dir.File("r.txt"));
  EXPECT_NE(text.find("客户报表"), std::string::npos);
  EXPECT_NE(text.find("Prepared by: Corvanta Demo"), std::string::npos);

  ASSERT_TRUE(report.Export(dir.File("r.pdf"), TReportFormat::Pdf));
  // The built-in layout with two bills fits on one page.
  EXPECT_EQ(report.PageCount(), 1);
  std::string pdf = ReadAll(dir.File("r.pdf"));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  std::string cmd = "pdftotext -enc UTF-8 " + dir.File("r.pdf") + " " + dir.File("pdf.txt");
  // pdftotext must be on the PATH; a non-zero exit fails the test before the text is read.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string pdfText = ReadAll(dir.File("pdf.txt"));
  EXPECT_NE(pdfText.find("客户报表"), std::string::npos) << pdfText;
  EXPECT_NE(pdfText.find("(1,234.50)"), std::string::npos) << pdfText;

  ASSERT_TRUE(report.Export(dir.File("r.png"), TReportFormat::Png));
  // Setting this environment variable to a path copies the rendered page there for inspection.
  if (const char* keep = std::getenv("CORVANTA_KEEP_REPORT")) WriteAll(keep, ReadAll(dir.File("r.png")));
  QImage page(QString::fromStdString(dir.File("r.png")));
  ASSERT_FALSE(page.isNull());
  // 210 mm / 25.4 × 150 ≈ 1240 pixels.
  EXPECT_EQ(page.width(), 1240);  // A4 at 150 dpi
  int dark = 0;
  // Samples every fourth pixel in both directions, 310 per row on a 1240-wide page; a sample
  // counts as dark when its gray level is below 128.
  for (int y = 0; y < page.height(); y += 4)
    for (int x = 0; x < page.width(); x += 4) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 200) << "the page carries text";
}

TEST_F(ReportTest, LayoutFileReplacesBuiltInAndLongReportsPaginate) {
  // Two sections over the same dataset: the first prints one paragraph per bill, the second nests
  // the dataset inside itself; everything after the PAGE FOOTER marker goes to the footer, not the
  // body.
  WriteAll(dir.File("layout.dat"),
           "<h1>Bills {{ReportStatement}}</h1>{{#DBCustBills}}<p>{{BillId}}</p>{{/DBCustBills}}"
           "{{#DBCustBills}}{{#DBCustBills}}<p>row</p>{{/DBCustBills}}{{/DBCustBills}}"
           "<!--PAGE FOOTER--><p>page footer</p>");
  ASSERT_TRUE(report.LoadLayoutFromFile(dir.File("layout.dat")));
  std::string body, footer;
  ASSERT_TRUE(report.Render(body, footer));
  EXPECT_EQ(body.find("客户报表"), std::string::npos);
  EXPECT_NE(body.find("<p>B1</p><p>B2</p>"), std::string::npos);
  EXPECT_EQ(footer, "<p>page footer</p>");

  std::string many = "{{#DBCustBills}}";
  // 60 paragraphs per bill over two bills give 120 lines, enough for a second page, which is
  // written beside the first with a -2 suffix.
  for (int i = 0; i < 60; ++i) many += "<p>line " + std::to_string(i) + " {{BillId}}</p>";
  report.SetLayout(many + "{{/DBCustBills}}<!--PAGE FOOTER--><p>footer</p>");
  ASSERT_TRUE(report.Export(dir.File("long.png"), TReportFormat::Png));
  EXPECT_GE(report.PageCount(), 2);
  EXPECT_TRUE(FileExists(dir.File("long-2.png")));

  // An unclosed section makes Render fail, and the error text names the layout.
  report.SetLayout("{{#DBCustBills}}unclosed");
  EXPECT_FALSE(report.Render(body, footer));
  EXPECT_NE(report.Error().find("Report layout"), std::string::npos);
  EXPECT_FALSE(report.LoadLayoutFromFile(dir.File("missing.dat")));
}

// Amounts get thousands separators and two decimals, with negatives in parentheses; -0.001 rounds
// to zero and prints without parentheses.
TEST(ReportMoney, NegativeInParentheses) {
  EXPECT_EQ(FormatReportMoney(-1234.5), "(1,234.50)");
  EXPECT_EQ(FormatReportMoney(1234567.891), "1,234,567.89");
  EXPECT_EQ(FormatReportMoney(-0.001), "0.00");
  EXPECT_EQ(FormatReportMoney(0), "0.00");
}

}  // namespace
