// The main window in the blue and the dark look, and at the narrow sizes a
// small screen gives it (1024 pixels wide; 800 × 515).
#include "UScreenshots.h"
#include "app/UExplorer.h"

REGISTER_SHOTS(MainWindow, 0, [](TShotContext& shot) {
  shot.Save(shot.Explorer, "main-blue");
  shot.Explorer.SetDarkLook(true);
  shot.Save(shot.Explorer, "main-dark");
  shot.Explorer.SetDarkLook(false);
  const QSize full = shot.Explorer.size();
  shot.Explorer.resize(1024, 700);
  shot.Save(shot.Explorer, "main-1024");
  shot.Explorer.resize(800, 515);
  shot.Save(shot.Explorer, "main-800x515");
  shot.Explorer.resize(full);
});
