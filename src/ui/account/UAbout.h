#pragma once
// About: the distribution's picture, names, the version of the program and
// the dealer's statement.
#include <QDialog>
#include <string>

class QLabel;
class QTextBrowser;
class TSoftDistribution;
class TSYSResources;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  // `executable` is the file whose embedded version the version line shows.
  TfrmAbout(TSYSResources& resources, std::string executable, QWidget* parent = nullptr);

  // Fills from the profile; Open also runs modally.
  void Fill(const TSoftDistribution& profile);
  void Open(const TSoftDistribution& profile);

  // "Version: %d.%d%d Build %d" of a "major.minor.release.build" text; empty
  // when the text is not four numbers.
  static QString VersionLine(const std::string& versionText);

 private:
  std::string executable_;
  QLabel *picture_, *softName_, *compName_, *version_;
  QTextBrowser* statement_;
};
