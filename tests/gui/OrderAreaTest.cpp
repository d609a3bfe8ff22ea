// The order dialogs in the main window: every road the frame offers (the
// actions, F9 included, and the requests the views call) opens the right
// dialog on the right page, and a trade made there reaches the dealer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "support/WithModal.h"
#include "ui/UUserDialogs.h"
#include "ui/orders/UOrderNewDlg.h"
#include "ui/orders/UOrderPendDlg.h"
#include "ui/orders/UOrderSellDlg.h"

namespace {

// Per test, home supplies a terminal home beside a running dealer, dm is a logged-in core, dialogs
// scripts the message boxes, and form is the main window built on that core.
struct TOrderArea : testing::Test {
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  TScriptedDialogs dialogs;
  std::unique_ptr<TfrmExplorer> form;

  // The order is forced: the core must be logged in before its resources can install the message
  // boxes, and the window is built on the core. The window must also be active before the test
  // starts, or the F9 key clicks would not reach it.
  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoggedInCore(&error);
    ASSERT_TRUE(dm) << error;
    InstallMessageBoxes(*dm->Resources);
    form = std::make_unique<TfrmExplorer>(*dm);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // The window goes before the core it was built on, so it never outlives it.
  void TearDown() override {
    form.reset();
    dm.reset();
  }

  // This is the id of the first listed position, so it relies on the home seeding at least one
  // open position.
  std::string FirstPosition() { return dm->Bills->Items(0)->BillId; }
};

// WithModal runs the first lambda, then hands the modal dialog of the given type to the second;
// the check expects it to report that the dialog appeared. F9 opens the market page with buy
// chosen for the symbol selected in the window.
TEST_F(TOrderArea, F9OpensANewOrderForTheSelectedSymbolBuying) {
  form->SelectSymbol("EURUSD", "欧元/美元");
  EXPECT_TRUE(WithModal<TfrmOrderNewDlg>(
      [&] { QTest::keyClick(form.get(), Qt::Key_F9); },
      [&](TfrmOrderNewDlg& d) {
        EXPECT_EQ(d.Symbol(), "EURUSD");
        EXPECT_EQ(d.CurrentPage()->objectName(), "pgMarket");
        EXPECT_TRUE(d.findChild<QAbstractButton*>("rbMarketBuy")->isChecked());
      }));
}

TEST_F(TOrderArea, EveryActionOpensItsDialogOnItsPage) {
  form->SelectSymbol("XAUUSD", "伦敦金");
  // The pending action opens the same new-order dialog, this time on its pending page.
  EXPECT_TRUE(WithModal<TfrmOrderNewDlg>([&] { form->Action("actTradePend_New")->trigger(); },
                                         [&](TfrmOrderNewDlg& d) {
                                           EXPECT_EQ(d.Symbol(), "XAUUSD");
                                           EXPECT_EQ(d.CurrentPage()->objectName(), "pgPending");
                                         }));
  // Closing with nothing selected takes the first position.
  const std::string first = FirstPosition();
  EXPECT_TRUE(WithModal<TfrmOrderSellDlg>([&] { form->Action("actTrade_Close")->trigger(); },
                                          [&](TfrmOrderSellDlg& d) {
                                            EXPECT_EQ(d.windowTitle().toStdString(),
                                                      "订单 # " + first);
                                            EXPECT_EQ(d.CurrentPage()->objectName(), "pgClose");
                                          }));
  // With no pending order selected, the stop/limit action opens the position dialog on its
  // stop/limit page.
  EXPECT_TRUE(WithModal<TfrmOrderSellDlg>(
      [&] { form->Action("actTrade_StopLimitDel")->trigger(); },
      [&](TfrmOrderSellDlg& d) { EXPECT_EQ(d.CurrentPage()->objectName(), "pgStopLimit"); }));
  const std::string pending = dm->PendBills->Items(0)->BillId;
  form->SelectBill(pending, dm->PendBills->Items(0)->Symbol);
  // The same action with a pending order selected opens the pending-order dialog instead, so the
  // current selection decides which dialog opens.
  EXPECT_TRUE(WithModal<TfrmOrderPendDlg>([&] { form->Action("actTrade_StopLimitDel")->trigger(); },
                                          [&](TfrmOrderPendDlg& d) {
                                            EXPECT_EQ(d.windowTitle().toStdString(),
                                                      "委托订单 # " + pending);
                                          }));
  // The chart buttons and the views ask through the form's request.
  EXPECT_TRUE(WithModal<TfrmOrderNewDlg>(
      [&] { form->NewOrder("GBPUSD", 0, false); },
      [&](TfrmOrderNewDlg& d) {
        EXPECT_EQ(d.Symbol(), "GBPUSD");
        EXPECT_TRUE(d.findChild<QAbstractButton*>("rbMarketSell")->isChecked());
      }));
}

// A full round trip through the main window: F9 buys one position, the new row is selected, and
// the close action sells it back.
TEST_F(TOrderArea, ATradeMadeFromTheMainWindowOpensAndClosesAPosition) {
  form->SelectSymbol("USDJPY", "美元/日元");
  const int positions = dm->Bills->Count();
  std::string billId;
  EXPECT_TRUE(WithModal<TfrmOrderNewDlg>(
      [&] { QTest::keyClick(form.get(), Qt::Key_F9); },
      [&](TfrmOrderNewDlg& d) {
        QTest::keyClick(d.findChild<QWidget*>("btnMarketSubmit"), Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return d.CurrentPage()->objectName() == "pgDone"; }));
        QTest::keyClick(d.findChild<QWidget*>("btnDoneOk"), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
      }));
  // The new position reaches the list asynchronously after the dialog closes; it is appended, so
  // the last item is taken as the new one.
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == positions + 1; }));
  billId = dm->Bills->Items(dm->Bills->Count() - 1)->BillId;
  form->SelectBill(billId, "USDJPY");
  EXPECT_TRUE(WithModal<TfrmOrderSellDlg>(
      [&] { form->Action("actTrade_Close")->trigger(); },
      [&](TfrmOrderSellDlg& d) {
        QTest::mouseClick(d.findChild<QWidget*>("btnCloseSubmit"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return d.CurrentPage()->objectName() == "pgDone"; }));
        QTest::mouseClick(d.findChild<QWidget*>("btnDoneOk"), Qt::LeftButton);
      }));
  // FindBill turns false once the closed position's update has removed it.
  EXPECT_TRUE(WaitUntil([&] {
    TCustBillItem* gone = nullptr;
    return !dm->Bills->FindBill(billId, gone);
  }));
}

}  // namespace
