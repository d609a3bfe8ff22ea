/*
 * Reads the start switches, runs event dispatch so that an escaping exception is logged and not
 * fatal, maps Windows font names to installed families, and loads pictures and the window icon
 * from the application folder with a size cap.
 */
#include "app/UTerminalApp.h"

#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <exception>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"

TStartSwitches ParseStartSwitches(const std::vector<std::string>& arguments) {
  TStartSwitches switches;
  for (const std::string& argument : arguments) {
    // An argument needs a prefix and at least one more character, so a bare "-" is skipped. For
    // example "/debug" gives the name "debug", which sets Debug because SameText ignores case.
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/' && argument[0] != '\\'))
      continue;
    const std::string name = argument.substr(1);
    if (SameText(name, "DEBUG")) switches.Debug = true;
    if (SameText(name, "CVTUM")) switches.Updater = true;
  }
  return switches;
}

TCorvantaApplication::TCorvantaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TCorvantaApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    LogFmt("Application Error: %s", error.what());
  } catch (...) {
    LogFmt("Application Error: %s", "unknown exception");
  }
  // It is reached only after an exception, and it reports the event as not handled.
  return false;
}

void RegisterFontSubstitutes() {
  const QStringList families = QFontDatabase::families();
  // It returns every candidate that is installed, in the order given, and not only the first one.
  auto firstInstalled = [&](std::initializer_list<const char*> candidates) {
    QStringList found;
    for (const char* candidate : candidates)
      if (families.contains(candidate, Qt::CaseInsensitive)) found << candidate;
    return found;
  };
  const QStringList chinese = firstInstalled(
      {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei", "Droid Sans Fallback"});
  const QStringList latin = firstInstalled({"DejaVu Sans", "Noto Sans", "Liberation Sans"});
  // Latin first for the Latin names, so digits keep their look; the CJK font
  // after it for the Chinese text in the same field.
  QFont::insertSubstitutions("宋体", chinese + latin);
  QFont::insertSubstitutions("SimSun", chinese + latin);
  for (const char* name : {"Tahoma", "Microsoft Sans Serif", "MS Sans Serif"})
    QFont::insertSubstitutions(name, latin + chinese);
}

QImage ReadPictureFile(const std::string& path) {
  std::string bytes;
  // Any result other than Read, such as missing, too large or failed, gives a null image.
  if (ReadFileCapped(path, file_cap::kPicture, bytes) != TCappedRead::Read) return {};
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()));
}

QIcon ApplicationIcon(const std::string& appPath) {
  // Only a file that reads as a picture; a damaged one would leave the
  // windows with a blank icon.
  const QImage icon = ReadPictureFile(appPath + "/cvt.ico");
  if (!icon.isNull()) return QIcon(QPixmap::fromImage(icon));
  // The built-in resource icon is used when cvt.ico is absent or is not a picture.
  return QIcon(":/corvanta/app/corvanta.png");
}
