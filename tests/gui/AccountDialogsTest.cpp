// The account dialogs driven offscreen against a real corvanta-dealer:
// password change, account figures, report period, registration, the
// calculator, the agreement, About and the broadcast viewer.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UHashing.h"
#include "Public/UNumbers.h"
#include "Public/UCappedRead.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "support/LoggedInWindowTest.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountDialogs.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/account/UCustRegister.h"
#include "ui/account/UWarningDlg.h"
#include "client/UFileProblems.h"
#include "ui/news/UBroadcastDlg.h"

namespace {

template <class T>
T* Child(QWidget& w, const char* name) {
  // Records a failure that names the missing child, and returns null in that case.
  T* child = w.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

struct TLoggedIn : TLoggedInWindowTest {
  // Every test in this fixture starts logged in as account 8001, whose password is also 8001.
  void SetUp() override { Login(); }
};

TEST_F(TLoggedIn, PasswordChangeRefusalsAndRoundTrip) {
  TfrmAccountPwd dlg(*dm);
  auto* oldPwd = Child<QLineEdit>(dlg, "edtOldPwd");
  auto* newPwd = Child<QLineEdit>(dlg, "edtNewPwd");
  auto* confirm = Child<QLineEdit>(dlg, "edtConfirmPwd");
  auto* lblOld = Child<QLabel>(dlg, "lblOldPwd");
  auto* lblNew = Child<QLabel>(dlg, "lblNewPwd");
  auto* lblConfirm = Child<QLabel>(dlg, "lblConfirmPwd");
  EXPECT_EQ(oldPwd->echoMode(), QLineEdit::Password);

  // Each case lists which labels must turn red; the confirm label is marked together with the
  // new-password label.
  struct Case {
    const char *Old, *New, *Confirm;
    bool OldRed, NewRed;
  } refusals[] = {
      {"wrong", "abc123", "abc123", true, false},
      {"8001", "   ", "   ", false, true},     // blanks only: as a mismatch
      {"8001", "abc123", "abc124", false, true},
      {"8001", "", "", false, true},
  };
  // Refusals are shown only by marked labels: no case may open a message box.
  for (const auto& c : refusals) {
    oldPwd->setText(c.Old);
    newPwd->setText(c.New);
    confirm->setText(c.Confirm);
    dlg.Submit();
    EXPECT_EQ(IsLabelMarked(*lblOld), c.OldRed) << c.Old << "/" << c.New;
    EXPECT_EQ(IsLabelMarked(*lblNew), c.NewRed) << c.Old << "/" << c.New;
    EXPECT_EQ(IsLabelMarked(*lblConfirm), c.NewRed);
    EXPECT_TRUE(dialogs->Shown.empty());
  }

  // The old password is compared through its digest: any letter case passes.
  dlg.show();
  oldPwd->setText("8001");
  // The spaces around the new password are trimmed before it is compared with the confirmation.
  // The stored digest is that of the lower-cased text.
  newPwd->setText(" NewPass9 ");
  confirm->setText("NewPass9");
  // The dialog is shown first, so that the mouse click reaches the button.
  QTest::mouseClick(Child<QPushButton>(dlg, "btnSubmit"), Qt::LeftButton);
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  // Exactly one message appears: the success text from the resources, with its built-in default.
  EXPECT_EQ(dialogs->Shown[0], dm->Resources->GetText("", "ChangePasswordSucc", "操作成功."));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(IsLabelMarked(*lblOld));
  EXPECT_EQ(dm->Customer->password, HashPassword("newpass9"));

  // The new password logs in; the old one no longer does.
  std::string error;
  // A separate core logs in, to prove that the change was made on the dealer and not only in this
  // session.
  auto other = home.CreateCore();
  int server = 0, line = 0;
  EXPECT_FALSE(other->LoginAccount("8001", "8001", error, server, line, 0));
  EXPECT_TRUE(other->LoginAccount("8001", "newpass9", error, server, line, 0)) << error;
}

TEST_F(TLoggedIn, PasswordChangeRefusedByTheServerKeepsTheDialogOpen) {
  TfrmAccountPwd dlg(*dm);
  dlg.show();
  Child<QLineEdit>(dlg, "edtOldPwd")->setText("8001");
  Child<QLineEdit>(dlg, "edtNewPwd")->setText("x1");
  Child<QLineEdit>(dlg, "edtConfirmPwd")->setText("x1");
  // SIGSTOP freezes the dealer, so the request times out after 500. SIGCONT comes before the
  // assertions, so a failing check cannot leave the dealer stopped for later tests.
  home.Dealer().Signal(SIGSTOP);  // no reply within the service's time-out
  dm->Trading->Channel().TimeOut = 500;
  dlg.Submit();
  home.Dealer().Signal(SIGCONT);
  ASSERT_EQ(dialogs->Shown.size(), 1u);
  // The single message is not the success text, the dialog stays open, and the stored digest is
  // still the old one.
  EXPECT_NE(dialogs->Shown[0], dm->Resources->GetText("", "ChangePasswordSucc", "操作成功."));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dm->Customer->password, HashPassword("8001"));
}

TEST_F(TLoggedIn, AccountFiguresAreRefilledAfterRecomputedTicks) {
  TfrmAccountDlgX dlg(*dm);
  EXPECT_EQ(Child<QLineEdit>(dlg, "edtCustId")->text(), "8001");
  // The balance is shown with two decimals through FormatAmount.
  EXPECT_EQ(Child<QLineEdit>(dlg, "edtBalance")->text().toStdString(),
            FormatAmount(2, false, "", dm->Customer->Balance));
  EXPECT_TRUE(Child<QLineEdit>(dlg, "edtBalance")->isReadOnly());
  // A figure of zero reads 0.00, never blank.
  dm->Customer->Comm = dm->Customer->Prms = dm->Customer->MTMpl = dm->Customer->Netpl = 0;
  // FillFields reads the customer record's figures again.
  dlg.FillFields();
  for (const char* zero : {"edtComm", "edtPrms", "edtMTMpl", "edtNetpl"})
    EXPECT_EQ(Child<QLineEdit>(dlg, zero)->text(), "0.00") << zero;

  // A tick after which the session recalculated the figures refills the
  // fields (the balance is the customer record's, kept by the recalculation).
  TfrmAccountDlgX later(*dm);
  dm->Customer->Balance = 123456.785;
  // WaitUntil polls until a recalculated tick has refilled the field from the changed balance.
  EXPECT_TRUE(WaitUntil([&] {
    return later.Field("Balance")->text() == QString::fromStdString(FormatAmount(2, false, "", 123456.785));
  }));
}

TEST_F(TLoggedIn, ReportPeriodStartsOnTheFirstOfTheServerMonth) {
  // The day is fixed, so the period is predictable: 2026-03-17 15:20 gives 2026-03-01 to
  // 2026-03-17, with no time of day on the end date.
  const TDateTime today = EncodeDateTime(2026, 3, 17, 15, 20);
  TfrmAccountRpt dlg(*dm, today);
  EXPECT_EQ(Child<QLineEdit>(dlg, "edtCustId")->text(), "8001");
  EXPECT_DOUBLE_EQ(dlg.StartDate(), EncodeDateTime(2026, 3, 1));
  EXPECT_DOUBLE_EQ(dlg.EndDate(), EncodeDateTime(2026, 3, 17));
  dlg.show();
  auto* start = Child<QDateEdit>(dlg, "edtStartDate");
  auto* end = Child<QDateEdit>(dlg, "edtEndDate");
  end->setDate(QDate(2026, 2, 28));  // before the start: nothing happens
  dlg.Submit();
  EXPECT_TRUE(dlg.isVisible());
  // The refused submit leaves the result at 0, neither accepted nor rejected.
  EXPECT_EQ(dlg.result(), 0);
  end->setDate(start->date());  // the same day is a period
  // Return acts as the default button and submits the dialog.
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(TLoggedIn, BroadcastViewerShowsTheNewestMessage) {
  TfrmBroadcastDlg viewer(*dm, dm->Mails.get());
  viewer.LoadMessages();
  const int before = dm->Mails->Count();
  // The viewer is wired to the session's mail signal, the way the account area does it.
  QObject::connect(dm->Session.get(), &TTradingSession::mailsChanged, &viewer, [&] {
    if (dm->Mails->Count() > 0) viewer.ShowMessages(false);
  });
  // The dealer's admin broadcast command must reply with text starting "ok". Its last three parts
  // become the content, joined by spaces.
  ASSERT_EQ(home.Dealer().Admin({"broadcast", "维护通知", "今晚", "22:00", "维护"}).substr(0, 2), "ok");
  // The welcome message of the log-in may still arrive first.
  ASSERT_TRUE(WaitUntil([&] {
    return viewer.isVisible() && dm->Mails->Count() > before &&
           Child<QLineEdit>(viewer, "edtSubject")->text() == "维护通知";
  }));
  // Above its owner, never above the dialogs the trader works in.
  EXPECT_FALSE(viewer.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Child<QLineEdit>(viewer, "edtSubject")->text(), "维护通知");
  EXPECT_EQ(Child<QPlainTextEdit>(viewer, "memContent")->toPlainText(), "今晚 22:00 维护");
  EXPECT_EQ(viewer.Index(), dm->Mails->Count() - 1);
  // The newest message is shown, so Next is disabled; Prior is enabled only when an older message
  // exists.
  EXPECT_FALSE(Child<QPushButton>(viewer, "btnNext")->isEnabled());
  EXPECT_EQ(Child<QPushButton>(viewer, "btnPrior")->isEnabled(), dm->Mails->Count() > 1);
}

TEST(BroadcastViewer, OpensBesideItsOwnerAndLeavesTheChartClear) {
  // With a 480x340 viewer: on the right, x=1440+4=1444 and y=900−340=560, aligned with the owner's
  // bottom edge. On the left, x=1100−480−4=616. Maximised, 1440−480−4=956 and 900−340−4=556.
  const QSize viewer(480, 340);
  const QRect wide(0, 0, 2560, 1000), full(0, 0, 1440, 900);
  struct TCase {
    const char* what;
    QRect screen, owner, chart;
    QPoint expected;
  } cases[] = {
      {"room on the right", wide, {0, 0, 1440, 900}, {300, 80, 1140, 500}, {1444, 560}},
      {"room on the left only", wide, {1100, 0, 1440, 900}, {1400, 80, 1140, 500}, {616, 560}},
      {"maximised: the lower right corner", full, full, {300, 80, 1140, 450}, {956, 556}},
      {"a chart down to the bottom on the right: the lower left", full, full,
       {600, 80, 840, 820}, {4, 556}},
  };
  for (const TCase& c : cases) {
    const QPoint at = PlaceBesideOwner(c.screen, c.owner, viewer, c.chart);
    EXPECT_EQ(at, c.expected) << c.what;
    EXPECT_TRUE(c.screen.contains(QRect(at, viewer))) << c.what;
    EXPECT_FALSE(QRect(at, viewer).intersects(c.chart)) << c.what;
  }
  // Nowhere clear: on the screen, covering as little of the chart as it can.
  const QPoint at = PlaceBesideOwner(QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), viewer,
                                     QRect(200, 0, 600, 500));
  EXPECT_TRUE(QRect(0, 0, 800, 600).contains(QRect(at, viewer)));
  // On the 800x600 screen, y=600−340−4=256 and x=4, the left margin.
  EXPECT_EQ(at, QPoint(4, 256));
}

TEST(BroadcastViewer, ButtonRules) {
  TempDir dir;
  TAppDM core(dir.Path());
  // With no mail list at all, both navigation buttons are disabled.
  TfrmBroadcastDlg none(core, nullptr);
  none.LoadMessages();
  EXPECT_FALSE(none.findChild<QPushButton*>("btnPrior")->isEnabled());
  EXPECT_FALSE(none.findChild<QPushButton*>("btnNext")->isEnabled());

  TMails mails;
  TfrmBroadcastDlg viewer(core, &mails);
  viewer.LoadMessages();  // an empty list
  EXPECT_FALSE(viewer.findChild<QPushButton*>("btnPrior")->isEnabled());
  EXPECT_FALSE(viewer.findChild<QPushButton*>("btnNext")->isEnabled());
  for (const char* subject : {"one", "two", "three"}) {
    auto* mail = mails.Add();
    mail->subject = subject;
    mail->mailfrom = "dealer";
    mail->content = "line 1\r\nline 2";
    // Reloading after each addition shows the newest message; a single message allows no
    // navigation.
    viewer.LoadMessages();
    if (mails.Count() == 1) {
      EXPECT_FALSE(viewer.findChild<QPushButton*>("btnPrior")->isEnabled());
      EXPECT_FALSE(viewer.findChild<QPushButton*>("btnNext")->isEnabled());
      EXPECT_EQ(viewer.findChild<QLineEdit*>("edtSubject")->text(), "one");
    }
  }
  EXPECT_EQ(viewer.findChild<QLineEdit*>("edtSubject")->text(), "three");
  // The CRLF in the content shows as a single line break.
  EXPECT_EQ(viewer.findChild<QPlainTextEdit*>("memContent")->toPlainText(), "line 1\nline 2");
  // Stepping back from the last message enables both buttons in the middle, and Prior is disabled
  // again at index 0.
  QTest::mouseClick(viewer.findChild<QPushButton*>("btnPrior"), Qt::LeftButton);
  EXPECT_EQ(viewer.findChild<QLineEdit*>("edtSubject")->text(), "two");
  EXPECT_TRUE(viewer.findChild<QPushButton*>("btnPrior")->isEnabled());
  EXPECT_TRUE(viewer.findChild<QPushButton*>("btnNext")->isEnabled());
  QTest::mouseClick(viewer.findChild<QPushButton*>("btnPrior"), Qt::LeftButton);
  EXPECT_EQ(viewer.Index(), 0);
  EXPECT_FALSE(viewer.findChild<QPushButton*>("btnPrior")->isEnabled());
  QTest::mouseClick(viewer.findChild<QPushButton*>("btnNext"), Qt::LeftButton);
  EXPECT_EQ(viewer.Index(), 1);
}

TEST(RegistrationDialog, CreatesAnAccountThatLogsIn) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  auto dm = home.CreateCore();
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;
  TfrmCustRegister dlg(*dm);
  dlg.show();
  // Field texts are given in UTF-8 and converted to QString.
  auto set = [&](TRegistrationField f, const char* text) { dlg.Edit(f)->setText(QString::fromUtf8(text)); };
  EXPECT_EQ(dlg.Edit(TRegistrationField::IdCard)->maxLength(), 18);
  EXPECT_EQ(dlg.Edit(TRegistrationField::Address)->maxLength(), 100);
  EXPECT_EQ(dlg.Edit(TRegistrationField::Tel)->toolTip(), "电话号码");

