#pragma once
// The terminal's main window offscreen against a local corvanta-dealer: the
// application, the log-in, and a hook on the quote grid's paints.
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>

#include <functional>
#include <memory>
#include <string>

#include "Public/UClientConfig.h"
#include "Public/ULog.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "app/UTerminalApp.h"
#include "ui/quotes/UQvRateGrid.h"

#include "BenchDealer.h"

namespace bench_detail {
inline int& OffscreenUnlessSet(int& argc) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}
}  // namespace bench_detail

// The terminal's application for a benchmark program: offscreen unless
// QT_QPA_PLATFORM says otherwise, the Fusion style, the font substitutes,
// no log file.
class TBenchApplication : public TCorvantaApplication {
 public:
  TBenchApplication(int& argc, char** argv)
      : TCorvantaApplication(bench_detail::OffscreenUnlessSet(argc), argv) {
    setStyle("Fusion");
    RegisterFontSubstitutes();
    SetLogFileName("/dev/null");
  }
};

// Logs the practice account 8001 in to `dealer` and loads what the main
// window starts with (LoginAccount, LoadInitData). From here on the
// configured host and ports are used, not the profile's. False with `error`.
inline bool LogInToDealer(TAppDM& dm, const TLocalDealer& dealer, std::string& error) {
  SetDebugSwitch(true);
  dm.Config->CVT_Host = "127.0.0.1";
  dm.Config->Trade_Port = dealer.ports.at("trade");
  dm.Config->Tick_Port = dealer.ports.at("tick");
  dm.Config->TickCenter_Host = "127.0.0.1";
  dm.Config->TickCenter_Port = dealer.ports.at("history");
  int server = 0, line = 0;
  return dm.LoginAccount("8001", "8001", error, server, line, 0) && dm.LoadInitData(error);
}

// The main window on `dm`, shown at 1440 x 900; `grid` gets its quote grid
// (null without one).
inline std::unique_ptr<TfrmExplorer> ShowMainWindow(TAppDM& dm, TQvRateGrid*& grid) {
  auto form = std::make_unique<TfrmExplorer>(dm);
  form->resize(1440, 900);
  form->show();
  grid = form->findChild<TQvRateGrid*>();
  return form;
}

// Calls Painted after every paint of the quote grid's viewport, once the
// paint is done, with the region painted. What users see is unchanged.
class TQuoteGridPaintHook : public QObject {
 public:
  explicit TQuoteGridPaintHook(TQvRateGrid& grid) : viewport_(*grid.viewport()) {
    viewport_.installEventFilter(this);
  }
  std::function<void(const QRegion& region)> Painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &viewport_ || event->type() != QEvent::Paint || inPaint_) return false;
    // The paint runs here, through the grid's own handling, so that Painted
    // comes after it; the event is then done.
    inPaint_ = true;
    QCoreApplication::sendEvent(&viewport_, event);
    inPaint_ = false;
    if (Painted) Painted(static_cast<QPaintEvent*>(event)->region());
    return true;
  }

 private:
  QWidget& viewport_;
  bool inPaint_ = false;
};
