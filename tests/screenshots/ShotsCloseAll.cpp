// The main window after close-all: the outcome in the status bar. Last, as it
// closes every position the other shots show.
#include <QAction>
#include <QLabel>

#include "UScreenshots.h"
#include "app/UExplorer.h"
#include "support/WaitUntil.h"
#include "ui/UUserDialogs.h"

REGISTER_SHOTS(CloseAll, 100, [](TShotContext& shot) {
  if (TScriptedDialogs* dialogs = TScriptedDialogs::Active()) dialogs->Answers = {true};
  shot.Explorer.Action("actTrade_CloseALL")->trigger();
  if (WaitUntil([&] { return !shot.Explorer.TradeResultLine()->text().isEmpty(); }, 10000))
    shot.Save(shot.Explorer, "main-close-all");
});