  // The first wrong field in the form's order gets the red label and the focus.
  set(TRegistrationField::Name, "李四");
  set(TRegistrationField::Area, "上海");
  set(TRegistrationField::IdCard, "31010519800101001Y");
  // The 18-character id ending in Y is refused; the same id ending in X passes at the next submit.
  dlg.Submit();
  EXPECT_TRUE(IsLabelMarked(*dlg.Label(TRegistrationField::IdCard)));
  EXPECT_FALSE(IsLabelMarked(*dlg.Label(TRegistrationField::Name)));
  EXPECT_EQ(dlg.focusWidget(), dlg.Edit(TRegistrationField::IdCard));
  set(TRegistrationField::IdCard, "31010519800101001X");
  set(TRegistrationField::Email, "li@example.com");
  set(TRegistrationField::Address, "南京路1号");
  set(TRegistrationField::Tel, "123456");
  // A bare six-digit phone number is refused, while the form with a dash and an area code below
  // passes; neither failure shows a message box.
  dlg.Submit();
  EXPECT_FALSE(IsLabelMarked(*dlg.Label(TRegistrationField::IdCard)));
  EXPECT_TRUE(IsLabelMarked(*dlg.Label(TRegistrationField::Tel)));
  EXPECT_TRUE(dialogs.Shown.empty());

