// The main window in the blue and the dark look.
#include "UScreenshots.h"
#include "app/UExplorer.h"

REGISTER_SHOTS(MainWindow, 0, [](TShotContext& shot) {
  shot.Save(shot.Explorer, "main-blue");
  shot.Explorer.SetDarkLook(true);
  shot.Save(shot.Explorer, "main-dark");
  shot.Explorer.SetDarkLook(false);
});
