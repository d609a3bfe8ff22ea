#pragma once
// Shots of the real windows. An area registers its shots once, in its own
// Shots<Area>.cpp:
//
//   REGISTER_SHOTS(OrderDialogs, 20, [](TShotContext& shot) {
//     TfrmOrderNewDlg dialog(shot.DM, &shot.Explorer);
//     dialog.show();
//     shot.Save(dialog, "order-new");
//   });
//
// The shots run in `order` after the log-in, with the main window shown
// maximised-size (1440 × 900), logged in as 8001 and with live prices.
#include <QString>

#include <functional>

class QWidget;
class TAppDM;
class TTerminalHome;
class TfrmExplorer;

struct TShotContext {
  TTerminalHome& Home;
  TAppDM& DM;
  TfrmExplorer& Explorer;
  QString Dir;
  int Saved = 0;
  // Run in English: every saved window is searched for Chinese captions, and
  // each one found is printed and counted here.
  bool CheckEnglish = false;
  int ChineseTexts = 0;
  // Lets pending paints and frames happen, then writes DIR/<name>.png.
  bool Save(QWidget& widget, const QString& name);
  // Prints and counts the texts of the widget and its children that hold
  // Chinese characters beyond the dealer's own data (product names, the
  // account's name, news).
  void CheckTexts(QWidget& widget, const QString& name);
};

using TShotFunction = std::function<void(TShotContext&)>;

struct TShotRegistration {
  TShotRegistration(const char* name, int order, TShotFunction shots);
};

#define REGISTER_SHOTS(Name, order, ...) \
  static const TShotRegistration Name##_shots(#Name, order, __VA_ARGS__)
