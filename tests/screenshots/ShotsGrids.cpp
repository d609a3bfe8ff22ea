// The quote board (grid and tiles) and the account grids, in the blue and the
// dark look, with live prices and the demo account's bills.
#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include "UScreenshots.h"
#include "app/UExplorer.h"
#include "ui/grids/UQvAccountInfoGrid.h"
#include "ui/quotes/UQvQuoteBoard.h"

namespace {

void SaveLook(TShotContext& shot, const QString& look) {
  TfrmExplorer& form = shot.Explorer;
  auto* board = form.findChild<TQvQuoteBoard*>("quoteBoard");
  auto* account = form.findChild<TQvAccountInfoGrid*>();
  QAction* tiles = form.findChild<QAction*>("actView_QuoteTiles");
  if (!board || !account || !tiles) return;
  if (tiles->isChecked()) tiles->trigger();
  shot.Save(*board, "quotes-grid-" + look);
  tiles->trigger();
  shot.Save(*board, "quotes-tiles-" + look);
  tiles->trigger();
  shot.Save(*account, "account-" + look);
  const std::pair<TExplorerPage, const char*> pages[] = {{TExplorerPage::Positions, "positions"},
                                                         {TExplorerPage::PendOrders, "pending"},
                                                         {TExplorerPage::History, "history"}};
  for (auto [page, name] : pages) {
    form.ShowPage(page);
    if (QWidget* view = form.Page(page)) shot.Save(*view, QString(name) + "-" + look);
  }
  form.ShowPage(TExplorerPage::Positions);
}

}  // namespace

REGISTER_SHOTS(QuotesAndGrids, 10, [](TShotContext& shot) {
  // A month of closed trades in the history page.
  TfrmExplorer& form = shot.Explorer;
  if (auto* start = form.findChild<QDateEdit*>("dtpStartDate"))
    start->setDate(QDate::currentDate().addMonths(-1));
  if (auto* query = form.findChild<QPushButton*>("btnQuery"))
    QTest::mouseClick(query, Qt::LeftButton);
  SaveLook(shot, "blue");
  form.SetDarkLook(true);
  SaveLook(shot, "dark");
  form.SetDarkLook(false);
});
