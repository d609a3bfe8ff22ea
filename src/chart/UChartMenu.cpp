// The chart control's context menu and the commands it runs, by caption:
// indicators, drawing, zoom and bar style, the pane template, the pane's
// data files, the view switches and the images.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>

#include <algorithm>

#include "Public/UFiles.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "chart/UChartFiles.h"
#include "chart/UChartTexts.h"
#include "chart/UGP.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "ui/UUserDialogs.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Captions of the indicator-group submenus, in menu order. BuildMenu fills each with the
// definitions whose GroupName equals the caption exactly, and numbers them mnuIndicatorGroup1 to 5
// in this order.
constexpr const char* kIndicatorGroups[] = {"趋向类指标", "反趋向类指标", "能量类指标",
                                            "压力支撑指标", "其他指标"};

struct TToolEntry {
  const char* Caption;
  const char* Name;
  int Tool;
};
// Each caption is both the menu text and the command that RunCommand matches to start the drawing
// tool.
constexpr TToolEntry kToolEntries[] = {{"趋势线", "mnuTrendLine", ctTrendLine},
                                       {"阻速线", "mnuSpeedResistance", ctSpeedResistance},
                                       {"江恩角度线", "mnuGannAngles", ctGannAngles},
                                       {"黄金分割线", "mnuGoldenSection", ctGoldenSection},
                                       {"文字", "mnuText", ctText}};

// A menu entry: its caption is also its command; the objectName is the key
// its translation is found by.
QAction* AddEntry(QMenu& menu, const char* name, const char* caption, TGP& chart) {
  QAction* action = menu.addAction(caption);
  action->setObjectName(name);
  // The command is the untranslated caption, copied into the lambda, so a later translation of the
  // action text does not change what runs. The chart is the connection's context, so the
  // connection ends with the chart.
  QObject::connect(action, &QAction::triggered, &chart,
                   [&chart, command = std::string(caption)] { chart.RunCommand(command); });
  return action;
}

QAction* AddSwitch(QMenu& menu, const char* name, const char* caption, bool on, TGP& chart) {
  QAction* action = AddEntry(menu, name, caption, chart);
  // The check shows the flag as it was when the menu was built; RunCommand flips the flag itself
  // and does not read the check.
  action->setCheckable(true);
  action->setChecked(on);
  return action;
}

// An indicator entry "<SName> <STitle>" that adds it to the pane list (no
// objectName: data, never translated).
void AddIndicatorEntry(QMenu& menu, const TIndicator& definition, TGP& chart) {
  // "W&R" names an indicator: its "&" is a letter, not a mnemonic.
  QAction* action =
      menu.addAction(Q(definition.SName + " " + definition.STitle).replace('&', QStringLiteral("&&")));
  QObject::connect(action, &QAction::triggered, &chart,
                   [&chart, name = definition.SName] { chart.AddIndicator(name, true); });
}

