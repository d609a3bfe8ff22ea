/*
 * Handles the main window's account actions, each one opening a modal dialog over the shared
 * TAppDM and returning when that dialog closes. The broadcast viewer is the exception: it is
 * created hidden once and reused. The area is parented to the main window and lives as long as it.
 * The report and payment actions first check their conditions (a chosen period, a live account,
 * the right to move funds) and return without a message when these are not met.
 */
#include "ui/account/UAccountArea.h"

#include <QApplication>

#include "Public/UAppFolder.h"
#include "Public/UDateTime.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/account/UCustFundInOut.h"
#include "ui/account/UCustRegister.h"
#include "ui/account/UWarningDlg.h"
#include "ui/news/UBroadcastDlg.h"
#include "ui/reports/UReportWindows.h"

TAccountArea::TAccountArea(TAppDM& dm, QWidget* mainWindow)
    : QObject(mainWindow), dm_(dm), mainWindow_(mainWindow),
      broadcasts_(new TfrmBroadcastDlg(dm, dm.Mails.get(), mainWindow)) {
  broadcasts_->hide();
}

TAccountArea::~TAccountArea() = default;

void TAccountArea::ChangePassword() {
  TfrmAccountPwd dlg(dm_, mainWindow_);
  dlg.exec();
}

void TAccountArea::ShowAccountInfo() {
  TfrmAccountDlgX dlg(dm_, mainWindow_);
  dlg.exec();
}

void TAccountArea::ShowReport(TAccountReportKind kind) {
  // One period dialog, seeded with the server's time, serves both reports; only its title changes
  // for the activity report.
  TfrmAccountRpt period(dm_, dm_.SysParams->ServerNow(), mainWindow_);
  if (kind == TAccountReportKind::Activity) period.setWindowTitle(QStringLiteral("活动报表"));
  TDateTime start = 0, end = 0;
  // A cancelled period shows nothing.
  if (!period.Execute(start, end)) return;
  const TReportPresenter show = ReportWindowPresenter(*dm_.Resources, dm_.AppPath(), mainWindow_);
  if (kind == TAccountReportKind::Statement)
    ShowStatementReport(dm_, end, start, show);
  else
    ShowActivityReport(dm_, end, start, show);
}

bool TAccountArea::PayVisible(int which) const {
  // Action 1 is always visible; action 2 only when the distribution enables it.
  return which == 1 || dm_.Distribution->SecondPayActionVisible();
}

void TAccountArea::Pay(int which) {
  const TCustomerItem& c = *dm_.Customer;
  // An itype or bCanFund of 0, or a hidden action, leaves silently. The pay actions receive the
  // customer id upper-cased, so "ab12" is passed as "AB12".
  if (c.itype == 0 || c.bCanFund == 0 || !PayVisible(which)) return;
  const TPayAction action = which == 1 ? dm_.Distribution->FirstPayAction(UpperCase(c.CustId))
                                       : dm_.Distribution->SecondPayAction(UpperCase(c.CustId));
  switch (action.Kind) {
    case TPayActionKind::FundDialog:
      OpenFundPage(dm_, action.Target, mainWindow_);
      break;
    case TPayActionKind::OpenUrl:
    // Shell-open targets go through the same OpenUrl call as web addresses.
    case TPayActionKind::ShellOpen:
      OpenUrl(action.Target);
      break;
    case TPayActionKind::None:
      break;
  }
}

double TAccountArea::CalculatorRate() const {
  const TProductItem* usdcny = dm_.Products->FindItem("USDCNY");
  // Without a "USDCNY" product the calculator opens with 0.
  return usdcny ? usdcny->Bid : 0;
}

void TAccountArea::ShowCalculator() {
  TfrmCalcCFDDlg dlg(dm_, mainWindow_);
  dlg.Open(CalculatorRate());
}

void TAccountArea::ShowAbout() {
  TfrmAbout dlg(*dm_.Resources, GetAppFileName(), mainWindow_);
  dlg.Open(*dm_.Distribution);
}

void TAccountArea::ShowMessages() { broadcasts_->ShowMessages(true); }

void TAccountArea::MessagesArrived() {
  // Arrivals show the viewer without activating it, and only when at least one mail exists; the
  // menu action passes true instead.
  if (dm_.Mails->Count() > 0) broadcasts_->ShowMessages(false);
}

bool RegisterPracticeAccount(TAppDM& dm, QWidget* parent, std::string& custId) {
  TfrmCustRegister dlg(dm, parent);
  return dlg.Execute(custId);
}

void ShowAgreement(TAppDM& dm, QWidget* parent) {
  TfrmWarningDlg dlg(dm, parent);
  dlg.exec();
}
