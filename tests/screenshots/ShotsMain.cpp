// corvanta-screenshots DIR: a dealer, the log-in window filled in and
// pressed, the main window with live prices, then every registered shot.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "UScreenshots.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "app/UTerminalApp.h"
#include "app/UloginX.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"

namespace {

struct TShotEntry {
  const char* Name;
  int Order;
  TShotFunction Shots;
};

std::vector<TShotEntry>& Registry() {
  static std::vector<TShotEntry> entries;
  return entries;
}

}  // namespace

TShotRegistration::TShotRegistration(const char* name, int order, TShotFunction shots) {
  Registry().push_back({name, order, std::move(shots)});
}

bool TShotContext::Save(QWidget& widget, const QString& name) {
  // Two frames: the models announce dirty rows once per frame.
  QTest::qWait(2 * 16 + 20);
  const QString file = Dir + "/" + name + ".png";
  const bool ok = widget.grab().save(file);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", file.toUtf8().constData());
  if (ok) ++Saved;
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvanta-screenshots DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the terminal does, for the fund page's browser plugin.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TCorvantaApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Corvanta");
  QApplication::setStyle("Fusion");
  RegisterFontSubstitutes();
  const QString dir = QDir(argv[1]).absolutePath();
  QDir().mkpath(dir);

  TTerminalHome home;
  if (!home.Ready()) {
    std::fprintf(stderr, "the dealer or the application folder did not start\n");
    return 1;
  }
  auto dm = home.CreateCore();
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;  // nothing modal may stop the run

  TfrmLoginX login(*dm);
  login.show();
  login.findChild<QComboBox*>("cmbUser")->setEditText("8001");
  QTest::keyClicks(login.findChild<QLineEdit*>("edtPwd"), "8001");
  QTest::qWait(50);
  if (!login.grab().save(dir + "/login.png")) return 1;
  std::printf("saved %s/login.png\n", dir.toUtf8().constData());
  QTest::mouseClick(login.findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
  if (login.result() != QDialog::Accepted) {
    std::fprintf(stderr, "log-in failed: %s\n",
                 dialogs.Shown.empty() ? "" : dialogs.Shown.back().c_str());
    return 1;
  }
  login.hide();

  TfrmExplorer explorer(*dm);
  explorer.resize(1440, 900);
  explorer.show();
  explorer.StartUp();
  auto priced = [&] {
    for (int i = 0; i < dm->Products->Count(); ++i)
      if (dm->Products->Items(i)->Bid <= 0) return false;
    return dm->Products->Count() > 0;
  };
  if (!WaitUntil(priced, 20000)) {
    std::fprintf(stderr, "no live prices\n");
    return 1;
  }
  QTest::qWait(1500);  // a few ticks through every view

  TShotContext context{home, *dm, explorer, dir};
  auto entries = Registry();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.Order < b.Order; });
  for (const auto& entry : entries) {
    std::printf("shots: %s\n", entry.Name);
    entry.Shots(context);
  }
  explorer.hide();
  return context.Saved > 0 ? 0 : 1;
}