bool SaveImage(const QImage& image, const char* format, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The image is first encoded into memory. A null image or a failed encode therefore writes
  // nothing, and the file is written once with the whole encoding.
  buffer.open(QIODevice::WriteOnly);
  return !image.isNull() && image.save(&buffer, format) &&
         WriteFileAtomic(path, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace

// Built once, on the first call. Its order is the order of the common-indicators submenu, and
// names without a definition are skipped there.
const std::vector<std::string>& TGP::CommonIndicatorNames() {
  static const std::vector<std::string> names{"BOLL", "DMI", "KDJ", "W&R", "BIAS", "MACD",
                                              "CCI",  "CR",  "MA",  "RSI", "ROC",  "PSY"};
  return names;
}

// The menu is owned by parent and shows the switches as they are when it is built, so a menu kept
// between showings would show stale checks.
QMenu* TGP::BuildMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("ChartMenu");
  TGP& chart = *this;
  // An entry that depends on a host service is disabled while that std::function is empty.
  auto service = [](QAction* action, bool available) { action->setEnabled(available); };

  service(AddEntry(*menu, "mnuDeleteIndicators", "删除指标", chart),
          static_cast<bool>(Services.PaneIndicators));
  AddEntry(*menu, "mnuDeleteDrawings", "删除画线", chart)->setEnabled(!DrawnObjects().empty());
  AddEntry(*menu, "mnuIndent", "缩进", chart)->setEnabled(false);
  menu->addSeparator();
  AddEntry(*menu, "mnuZoomIn", "放大", chart);
  AddEntry(*menu, "mnuZoomOut", "缩小", chart);
  menu->addSeparator();
  AddSwitch(*menu, "mnuCandles", "蜡烛图", kStyle_ == TKStyle::ksBar, chart);
  AddSwitch(*menu, "mnuOhlc", "美国线", kStyle_ == TKStyle::ksAmericia, chart);
  menu->addSeparator();
  QMenu* tools = menu->addMenu("画线");
  tools->menuAction()->setObjectName("mnuDraw");
  for (const TToolEntry& t : kToolEntries) AddEntry(*tools, t.Name, t.Caption, chart);
  menu->addSeparator();

  QMenu* common = menu->addMenu("常用指标");
  common->menuAction()->setObjectName("mnuCommonIndicators");
  // Without definitions, the common and group submenus are still added, only empty.
  if (definitions_)
    for (const std::string& name : CommonIndicatorNames())
      if (const TIndicator* d = definitions_->Find(name)) AddIndicatorEntry(*common, *d, chart);
  int group = 0;
  for (const char* caption : kIndicatorGroups) {
    QMenu* sub = menu->addMenu(caption);
    sub->menuAction()->setObjectName(QString("mnuIndicatorGroup%1").arg(++group));
    if (!definitions_) continue;
    // Every definition is scanned for each group; a definition whose GroupName matches no caption
    // appears in no group submenu.
    for (int i = 0; i < definitions_->Count(); ++i) {
      const TIndicator* d = definitions_->Items(i);
      if (d->GroupName == caption) AddIndicatorEntry(*sub, *d, chart);
    }
  }
  menu->addSeparator();
  AddEntry(*menu, "mnuSaveTemplate", "保存模板", chart);
  menu->addSeparator();

  service(AddEntry(*menu, "mnuEditFormula", "编辑公式", chart),
          static_cast<bool>(Services.EditFormula));
  service(AddEntry(*menu, "mnuUsageNotes", "指标用法", chart),
          static_cast<bool>(Services.UsageNotes));
  AddEntry(*menu, "mnuLoadFormula", "加载指标公式", chart);
  menu->addSeparator();
  AddEntry(*menu, "mnuSaveRawData", "保存原始数据", chart);
  AddEntry(*menu, "mnuLoadRawData", "加载原始数据", chart);
  AddEntry(*menu, "mnuSaveData", "保存指标数据", chart);
  menu->addSeparator();
  AddSwitch(*menu, "mnuShowBoard", "显示信息板", showBoard_, chart);
  AddSwitch(*menu, "mnuShowTop", "显示上边", showTop_, chart);
  AddSwitch(*menu, "mnuShowBottom", "显示下边", showBottom_, chart);
  AddSwitch(*menu, "mnuShowLeft", "显示左边", showLeft_, chart);
  AddSwitch(*menu, "mnuShowRight", "显示右边", showRight_, chart);
  AddSwitch(*menu, "mnuBar3d", "立体图", showBar3d_, chart);
  AddSwitch(*menu, "mnuCrossHairs", "十字线", showCursor_, chart);
  AddSwitch(*menu, "mnuHigh", "高清图像", high_, chart);
  AddSwitch(*menu, "mnuShowTab", "显示指标栏", showTab_, chart);
  menu->addSeparator();
  AddEntry(*menu, "mnuCopy", "保存到粘贴板", chart);
  AddEntry(*menu, "mnuSavePaneImage", "保存指标图像", chart);
  AddEntry(*menu, "mnuSaveChartImage", "保存整个图像", chart);
  // Unlike the other services, chart options is left out entirely rather than disabled when it is
  // absent.
  if (Services.ChartOptions) {
    menu->addSeparator();
    AddEntry(*menu, "mnuChartOptions", "图表设置", chart);
  }
  // Translation runs last, once all entries and their objectNames exist. Indicator entries carry
  // no objectName and keep their text.
  if (Services.Translate) Services.Translate(*menu);
  return menu;
}

// Returns false only for a caption it does not know. A cancelled dialog, or a failure reported to
// the user, still returns true.
bool TGP::RunCommand(const std::string& caption) {
  const std::string& folder = appFolder_;
  // Used only by the four edge switches; the other switches go through their own setters.
  auto toggle = [this](bool& flag) {
    flag = !flag;
    SyncWidth();
    Mark();
  };
  auto call = [this](const std::function<void(TGP&)>& service) {
    if (service) service(*this);
  };
  auto ask = [this](const char* title, const char* filter) {
    return AskOpenFileName(this, title, Q(appFolder_), filter).toStdString();
  };
  // Images: the ".BMP" beside the program, then the same picture as PNG
  // wherever the user chooses.
  auto saveImage = [&](const QImage& image, const std::string& bmp, const char* title) {
    if (!SaveImage(image, "BMP", bmp)) {
      ShowInfo(this, ChartText("SaveFailed", "保存:%s 失败!", bmp));
      return;
    }
    std::string text = ChartText("SavedTo", "保存到:%s", bmp);
    // The last four characters, ".BMP", become ".png": "X_Y.BMP" suggests "X_Y.png".
    const std::string suggested = bmp.substr(0, bmp.size() - 4) + ".png";
    const std::string png = AskSaveFileName(this, title, Q(suggested), "PNG (*.png)").toStdString();
    if (!png.empty())
      text += SaveImage(image, "PNG", png) ? "\n" + ChartText("SavedTo", "保存到:%s", png)
                                           : "\n" + ChartText("SaveFailed", "保存:%s 失败!", png);
    ShowInfo(this, text);
  };

  if (caption == "删除指标") {
    call(Services.PaneIndicators);
  } else if (caption == "删除画线") {
    DeleteDrawnObjects();
  } else if (caption == "缩进") {
  } else if (caption == "放大") {
    ZoomIn();
  } else if (caption == "缩小") {
    ZoomOut();
  } else if (caption == "蜡烛图") {
    SetKStyle(TKStyle::ksBar);
  } else if (caption == "美国线") {
    SetKStyle(TKStyle::ksAmericia);
  } else if (auto tool = std::find_if(std::begin(kToolEntries), std::end(kToolEntries),
                                      [&](const TToolEntry& t) { return caption == t.Caption; });
             tool != std::end(kToolEntries)) {
    StartTool(tool->Tool);
  } else if (caption == "保存模板") {
    const std::string path = JoinPath({folder, "chartind.dat"});
    // The template path is fixed: chartind.dat in the application folder.
    if (!SavePaneTemplate(path, paneList_))
      ShowInfo(this, ChartText("SaveFailed", "保存:%s 失败!", path));
  } else if (caption == "编辑公式") {
    call(Services.EditFormula);
  } else if (caption == "指标用法") {
    call(Services.UsageNotes);
  } else if (caption == "加载指标公式") {
    const std::string path = ask("加载指标公式", "WFC File (*.WFC *.wfc)");
    // An empty path means the dialog was cancelled: nothing is loaded and no message is shown.
    if (path.empty()) return true;
    if (!CurrentEngine().CompileFile(path))
      ShowInfo(this,
               ChartText("LoadFailed", "加载:%s 失败!", path) + "\n" + CurrentEngine().LastError());
    // Runs whether or not the compile succeeded.
    PanesChanged();
  } else if (caption == "保存原始数据") {
    // The file name comes from the symbol, with week_ as the period, each made safe by
    // RawDataPath.
    const std::string path = RawDataPath(folder, stkLabel_, week_);
    ShowInfo(this, CurrentEngine().SaveRawData(path)
                       ? ChartText("Saved", "%s 保存完成!", path)
                       : ChartText("SaveFailed", "保存:%s 失败!", path));
  } else if (caption == "加载原始数据") {
    const std::string path = ask("加载原始数据", "Data File (*.BIN *.bin)");
    if (path.empty()) return true;
    if (!LoadRawData(path)) ShowInfo(this, ChartText("LoadFailed", "加载:%s 失败!", path));
  } else if (caption == "保存指标数据") {
    const std::string path =
        DataTablePath(folder, stkLabel_, week_, UpperCase(CurrentEngine().TechName()));
    ShowInfo(this, CurrentEngine().ExportData(path)
                       ? ChartText("Saved", "%s 保存完成!", path)
                       : ChartText("SaveFailed", "保存:%s 失败!", path));
  } else if (caption == "显示信息板") {
    SetShowBoard(!showBoard_);
  } else if (caption == "显示上边") {
    toggle(showTop_);
  } else if (caption == "显示下边") {
    toggle(showBottom_);
  } else if (caption == "显示左边") {
    toggle(showLeft_);
  } else if (caption == "显示右边") {
    toggle(showRight_);
  } else if (caption == "立体图") {
    SetShowBar3d(!showBar3d_);
  } else if (caption == "十字线") {
    SetShowCursor(!showCursor_);
  } else if (caption == "高清图像") {
    SetHigh(!high_);
  } else if (caption == "显示指标栏") {
    SetShowTab(!showTab_);
  } else if (caption == "保存到粘贴板") {
    // Copies the whole chart, rendered fresh, not just the current pane.
    QApplication::clipboard()->setImage(ChartImage());
  } else if (caption == "保存指标图像") {
    saveImage(PaneImage(), PaneImagePath(folder, stkName_, stkLabel_), "保存指标图像");
  } else if (caption == "保存整个图像") {
    saveImage(ChartImage(), ChartImagePath(folder, stkName_, stkLabel_), "保存整个图像");
  } else if (caption == "图表设置") {
    call(Services.ChartOptions);
  } else {
    return false;
  }
  return true;
}

QImage TGP::ChartImage() {
  // Rendering first makes the image match the current state. The copy is detached from image_, so
  // later renders do not change it.
  Render();
  return image_.copy();
}

QImage TGP::PaneImage() {
  Render();
  // A current pane with no layout falls back to the whole chart.
  if (currentPane_ >= static_cast<int>(layouts_.size())) return image_.copy();
  const qreal ratio = image_.devicePixelRatio();
  const QRect area = layouts_[static_cast<size_t>(currentPane_)].Area;
  // Layout areas are in logical pixels and image_ is in device pixels. At ratio 2, an area at
  // (0,100) sized 400x200 is cut at (0,200) sized 800x400. The ratio is then set back so the pane
  // keeps its logical size.
  QImage pane = image_.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
  pane.setDevicePixelRatio(ratio);
  return pane;
}