  set(TRegistrationField::Tel, "0215-1234567");
  set(TRegistrationField::Mobile, "13900001111");
  QTest::mouseClick(dlg.findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
  // On success the new id is also the password. Submit is disabled so that the form cannot
  // register twice.
  const std::string id = dlg.NewCustId();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(dlg.findChild<QLineEdit*>("edtPassword")->text().toStdString(), id);
  EXPECT_FALSE(dlg.findChild<QPushButton*>("btnSubmit")->isEnabled());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0], "注册账户成功, 登录名: " + id + "  密码: " + id);

  std::string error;
  // The new account must log in with its id as its password, and carry the name that was entered.
  auto user = home.LoggedInCore(&error, id, id, 0);
  ASSERT_TRUE(user) << error;
  EXPECT_EQ(user->Customer->FirstName, "李四");
}

TEST(RegistrationDialog, UnreachableDealerIsReported) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  home.Profile.TradeHost = "127.0.0.2";
  home.Profile.TradeHostB = "127.0.0.2";
  ASSERT_TRUE(home.WriteProfile());
  auto dm = home.CreateCore();
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;
  TfrmCustRegister dlg(*dm);
  const std::pair<TRegistrationField, const char*> fields[] = {
      {TRegistrationField::Name, "王五"},          {TRegistrationField::Area, "广州"},
      {TRegistrationField::IdCard, "440105198001010011"}, {TRegistrationField::Email, "w@x.cn"},
      {TRegistrationField::Address, "天河路"},       {TRegistrationField::Tel, "020-1234567"},
      {TRegistrationField::Mobile, "13700001111"}};
  for (const auto& [f, text] : fields) dlg.Edit(f)->setText(QString::fromUtf8(text));
  dlg.Submit();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  // One message reports the failure; no id is kept and Submit stays enabled for another try.
  EXPECT_TRUE(dlg.NewCustId().empty());
  EXPECT_TRUE(dlg.findChild<QPushButton*>("btnSubmit")->isEnabled());
}

