// The account area inside the main window: every account action opens its
// dialog, the fund action follows the account's rights, a broadcast opens
// the viewer without taking the keyboard, the news page lists the dealer's
// feed once the window has started; and the log-in window's agreement and
// registration links.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "Public/UFiles.h"
#include "Public/USoftDistribution.h"
#include "Public/UUserInteraction.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "app/UloginX.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/account/UCustRegister.h"
#include "ui/account/UWarningDlg.h"
#include "client/UFileProblems.h"
#include "ui/news/UBroadcastDlg.h"
#include "ui/news/UQvRSSNewsGrid.h"

namespace {

// Records each modal window as it shows (its objectName), runs `inspect` on
// it, then closes it unless `inspect` did.
class TModalCloser : public QObject {
 public:
  explicit TModalCloser(std::function<void(QWidget&)> inspect = {}) {
    connect(&timer_, &QTimer::timeout, this, [this, inspect] {
      // A mark, not the address: the next dialog may reuse the last one's.
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->property("closedByTest").toBool()) return;
      modal->setProperty("closedByTest", true);
      Seen.push_back(modal->objectName().toStdString());
      if (inspect) inspect(*modal);
      if (!modal->isVisible()) return;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject(); else modal->close();
    });
    timer_.start(10);
  }
  std::vector<std::string> Seen;

 private:
  QTimer timer_;
};

TEST(ExplorerAccount, ActionsOpenTheirDialogs) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  // Bank transfer through the fund window; no custody page.
  home.Profile.CustPayType = 0;
  home.Profile.CustPayUrl = "http://127.0.0.1:" + std::to_string(home.Dealer().Port("http")) +
                            "/pay/SendData.asp";
  home.Profile.TradeHost5B = "";
  ASSERT_TRUE(home.WriteProfile());
  WriteAll(home.File("CntConfig.ini"),
           "[News]\nChineseFeed=http://127.0.0.1:" + std::to_string(home.Dealer().Port("http")) +
               "/CHS/news/content/xml/rss.xml\n");
  std::string error;
  auto dm = home.LoadedCore(&error);
  ASSERT_TRUE(dm) << error;
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;
  TfrmExplorer form(*dm);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.StartUp();
  TModalCloser closer;
  const std::pair<const char*, const char*> actions[] = {
      {"actAccountPwd", "TfrmAccountPwd"},   {"actAccountInfo", "TfrmAccountDlgX"},
      {"actAccountRpt1", "TfrmAccountRpt"},  {"actAccountRpt2", "TfrmAccountRpt"},
      {"actTool_MetalCal", "TfrmCalcCFDDlg"}, {"actSysAbout", "TfrmAbout"}};
  for (const auto& [action, dialog] : actions) {
    QAction* a = form.Action(action);
    ASSERT_NE(a, nullptr) << action;
    EXPECT_TRUE(a->isVisible()) << action;
    closer.Seen.clear();
    a->trigger();
    ASSERT_EQ(closer.Seen.size(), 1u) << action;
    EXPECT_EQ(closer.Seen[0], dialog) << action;
  }

  // The fund actions: nothing for a practice account; a live account that
  // may move funds gets the fund window (or, in a build without an embedded
  // browser, the desktop's browser).
  static std::vector<std::string> opened;  // the hook outlives the test
  TUserInteraction hooks;
  hooks.OpenUrl = [](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  SetUserInteraction(hooks);
  EXPECT_FALSE(form.Action("actPay2")->isVisible());
  closer.Seen.clear();
  form.Action("actPay1")->trigger();
  EXPECT_TRUE(closer.Seen.empty() && opened.empty());
  dm->Customer->itype = 1;
  dm->Customer->bCanFund = 1;
  form.Action("actPay1")->trigger();
  EXPECT_EQ(closer.Seen.size() + opened.size(), 1u);
  if (!closer.Seen.empty()) EXPECT_EQ(closer.Seen[0], "TfrmCustFundInOut");
  dm->Customer->itype = 0;

  // A system message that arrives shows the viewer without blocking and
  // leaves the keyboard in the main window; the action gives it the keyboard.
  auto* viewer = form.findChild<TfrmBroadcastDlg*>();
  ASSERT_NE(viewer, nullptr);
  viewer->hide();
  form.activateWindow();  // after the dialogs above (a display without a window manager)
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_EQ(home.Dealer().Admin({"broadcast", "通知", "收市提醒"}).substr(0, 2), "ok");
  ASSERT_TRUE(WaitUntil([&] { return viewer->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  EXPECT_EQ(QApplication::activeWindow(), &form);
  form.Action("actSysMessages")->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(viewer));

  // The news page fills once the window has started.
  auto* news = form.findChild<TQvRSSNewsGrid*>();
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return news->DataRowCount() > 0; }, 15000));
}

