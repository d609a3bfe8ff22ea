// The account area's windows: the account dialogs, registration, the
// calculator, the agreement, About, the broadcast viewer, the news page and
// its window, the statement preview and designer, and the fund page.
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "Public/UAppFolder.h"
#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "client/UAccountReports.h"
#include "support/TerminalHome.h"
#include "UScreenshots.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/account/UCustFundInOut.h"
#include "ui/account/UCustRegister.h"
#include "ui/account/UWarningDlg.h"
#include "client/UFileProblems.h"
#include "ui/news/UBroadcastDlg.h"
#include "ui/news/UFormNewsDetail.h"
#include "ui/news/UQvRSSNewsGrid.h"
#include "ui/reports/UReportDesigner.h"
#include "ui/reports/UReportPreview.h"

// Order 40 places this group by main's stable sort on Order; each dialog sits in its own block so
// it is destroyed before the next one is built.
REGISTER_SHOTS(AccountDialogs, 40, [](TShotContext& shot) {
  TAppDM& dm = shot.DM;
  QWidget* parent = &shot.Explorer;
  {
    TfrmAccountPwd dialog(dm, parent);
    shot.Save(dialog, "account-password");
  }
  {
    TfrmAccountDlgX dialog(dm, parent);
    shot.Save(dialog, "account-info");
  }
  {
    // The period dialog starts from the server's current time.
    TfrmAccountRpt dialog(dm, dm.SysParams->ServerNow(), parent);
    shot.Save(dialog, "account-report-period");
  }
  {
    TfrmCalcCFDDlg dialog(dm, parent);
    // Without a USDCNY product the rate falls back to 0.
    const TProductItem* usdcny = dm.Products->FindItem("USDCNY");
    dialog.SetRate(usdcny ? usdcny->Bid : 0);
    // Inputs 1 and 3 both get 2000 and are then calculated by index, one after the other.
    dialog.Input(1)->setValue(2000);
    dialog.Input(3)->setValue(2000);
    dialog.Calculate(1);
    dialog.Calculate(3);
    shot.Save(dialog, "calculator");
  }
  {
    // The shipped agreement, as the demo folder has it.
    std::string rtf;
    // The shipped agreement is copied into the application folder before the dialog is
    // constructed.
    ReadFileBytes(CORVANTA_SOURCE_DIR "/dist/confirm.rtf", rtf);
    WriteFileAtomic(JoinPath({dm.AppPath(), kAgreementFileName}), rtf);
    TfrmWarningDlg dialog(dm, parent);
    shot.Save(dialog, "agreement");
  }
  {
    TfrmAbout dialog(*dm.Resources, GetAppFileName(), parent);
    // The About dialog is filled from the distribution only after construction.
    dialog.Fill(*dm.Distribution);
    shot.Save(dialog, "about");
  }
  {
    TfrmCustRegister dialog(dm, parent);
    shot.Save(dialog, "registration");
  }
});

REGISTER_SHOTS(NewsAndBroadcasts, 41, [](TShotContext& shot) {
  TAppDM& dm = shot.DM;
  // Counting mails first lets the wait detect this broadcast's arrival rather than any earlier
  // mail.
  const int before = dm.Mails->Count();
  shot.Home.Dealer().Admin({"broadcast", "系统维护通知", "本周六 22:00 至 24:00 系统维护，期间暂停交易。"});
  WaitUntil([&] { return dm.Mails->Count() > before; });
  // The viewer is looked up among the main window's children; if there is none, the shot is
  // skipped.
  if (auto* viewer = shot.Explorer.findChild<TfrmBroadcastDlg*>()) {
    viewer->ShowMessages(false);
    shot.Save(*viewer, "broadcast");
    viewer->hide();
  }
  if (auto* news = shot.Explorer.findChild<TQvRSSNewsGrid*>()) {
    // The dealer's feed on its actual port (scripts/run writes it to CntConfig.ini).
    news->FeedUrl = QStringLiteral("http://127.0.0.1:%1/CHS/news/content/xml/rss.xml")
                        .arg(shot.Home.Dealer().Port("http"));
    // Refreshes after the URL changes; rows are awaited for up to 15 seconds before the page is
    // captured.
    news->Refresh();
    shot.Explorer.ShowPage(TExplorerPage::News);
    WaitUntil([&] { return news->DataRowCount() > 0; }, 15000);
    shot.Save(shot.Explorer, "main-news");
    news->ShowDetail(0);
    if (news->Detail()) {
      shot.Save(*news->Detail(), "news-detail");
      news->Detail()->hide();
    }
    // Returns to positions so that later shots start from that page.
    shot.Explorer.ShowPage(TExplorerPage::Positions);
  }
});

REGISTER_SHOTS(ReportWindows, 42, [](TShotContext& shot) {
  TAppDM& dm = shot.DM;
  // The statement covers the first day of the current month up to now.
  const TDateTime now = Now();
  const TDateTimeParts p = DecodeDateTime(now);
  ShowStatementReport(dm, now, EncodeDateTime(p.Year, p.Month, 1), [&](TAccountReport& report, bool) {
    {
      // Preview and designer get separate scopes, so each is destroyed before the next is built.
      TfrmReportPreview preview(*dm.Resources, report.Report(), &shot.Explorer);
      shot.Save(preview, "report-preview");
    }
    {
      // The designer edits the layout file inside the terminal home.
      TfrmReportDesigner designer(*dm.Resources, report.Report(),
                                  shot.Home.File("cvt_RptCustSingle_cs.dat"), &shot.Explorer);
      shot.Save(designer, "report-designer");
    }
  });
});

REGISTER_SHOTS(FundPage, 43, [](TShotContext& shot) {
  bool loaded = false;
  // The URL carries the dealer's HTTP port and the logged-in customer's id.
  const std::string url = "http://127.0.0.1:" + std::to_string(shot.Home.Dealer().Port("http")) +
                          "/pay/SendData.asp?CustId=" + shot.DM.Customer->CustId;
  std::unique_ptr<QDialog> window(
      ShowFundPage(shot.DM, url, &shot.Explorer, [&](bool ok) { loaded = ok; }));
  if (window && WaitUntil([&] { return loaded; }, 20000)) shot.Save(*window, "fund-page");
});
