#include "ui/paint/UGridPictures.h"

#include <QString>

// The resources live in a static library, so they are registered by hand.
static void RegisterGridPictures() { Q_INIT_RESOURCE(grids); }

QImage GridPicture(const char* name) {
  static const bool registered = (RegisterGridPictures(), true);
  (void)registered;
  return QImage(QStringLiteral(":/pictures/") + QString::fromLatin1(name));
}
