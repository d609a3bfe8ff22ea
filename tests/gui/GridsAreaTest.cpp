// The quote board and the account grids inside the main window, against a
// real dealer: live prices, the demo account's bills, the trading rule, the
// quote board switch and the history query.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Public/UIniFile.h"
#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/grids/UQvHistOrderGrid.h"
#include "ui/grids/UQvOrderGridS.h"
#include "ui/grids/UQvPendOrderGridS.h"
#include "ui/quotes/UQvQuoteBoard.h"

namespace {

std::vector<QString> AllTexts(const TQvColGrid& grid) {
  std::vector<QString> texts;
  for (int row = 0; row < grid.DataRowCount(); ++row)
    for (int column = 0; column < grid.DataColCount(); ++column)
      texts.push_back(grid.Model().index(row, column).data().toString());
  return texts;
}

void DoubleClick(TQvColGrid& grid, int row, int column) {
  const QPoint at = grid.visualRect(grid.Model().index(row, column)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

class GridsArea : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.Ready());
    std::string error;
    dm = home.LoadedCore(&error);
    ASSERT_TRUE(dm) << error;
  }
  void Open() {
    form = std::make_unique<TfrmExplorer>(*dm);
    form->resize(1400, 900);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->StartUp();
    board = form->findChild<TQvQuoteBoard*>("quoteBoard");
    positions = form->findChild<TQvOrderGridS*>();
    pending = form->findChild<TQvPendOrderGridS*>();
    account = form->findChild<TQvAccountInfoGrid*>("TQvAccountInfoGrid");
    history = form->findChild<TQvHistOrderGrid*>("TQvHistOrderGrid");
    ASSERT_TRUE(board && positions && pending && account && history)
        << !!board << !!positions << !!pending << !!account << !!history;
  }

  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  std::unique_ptr<TfrmExplorer> form;
  TQvQuoteBoard* board = nullptr;
  TQvOrderGridS* positions = nullptr;
  TQvPendOrderGridS* pending = nullptr;
  TQvAccountInfoGrid* account = nullptr;
  TQvHistOrderGrid* history = nullptr;
};

TEST_F(GridsArea, LivePricesBillsAndAccount) {
  Open();
  TRateGridModel& rates = board->Grid().Rates();
  ASSERT_EQ(rates.DataRowCount(), dm->Products->Count());
  EXPECT_FALSE(board->TilesShown()) << "the grid is the default";
  EXPECT_EQ(board->Panel().TileCount(), dm->Products->Count());
  EXPECT_EQ(form->SelectedSymbol(), dm->Products->Items(0)->Symbol);
  // Prices arrive with the ticks.
  ASSERT_TRUE(WaitUntil([&] {
    for (int row = 0; row < rates.DataRowCount(); ++row)
      if (rates.CellText(row, TRateGridModel::colBid).isEmpty()) return false;
    return true;
  }));
  EXPECT_EQ(positions->DataRowCount(), dm->Bills->Count());
  EXPECT_GE(positions->DataRowCount(), 3);
  EXPECT_EQ(pending->DataRowCount(), dm->PendBills->Count());
  EXPECT_EQ(account->Model().index(0, 0).data().toString(), QString::fromStdString(dm->Customer->CustId));
  EXPECT_EQ(form->SelectedBillId(), dm->Bills->Items(0)->BillId) << "the first position is selected";

  // Ticks move the positions' profit and never the pending orders.
  const std::vector<QString> pendingBefore = AllTexts(*pending);
  std::vector<double> profits;
  for (int row = 0; row < positions->DataRowCount(); ++row)
    profits.push_back(positions->Bills().Row(row).MTMpl);
  QSignalSpy ticks(dm->Session.get(), &TTradingSession::tickApplied);
  ASSERT_TRUE(WaitUntil([&] {
    for (int row = 0; row < positions->DataRowCount(); ++row)
      if (positions->Bills().Row(row).MTMpl != profits[row]) return true;
    return false;
  }));
  ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 5; }));
  EXPECT_EQ(AllTexts(*pending), pendingBefore);
  const std::string equity = FormatAmount(2, false, "", dm->Customer->Equity);
  EXPECT_EQ(account->Model().index(2, 1).data().toString(), QString::fromStdString(equity));
}

TEST_F(GridsArea, DoubleClicksReachTheFrameOnlyWhenTradingIsAllowed) {
  for (int canTrade : {1, 0}) {
    dm->Customer->bCanTrade = canTrade;
    Open();
    std::vector<std::string> asked;
    form->NewOrder = [&](const std::string& symbol, int side, bool pendingPage) {
      asked.push_back(symbol + " " + std::to_string(side) + (pendingPage ? " pending" : ""));
    };
    form->ClosePosition = [&](const std::string& billId) { asked.push_back("close " + billId); };
    const std::string gold = board->Grid().Rates().Row(0).Symbol;
    DoubleClick(board->Grid(), 0, TRateGridModel::colBid);
    DoubleClick(*positions, 0, TBillGridModel::colQuantity);
    if (canTrade)
      EXPECT_EQ(asked, (std::vector<std::string>{gold + " 0", "close " + dm->Bills->Items(0)->BillId}));
    else
      EXPECT_TRUE(asked.empty()) << "a customer who may not trade asks for nothing";
    form.reset();
  }
}

TEST_F(GridsArea, QuoteBoardSwitchIsRememberedForTheAccount) {
  Open();
  QAction* tiles = form->findChild<QAction*>("actView_QuoteTiles");
  ASSERT_TRUE(tiles);
  EXPECT_FALSE(tiles->isChecked());
  tiles->trigger();
  EXPECT_TRUE(board->TilesShown());
  EXPECT_EQ(TIniFile(home.File("user.cfg")).ReadString("QuoteBoard", dm->Customer->CustId, ""),
            "tiles");
  form.reset();
  Open();
  EXPECT_TRUE(board->TilesShown());
  EXPECT_TRUE(form->findChild<QAction*>("actView_QuoteTiles")->isChecked());
}

TEST_F(GridsArea, HistoryQueryFillsTheGrid) {
  Open();
  // Close every position so the account has closed trades to find.
  ASSERT_TRUE(dm->Trading->CloseAll(dm->Customer->CustId));
  ASSERT_TRUE(WaitUntil([&] { return dm->Bills->Count() == 0 && positions->DataRowCount() == 0; }));
  dm->Historys->Clear();
  history->Reload();
  ASSERT_EQ(history->DataRowCount(), 0);
  form->findChild<QDateEdit*>("dtpStartDate")->setDate(QDate::currentDate().addDays(-1));
  QTest::mouseClick(form->findChild<QPushButton*>("btnQuery"), Qt::LeftButton);
  EXPECT_GE(history->DataRowCount(), 3);
  EXPECT_EQ(history->DataRowCount(), dm->Historys->Count());
  EXPECT_FALSE(history->Model().index(0, 1).data().toString().isEmpty());
}

}  // namespace