TEST(CalculatorDialog, WorkedExampleAndBadRate) {
  TempDir dir;
  TAppDM core(dir.Path());
  TfrmCalcCFDDlg dlg(core);
  // Before SetRate the field holds the design value. SetRate(0), the case with no USDCNY product,
  // falls back to 6.135.
  EXPECT_EQ(dlg.RateField()->text(), "6.17");  // the design value
  dlg.SetRate(0);  // no USDCNY product
  EXPECT_EQ(dlg.RateField()->text(), "6.135");
  dlg.Input(1)->setValue(1000);
  dlg.Input(3)->setValue(1000);
  QTest::mouseClick(dlg.findChild<QPushButton*>("btnCalc1"), Qt::LeftButton);
  QTest::mouseClick(dlg.findChild<QPushButton*>("btnCalc3"), Qt::LeftButton);
  // Input 1 is 1000 at rate 6.135, giving 6135, shown with three decimals.
  EXPECT_DOUBLE_EQ(dlg.Result(1)->value(), 6135);
  EXPECT_DOUBLE_EQ(dlg.Result(3)->value(), 197247.854);
  EXPECT_EQ(dlg.Result(3)->text(), "197247.854");
  EXPECT_EQ(dlg.Result(1)->decimals(), 3);

  // A rate that is not a number marks its label, and Calculate then leaves the previous result as
  // it was.
  dlg.RateField()->setText("6.1x");
  dlg.Input(1)->setValue(2);
  dlg.Calculate(1);
  EXPECT_TRUE(IsLabelMarked(*dlg.findChild<QLabel*>("lblRate")));
  EXPECT_DOUBLE_EQ(dlg.Result(1)->value(), 6135);  // nothing computed
  dlg.SetRate(6.8);
  dlg.Calculate(1);
  EXPECT_FALSE(IsLabelMarked(*dlg.findChild<QLabel*>("lblRate")));
  // Once the rate is valid again the mark clears: 2 × 6.8 = 13.6.
  EXPECT_DOUBLE_EQ(dlg.Result(1)->value(), 13.6);
}

