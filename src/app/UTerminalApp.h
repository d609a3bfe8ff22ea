#pragma once
// The program body's pieces: the command-line switches, the application
// object whose event dispatch catches what a handler throws, and the font
// substitutions for the Windows font names the windows were designed with.
#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

struct TStartSwitches {
  bool Debug = false;    // "DEBUG": servers from the configuration
  bool Updater = false;  // "CVTUM": started by the updater
  bool MayStart() const { return Debug || Updater; }
};
// Switches after "-", "/" or "\", any case.
TStartSwitches ParseStartSwitches(const std::vector<std::string>& arguments);

// Catches an exception that escapes an event handler, writes
// "Application Error: %s" to the log, and goes on.
class TCorvantaApplication : public QApplication {
 public:
  TCorvantaApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Maps "宋体", "Tahoma" and "Microsoft Sans Serif" to installed fonts (Noto
// CJK, DejaVu or Noto Sans). Once, at start-up.
void RegisterFontSubstitutes();

// The window icon: "cvt.ico" in the application folder, else our own.
QIcon ApplicationIcon(const std::string& appPath);

// A picture file of the application folder, read within file_cap::kPicture;
// null when it is missing, too large or not a picture.
QImage ReadPictureFile(const std::string& path);
