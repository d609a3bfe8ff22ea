// corvanta: the trading terminal. Starts only with the switch DEBUG or CVTUM
// (the updater's); creates the application core, logs in through the log-in
// window and then runs the main window.
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "Public/UAppFolder.h"
#include "Public/UClientConfig.h"
#include "Public/UPrivateFiles.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "app/UTerminalApp.h"
#include "app/UloginX.h"
#include "ui/UUserDialogs.h"

int main(int argc, char** argv) {
  if (AnswerVersionRequest(argc, argv, "corvanta")) return 0;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const TStartSwitches switches = ParseStartSwitches(arguments);
  if (!switches.MayStart()) {
    // The updater starts the terminal; a start by hand learns how, and a
    // script sees a failure.
    std::fputs("corvanta: start it with -CVTUM (or -DEBUG to use the servers of CntConfig.ini)\n",
               stderr);
    return 2;
  }
  UsePrivateFileModes();

  // The fund page's browser plugin, loaded later, renders with a context
  // shared with the application's.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TCorvantaApplication app(argc, argv);
  QApplication::setApplicationName("Corvanta");
  QApplication::setApplicationDisplayName("Corvanta");
  QApplication::setWindowIcon(ApplicationIcon(GetAppPath()));
  QApplication::setStyle("Fusion");  // the one style the light and dark palettes suit
  RegisterFontSubstitutes();
  SetDebugSwitch(switches.Debug);

  TAppDM dm;
  InstallMessageBoxes(*dm.Resources);
  {
    TfrmLoginX login(dm);
    if (login.exec() != QDialog::Accepted) return 0;
  }
  TfrmExplorer explorer(dm);
  if (explorer.RestoredGeometry()) {
    explorer.show();
  } else {
    // The whole work area first: without a window manager there is nobody
    // to maximise the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      explorer.setGeometry(screen->availableGeometry());
    explorer.showMaximized();
  }
  explorer.activateWindow();  // the keyboard goes to it, F9 included
  return QApplication::exec();
}