TEST(AgreementDialog, RichTextFileReplacesTheDesignText) {
  TempDir dir;
  TAppDM core(dir.Path());
  {
    TfrmWarningDlg dlg(core);
    // With no agreement file, the dialog shows its design text.
    EXPECT_EQ(dlg.Text()->toPlainText(), "入市协议");
  }
  // An RTF file that uses a code page, a bold group and a Unicode escape replaces the design text;
  // the bold group keeps weight 700 in the HTML.
  WriteAll(dir.File(kAgreementFileName),
           "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
           "\\f0{\\b \\'d6\\'d0\\'ce\\'c4}\\par second \\u8364?}");
  {
    TfrmWarningDlg dlg(core);
    EXPECT_EQ(dlg.Text()->toPlainText(), "中文\nsecond €");
    EXPECT_TRUE(dlg.Text()->toHtml().contains("font-weight:700"));
  }
  // A file that is there but cannot be read says so instead of the design text.
  TLogCapture log;
  // The four unreadable forms are: text that is not RTF, an unclosed group, an empty body, and a
  // body longer than file_cap::kAgreement. Each shows the design text followed by the file name
  // and a notice.
  for (const std::string& bytes :
       {std::string("not rich text"), std::string("{\\rtf1 cut short"), std::string("{\\rtf1 }"),
        "{\\rtf1 " + std::string(file_cap::kAgreement, 'x') + "}"}) {
    WriteAll(dir.File(kAgreementFileName), bytes);
    TfrmWarningDlg dlg(core);
    EXPECT_TRUE(dlg.Text()->toPlainText().startsWith("入市协议 confirm.rtf 无法读取"))
        << dlg.Text()->toPlainText().toStdString();
  }
}

