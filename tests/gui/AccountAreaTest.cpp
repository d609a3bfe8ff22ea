// The account area's actions as the main window runs them, against a real
// corvanta-dealer: each opens its dialog (closed here as soon as it shows),
// the calculator's rate, the reports' period then preview or designer, the
// fund actions' rules and the system messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "Public/USoftDistribution.h"
#include "Public/UUserInteraction.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "support/LoggedInWindowTest.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountArea.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/news/UBroadcastDlg.h"
#include "ui/reports/UReportDesigner.h"
#include "ui/reports/UReportPageView.h"
#include "ui/reports/UReportPreview.h"

namespace {

// Runs `inspect` on each modal window in turn as it shows, then closes it
// (accepting it when `inspect` returns true).
class TModalScript : public QObject {
 public:
  using TStep = std::function<bool(QWidget&)>;
  explicit TModalScript(std::vector<TStep> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      // A mark, not the address: the next dialog may reuse the last one's.
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->property("closedByTest").toBool() || next_ >= steps_.size()) return;
      modal->setProperty("closedByTest", true);
      const bool accept = steps_[next_++](*modal);
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        accept ? dialog->accept() : dialog->reject();
      else
        modal->close();
    });
    timer_.start(10);
  }
  size_t Done() const { return next_; }

 private:
  std::vector<TStep> steps_;
  size_t next_ = 0;
  QTimer timer_;
};

std::vector<std::string>& OpenedUrls() {
  static std::vector<std::string> urls;
  return urls;
}

struct TAccountAreaTest : TLoggedInWindowTest {
  QWidget mainWindow;

  void LoginRecordingUrls(const std::string& user = "8001", int type = 0) {
    Login(user, type);
    TUserInteraction hooks;
    hooks.OpenUrl = [](const std::string& url) {
      OpenedUrls().push_back(url);
      return true;
    };
    SetUserInteraction(hooks);
    OpenedUrls().clear();
  }
};

TEST_F(TAccountAreaTest, EachActionOpensItsDialog) {
  LoginRecordingUrls();
  TAccountArea area(*dm, &mainWindow);
  const double usdcny = dm->Products->FindItem("USDCNY")->Bid;
  ASSERT_GT(usdcny, 0);
  EXPECT_DOUBLE_EQ(area.CalculatorRate(), usdcny);

  TModalScript script({
      [](QWidget& w) { return qobject_cast<TfrmAccountPwd*>(&w) != nullptr; },
      [](QWidget& w) {
        EXPECT_NE(qobject_cast<TfrmAccountDlgX*>(&w), nullptr);
        EXPECT_EQ(w.findChild<QLineEdit*>("edtCustId")->text(), "8001");
        return true;
      },
      [&](QWidget& w) {
        auto* calc = qobject_cast<TfrmCalcCFDDlg*>(&w);
        EXPECT_NE(calc, nullptr);
        if (calc) EXPECT_EQ(calc->RateField()->text().toDouble(), usdcny);
        return true;
      },
      [&](QWidget& w) {
        EXPECT_NE(qobject_cast<TfrmAbout*>(&w), nullptr);
        EXPECT_EQ(w.findChild<QLabel*>("lblSoftName")->text().toStdString(), dm->Distribution->SoftName);
        return true;
      },
  });
  area.ChangePassword();
  area.ShowAccountInfo();
  area.ShowCalculator();
  area.ShowAbout();
  EXPECT_EQ(script.Done(), 4u);
}

TEST_F(TAccountAreaTest, StatementPeriodThenPreviewOrDesigner) {
  LoginRecordingUrls();
  TAccountArea area(*dm, &mainWindow);
  int pages = 0;
  {
    TModalScript script({
        [](QWidget& w) { return qobject_cast<TfrmAccountRpt*>(&w) != nullptr; },
        [&](QWidget& w) {
          auto* preview = qobject_cast<TfrmReportPreview*>(&w);
          EXPECT_NE(preview, nullptr);
          if (preview) pages = preview->View().PageCount();
          return true;
        },
    });
    area.ShowReport(TAccountReportKind::Statement);
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_GE(pages, 1);
  }
  {
    // A cancelled period runs no report.
    TModalScript script({[](QWidget&) { return false; }});
    area.ShowReport(TAccountReportKind::Activity);
    EXPECT_EQ(script.Done(), 1u);
  }
  {
    dm->DebugFlag = true;
    TModalScript script({
        [](QWidget&) { return true; },
        [](QWidget& w) { return qobject_cast<TfrmReportDesigner*>(&w) != nullptr; },
    });
    area.ShowReport(TAccountReportKind::Activity);
    EXPECT_EQ(script.Done(), 2u);
  }
}

// Arriving messages open the viewer without taking the keyboard from the
// main window (a key meant for an order must not land in the viewer); the
// action gives it the keyboard.
TEST_F(TAccountAreaTest, SystemMessagesOpenTheViewer) {
  LoginRecordingUrls();
  ASSERT_TRUE(WaitUntil([&] { return dm->Mails->Count() > 0; }));  // the welcome message
  TAccountArea area(*dm, &mainWindow);
  mainWindow.show();
  mainWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
  TfrmBroadcastDlg& viewer = area.Broadcasts();
  EXPECT_FALSE(viewer.isVisible());

  area.MessagesArrived();
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.Index(), dm->Mails->Count() - 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  EXPECT_EQ(QApplication::activeWindow(), &mainWindow);

  area.ShowMessages();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&viewer));
}

TEST_F(TAccountAreaTest, FundActionsOnlyForLiveAccountsThatMayMoveFunds) {
  ASSERT_TRUE(home.Ready());
  home.Profile.CustPayType = 1;
  home.Profile.CustPayUrl = "http://127.0.0.1/pay/SendData.asp?CustId=%s";
  home.Profile.TradeHost5B = "";
  ASSERT_TRUE(home.WriteProfile());
  LoginRecordingUrls("9001", 1);
  TAccountArea area(*dm, &mainWindow);
  EXPECT_FALSE(area.PayVisible(2));
  dm->Customer->bCanFund = 1;
  area.Pay(1);
  ASSERT_EQ(OpenedUrls().size(), 1u);
  EXPECT_EQ(OpenedUrls()[0], "http://127.0.0.1/pay/SendData.asp?CustId=9001");
  area.Pay(2);  // hidden: nothing
  dm->Customer->bCanFund = 0;
  area.Pay(1);
  dm->Customer->bCanFund = 1;
  dm->Customer->itype = 0;  // a practice account moves no funds
  area.Pay(1);
  EXPECT_EQ(OpenedUrls().size(), 1u);
}

}  // namespace
