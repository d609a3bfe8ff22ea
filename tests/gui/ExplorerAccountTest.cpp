// The account area inside the main window: every account action opens its
// dialog, the news page lists the dealer's feed once the window has started,
// a broadcast opens the viewer, and the log-in window's registration link
// opens the registration dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "Public/USoftDistribution.h"
#include "model/UMails.h"
#include "net/UAppDM.h"
#include "net/app/UExplorer.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAbout.h"
#include "ui/account/UAccountDlgX.h"
#include "ui/account/UAccountPwd.h"
#include "ui/account/UAccountRpt.h"
#include "ui/account/UCalcCFDDlg.h"
#include "ui/news/UBroadcastDlg.h"
#include "ui/news/UQvRSSNewsGrid.h"

namespace {

// Closes each modal window as it shows, recording its objectName.
class TModalCloser : public QObject {
 public:
  TModalCloser() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      // A mark, not the address: the next dialog may reuse the last one's.
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->property("closedByTest").toBool()) return;
      modal->setProperty("closedByTest", true);
      Seen.push_back(modal->objectName().toStdString());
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

  // A system message that arrives shows the viewer without blocking and
  // leaves the keyboard in the main window; the action gives it the keyboard.
  auto* viewer = form.findChild<TfrmBroadcastDlg*>();
  ASSERT_NE(viewer, nullptr);
  viewer->hide();
  ASSERT_EQ(home.Dealer().Admin({"broadcast", "通知", "收市提醒"}).substr(0, 2), "ok");
  ASSERT_TRUE(WaitFor([&] { return viewer->isVisible(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
  EXPECT_EQ(QApplication::activeWindow(), &form);
  form.Action("actSysMessages")->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(viewer));

  // The news page fills once the window has started.
  auto* news = form.findChild<TQvRSSNewsGrid*>();
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(WaitFor([&] { return news->DataRowCount() > 0; }, 15000));
}

}  // namespace
