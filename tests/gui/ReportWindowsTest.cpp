// The report preview and designer on a statement built from a real
// corvanta-dealer's data: pages, navigation, every export, printing to a
// PDF printer, and the designer's live preview and atomic save.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

#include <cstdlib>
#include <filesystem>

#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "client/UAppDM.h"
#include "client/UAccountReports.h"
#include "support/LoggedInWindowTest.h"
#include "ui/UUserDialogs.h"
#include "ui/reports/UReportDesigner.h"
#include "ui/reports/UReportPageView.h"
#include "ui/reports/UReportPreview.h"

namespace {

// Runs the external pdftotext command to write the PDF's text beside it as "<pdf>.txt" and returns
// that text. It returns an empty string when the command exits with a non-zero status.
std::string PdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  const std::string cmd = "pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadAll(txt);
}

struct TReportWindows : TLoggedInWindowTest {
  TempDir out;

  void SetUp() override { Login(); }
  // Runs the statement of this month with `body` as its window code.
  void WithStatement(const std::function<void(TAccountReport&, bool)>& body) {
    const TDateTime now = Now();
    TDateTimeParts p = DecodeDateTime(now);
    ShowStatementReport(*dm, now, EncodeDateTime(p.Year, p.Month, 1), body);
  }
};

TEST_F(TReportWindows, PreviewPagesNavigationAndEveryExport) {
  bool shown = false;
  WithStatement([&](TAccountReport& report, bool designer) {
    shown = true;
    EXPECT_FALSE(designer);
    TfrmReportPreview preview(*dm->Resources, report.Report());
    preview.show();
    TReportPageView& view = preview.View();
    ASSERT_GE(view.PageCount(), 1);
    EXPECT_EQ(preview.findChild<QLabel*>("lblPage")->text(),
              QStringLiteral("1 / %1").arg(view.PageCount()));
    QTest::keyClick(&preview, Qt::Key_PageDown);
    // With a single page, PageDown stays on page 0, hence the min.
    EXPECT_EQ(view.PageIndex(), std::min(1, view.PageCount() - 1));
    QTest::keyClick(&preview, Qt::Key_PageUp);
    EXPECT_EQ(view.PageIndex(), 0);
    auto* zoom = preview.findChild<QComboBox*>("cmbZoom");
    zoom->setCurrentIndex(zoom->findText("200%"));
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);

    // Every entry of the export menu writes its file.
    const auto& exports = ReportExports();
    // Every export entry needs its own menu action, which the loop finds by the entry's Name.
    ASSERT_EQ(preview.ExportMenu().actions().size(), static_cast<qsizetype>(exports.size()));
    for (const TReportExport& e : exports) {
      const std::string file = out.File(std::string("statement") + e.Suffix);
      // Each export consumes the next queued name as the scripted file dialog's answer.
      dialogs->FileNames.push_back(QString::fromStdString(file));
      preview.findChild<QAction*>(e.Name)->trigger();
      EXPECT_TRUE(FileExists(file)) << e.Name;
      // The export must leave no ".tmp" file beside the result.
      EXPECT_FALSE(FileExists(file + ".tmp")) << e.Name;
    }
    EXPECT_TRUE(dialogs->Shown.empty());
    // A cancelled file dialog writes nothing.
    preview.findChild<QAction*>("actExportCsv")->trigger();
    EXPECT_TRUE(dialogs->Shown.empty());

    const std::string pdfText = PdfText(out.File("statement.pdf"));
    EXPECT_NE(pdfText.find("客户报表"), std::string::npos) << pdfText;
    EXPECT_NE(pdfText.find("8001"), std::string::npos);
    EXPECT_NE(ReadAll(out.File("statement.csv")).find("8001"), std::string::npos);
    EXPECT_NE(ReadAll(out.File("statement.txt")).find("客户报表"), std::string::npos);
    EXPECT_NE(ReadAll(out.File("statement.html")).find("<html>"), std::string::npos);
    // PNG files begin with byte 0x89 followed by "PNG", JPEG files with FF D8, and an xlsx file is
    // a zip archive starting "PK".
    EXPECT_EQ(ReadAll(out.File("statement.png")).substr(1, 3), "PNG");
    EXPECT_EQ(ReadAll(out.File("statement.jpg")).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(ReadAll(out.File("statement.xlsx")).substr(0, 2), "PK");

    // An export that cannot be written is reported.
    dialogs->FileNames.push_back(QString::fromStdString(out.File("missing/dir/x.pdf")));
    preview.findChild<QAction*>("actExportPdf")->trigger();
    EXPECT_EQ(dialogs->Shown.size(), 1u);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.File("printed.pdf")));
    ASSERT_TRUE(preview.PrintTo(printer));
    EXPECT_NE(PdfText(out.File("printed.pdf")).find("客户报表"), std::string::npos);
  });
  EXPECT_TRUE(shown);
}

// An edit that fails to render keeps the previous pages object and sets a status message. A valid
// edit replaces the pages after a pause, and Save writes the editor text exactly.
TEST_F(TReportWindows, DesignerKeepsTheLastGoodPreviewAndSavesAtomically) {
  WithStatement([&](TAccountReport& report, bool) {
    const std::string file = out.File("cvt_RptCustSingle_cs.dat");
    TfrmReportDesigner designer(*dm->Resources, report.Report(), file);
    designer.show();
    const TReportPages* good = designer.View().Pages();
    ASSERT_NE(good, nullptr);
    EXPECT_NE(designer.Editor().toPlainText().indexOf("DBCustomer"), -1);

    designer.Editor().setPlainText("<h1>{{#DBCustomer}}{{CustId}}</h1>");  // unclosed section
    EXPECT_FALSE(designer.Apply());
    EXPECT_EQ(designer.View().Pages(), good);
    EXPECT_FALSE(designer.Status().text().isEmpty());

    // Typing renders by itself after a pause.
    designer.Editor().setPlainText("<h1>Statement {{#DBCustomer}}{{CustId}}{{/DBCustomer}}</h1>");
    // Rendering follows a delay after typing, so the test polls for up to five seconds until the
    // pages pointer changes.
    ASSERT_TRUE(WaitUntil([&] { return designer.View().Pages() != good; }, 5000));
    EXPECT_NE(designer.View().Pages()->PlainText().find("Statement 8001"), std::string::npos);

    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(ReadAll(file), "<h1>Statement {{#DBCustomer}}{{CustId}}{{/DBCustomer}}</h1>");
    EXPECT_FALSE(FileExists(file + ".tmp"));
  });
}

}  // namespace