TEST(AgreementDialog, TheShippedAgreementReads) {
  TempDir dir;
  std::string rtf;
  // The agreement file that ships in the source tree must load as rich text and contain real
  // agreement text.
  ASSERT_TRUE(ReadFileBytes(CORVANTA_SOURCE_DIR "/dist/confirm.rtf", rtf, nullptr));
  WriteAll(dir.File(kAgreementFileName), rtf);
  TAppDM core(dir.Path());
  TfrmWarningDlg dlg(core);
  EXPECT_NE(dlg.Text()->toPlainText(), "入市协议");
  EXPECT_TRUE(dlg.Text()->toPlainText().contains("风险"));
}

TEST(AboutDialog, VersionLineAndStatement) {
  EXPECT_EQ(TfrmAbout::VersionLine("1.2.3.45").toStdString(), "Version: 1.23 Build 45");
  EXPECT_EQ(TfrmAbout::VersionLine("").toStdString(), "");
  EXPECT_EQ(TfrmAbout::VersionLine("-1").toStdString(), "");
  EXPECT_EQ(TfrmAbout::VersionLine("1.2.x.4").toStdString(), "");

  TSYSResources resources;
  TSoftDistribution profile;
  profile.SoftName = "Corvanta 交易终端";
  profile.CompShortName = "科瓦";
  // The placeholder is replaced whatever its letter case, and the HTML statement is shown as plain
  // text.
  profile.SoftStatement = "<p>本软件由<CompShortName>提供。<compshortname></p>";
  TfrmAbout about(resources, "/nonexistent");
  about.Fill(profile);
  EXPECT_EQ(about.findChild<QLabel*>("lblSoftName")->text(), "Corvanta 交易终端");
  EXPECT_EQ(about.findChild<QLabel*>("lblCompName")->text(), "科瓦");
  EXPECT_EQ(about.findChild<QTextBrowser*>("pnlStatement")->toPlainText(), "本软件由科瓦提供。科瓦");
}

}  // namespace