// The broadcast viewer leaves the chart clear and never covers a dialog: an
// order dialog opened by F9 over it keeps the keyboard, also when another
// message arrives while the dialog is open.
TEST(ExplorerAccount, BroadcastViewerLeavesTheChartAndTheOrderDialogAlone) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  std::string error;
  auto dm = home.LoadedCore(&error);
  ASSERT_TRUE(dm) << error;
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;
  TfrmExplorer form(*dm);
  form.resize(1200, 800);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_TRUE(WaitUntil([&] { return form.Started(); }));
  auto* viewer = form.findChild<TfrmBroadcastDlg*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
  const QWidget* charts = form.findChild<QWidget*>("pnCharts");
  ASSERT_TRUE(charts && viewer->KeepClear);
  EXPECT_EQ(viewer->KeepClear(), QRect(charts->mapToGlobal(QPoint(0, 0)), charts->size()));

  ASSERT_EQ(home.Dealer().Admin({"broadcast", "通知", "收市提醒"}).substr(0, 2), "ok");
  ASSERT_TRUE(WaitUntil([&] { return viewer->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  const int messages = dm->Mails->Count();
  std::string keyboard;
  bool viewerUpdated = false;
  TModalCloser closer([&](QWidget& modal) {
    // A message while the dialog is open shows in the viewer; the dialog
    // keeps the keyboard.
    home.Dealer().Admin({"broadcast", "通知", "第二条"});
    viewerUpdated = WaitUntil([&] { return dm->Mails->Count() > messages; });
    WaitUntil([&] { return QApplication::activeWindow() == &modal; }, 3000);
    if (QWidget* active = QApplication::activeWindow()) keyboard = active->objectName().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), &modal);
  });
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_F9);
  ASSERT_EQ(closer.Seen, std::vector<std::string>{"frmOrderNewDlg"});
  EXPECT_TRUE(viewerUpdated);
  EXPECT_EQ(keyboard, "frmOrderNewDlg");
}

// The log-in window's links: the agreement opens from "同意入市协议" when
// the folder has one; "注册模拟帐号" registers a practice account and hands it
// to the log-in fields, and it logs in.
TEST(ExplorerAccount, LoginLinksRegisterAndShowTheAgreement) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  home.Profile.UserRegType = 0;
  ASSERT_TRUE(home.WriteProfile());
  std::string rtf;
  ASSERT_TRUE(ReadFileBytes(CORVANTA_SOURCE_DIR "/dist/confirm.rtf", rtf));
  WriteAll(home.File(kAgreementFileName), rtf);
  auto dm = home.CreateCore();
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;
  TfrmLoginX login(*dm);
  login.show();
  auto* agreement = login.findChild<QLabel*>("lblConfirm");
  auto* registration = login.findChild<QLabel*>("Label4");
  ASSERT_TRUE(agreement && registration);
  ASSERT_TRUE(agreement->isVisible());
  ASSERT_TRUE(registration->isVisible());

  std::string agreementText;
  TModalCloser closer([&](QWidget& modal) {
    if (auto* text = modal.findChild<QTextBrowser*>("memText"))
      agreementText = text->toPlainText().toStdString();
    if (auto* reg = qobject_cast<TfrmCustRegister*>(&modal)) {
      const std::pair<TRegistrationField, const char*> fields[] = {
          {TRegistrationField::Name, "赵六"},
          {TRegistrationField::Area, "北京"},
          {TRegistrationField::IdCard, "110105198001010011"},
          {TRegistrationField::Email, "z@example.com"},
          {TRegistrationField::Address, "长安街1号"},
          {TRegistrationField::Tel, "010-12345678"},
          {TRegistrationField::Mobile, "13800001111"}};
      for (const auto& [field, text] : fields) reg->Edit(field)->setText(QString::fromUtf8(text));
      QTest::mouseClick(reg->findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
    }
  });
  QTest::mouseClick(agreement, Qt::LeftButton);
  ASSERT_EQ(closer.Seen, std::vector<std::string>{"TfrmWarningDlg"});
  EXPECT_NE(agreementText.find("风险"), std::string::npos);

  QTest::mouseClick(registration, Qt::LeftButton);
  ASSERT_EQ(closer.Seen.size(), 2u);
  EXPECT_EQ(closer.Seen[1], "TfrmCustRegister");
  const QString id = login.findChild<QComboBox*>("cmbUser")->currentText();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(login.findChild<QLineEdit*>("edtPwd")->text(), id);
  EXPECT_EQ(login.findChild<QComboBox*>("cmbtype")->currentIndex(), 0);

  login.findChild<QCheckBox*>("chbConfirm")->setChecked(true);
  QTest::mouseClick(login.findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
  ASSERT_EQ(login.result(), QDialog::Accepted);
  EXPECT_EQ(dm->Customer->CustId, id.toStdString());
  EXPECT_EQ(dm->Customer->FirstName, "赵六");
}

}  // namespace
