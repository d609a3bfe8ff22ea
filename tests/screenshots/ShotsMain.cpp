// corvanta-screenshots DIR: a dealer, the log-in window filled in and
// pressed, the main window with live prices, then every registered shot.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Public/USYSResources.h"
#include "UScreenshots.h"
#include "app/UExplorer.h"
#include "app/UTerminalApp.h"
#include "app/UloginX.h"
#include "chart/UQvChartXMng.h"
#include "formula/UIndicators.h"
#include "client/UAppDM.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"

namespace {

struct TShotEntry {
  const char* Name;
  int Order;
  TShotFunction Shots;
};

std::vector<TShotEntry>& Registry() {
  static std::vector<TShotEntry> entries;
  return entries;
}

bool HasChinese(const QString& text) {
  for (QChar c : text)
    if ((c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) ||
        (c.unicode() >= 0xF900 && c.unicode() <= 0xFAFF))
      return true;
  return false;
}

// The captions a user reads on a widget: its own text, its window title, its
// tabs, and an item view's titles and cells.
QStringList WidgetTexts(QWidget& widget) {
  QStringList texts;
  if (widget.isWindow()) texts << widget.windowTitle();
  if (auto* label = qobject_cast<QLabel*>(&widget)) texts << label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) texts << button->text();
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) texts << group->title();
  if (auto* tabs = qobject_cast<QTabBar*>(&widget))
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  if (auto* combo = qobject_cast<QComboBox*>(&widget))
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  if (auto* view = qobject_cast<QAbstractItemView*>(&widget); view && view->model()) {
    const QAbstractItemModel& model = *view->model();
    for (int column = 0; column < model.columnCount(); ++column) {
      texts << model.headerData(column, Qt::Horizontal).toString();
      for (int row = 0; row < std::min(model.rowCount(), 200); ++row)
        texts << model.index(row, column).data().toString();
    }
  }
  for (QAction* action : widget.actions()) texts << action->text();
  return texts;
}

}  // namespace

void TShotContext::CheckTexts(QWidget& widget, const QString& name) {
  if (!CheckEnglish) return;
  // The dealer's own data may be Chinese in any language.
  QStringList dealer{QString::fromStdString(DM.Customer->FirstName)};
  for (int i = 0; i < DM.Products->Count(); ++i)
    dealer << QString::fromStdString(DM.Products->Items(i)->sName);
  // The indicator definitions (Chart.ind) are the user's own data too.
  if (auto* charts = dynamic_cast<TQvChartXMng*>(Explorer.findChild<QTabWidget*>("ChartXMng"))) {
    const TIndicators& definitions = charts->Definitions();
    for (int i = 0; i < definitions.Count(); ++i)
      dealer << QString::fromStdString(definitions.Items(i)->STitle)
             << QString::fromStdString(definitions.Items(i)->GroupName);
  }
  // The language choice names each language in its own script.
  dealer << QStringLiteral("简体中文") << QStringLiteral("繁體中文");
  // The longest first: a name inside a longer one does not split it.
  std::sort(dealer.begin(), dealer.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QList<QWidget*> widgets = widget.findChildren<QWidget*>();
  widgets.prepend(&widget);
  for (QWidget* child : widgets) {
    if (!child->isVisibleTo(&widget) && child != &widget) continue;
    // The dealer's news; a header shows its view's titles, checked with the view.
    if (child->inherits("TQvRSSNewsGrid") || child->inherits("TFormNewsDetail") ||
        qobject_cast<QHeaderView*>(child))
      continue;
    for (QString text : WidgetTexts(*child)) {
      for (const QString& own : dealer)
        if (!own.isEmpty()) text.remove(own);
      if (!HasChinese(text)) continue;
      ++ChineseTexts;
      std::printf("CHINESE in %s (%s %s): %s\n", name.toUtf8().constData(),
                  child->metaObject()->className(), child->objectName().toUtf8().constData(),
                  text.toUtf8().constData());
    }
  }
}

TShotRegistration::TShotRegistration(const char* name, int order, TShotFunction shots) {
  Registry().push_back({name, order, std::move(shots)});
}

bool TShotContext::Save(QWidget& widget, const QString& name) {
  // Two frames: the models announce dirty rows once per frame.
  QTest::qWait(2 * 16 + 20);
  CheckTexts(widget, name);
  const QString file = Dir + "/" + name + ".png";
  const bool ok = widget.grab().save(file);
  std::printf("%s %s\n", ok ? "saved" : "FAILED", file.toUtf8().constData());
  if (ok) ++Saved;
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvanta-screenshots DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the terminal does, for the fund page's browser plugin.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TCorvantaApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Corvanta");
  QApplication::setStyle("Fusion");
  RegisterFontSubstitutes();
  const QString dir = QDir(argv[1]).absolutePath();
  QDir().mkpath(dir);

  TTerminalHome home;
  if (!home.Ready()) {
    std::fprintf(stderr, "the dealer or the application folder did not start\n");
    return 1;
  }
  auto dm = home.CreateCore();
  InstallMessageBoxes(*dm->Resources);
  TScriptedDialogs dialogs;  // nothing modal may stop the run

  TfrmLoginX login(*dm);
  login.show();
  login.findChild<QComboBox*>("cmbUser")->setEditText("8001");
  QTest::keyClicks(login.findChild<QLineEdit*>("edtPwd"), "8001");
  QTest::qWait(50);
  if (!login.grab().save(dir + "/login.png")) return 1;
  std::printf("saved %s/login.png\n", dir.toUtf8().constData());
  QTest::mouseClick(login.findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
  if (login.result() != QDialog::Accepted) {
    std::fprintf(stderr, "log-in failed: %s\n",
                 dialogs.Shown.empty() ? "" : dialogs.Shown.back().c_str());
    return 1;
  }
  login.hide();

  TfrmExplorer explorer(*dm);
  explorer.resize(1440, 900);
  explorer.show();
  explorer.StartUp();
  auto priced = [&] {
    for (int i = 0; i < dm->Products->Count(); ++i)
      if (dm->Products->Items(i)->Bid <= 0) return false;
    return dm->Products->Count() > 0;
  };
  if (!WaitUntil(priced, 20000)) {
    std::fprintf(stderr, "no live prices\n");
    return 1;
  }
  QTest::qWait(1500);  // a few ticks through every view

  TShotContext context{home, *dm, explorer, dir};
  context.CheckEnglish = dm->Resources->Language() == 0;
  context.CheckTexts(login, "login");
  auto entries = Registry();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.Order < b.Order; });
  for (const auto& entry : entries) {
    std::printf("shots: %s\n", entry.Name);
    entry.Shots(context);
  }
  explorer.hide();
  if (context.ChineseTexts > 0) {
    std::fprintf(stderr, "%d Chinese texts in the English windows\n", context.ChineseTexts);
    return 1;
  }
  return context.Saved > 0 ? 0 : 1;
}
