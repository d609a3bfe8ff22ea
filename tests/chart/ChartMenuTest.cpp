// The chart's context menu and its commands: the entries in order, the
// indicator lists from the definitions, the pane template, the pane's data
// files, the view switches, the images and the indicator strip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "ChartSupport.h"
#include "Public/UFiles.h"
#include "Public/UTextCodec.h"
#include "Public/UUserInteraction.h"
#include "chart/UChartFiles.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "ui/UUserDialogs.h"

namespace {
const int64_t kStart = 1709200800;  // 2024-02-29 10:00

// The texts the chart shows, in order.
std::vector<std::string>& Shown() {
  // A function-local static, so the capture-less callback installed in SetUp can append to it;
  // SetUp clears it right after installing the callback, so each test starts with no texts.
  static std::vector<std::string> shown;
  return shown;
}

// Builds the header-then-program text a definition holds. TECHWIN is "0" for a main-window
// indicator and "1" otherwise, so Definition("MA", "均线", "压力支撑指标", true, "MA5:MA(CLOSE,5);") ends
// its header with TECHWIN:=0;.
std::string Definition(const char* name, const char* title, const char* group, bool mainWin,
                       const char* program) {
  return std::string("TECHNAME:=") + name + ";\nTECHTITLE:=" + title + ";\nTECHGROUP:=" + group +
         ";\nTECHWIN:=" + (mainWin ? "0" : "1") + ";\n" + program;
}

// Each test starts from a chart of 300 synthetic bars showing an MA and a MACD pane. The temporary
// folder is its app folder, so every file a command writes lands there and can be checked by path.
class ChartMenu : public testing::Test {
 protected:
  void SetUp() override {
    // Only the first of the three handlers is given: it records every text the chart shows, and
    // the tests compare those texts whole.
    SetUserInteraction({[](void*, const std::string& text) { Shown().push_back(text); }, {}, {}});
    Shown().clear();
    ASSERT_TRUE(folder.isValid());
    // A small Chart.ind: two groups, one indicator of no group, one common
    // indicator missing (BOLL).
    TIndicators small;
    small.AddIndicator("MACD", Definition("MACD", "平滑异同", "趋向类指标", false,
                                          "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);"));
    small.AddIndicator("DMA", Definition("DMA", "平行线差", "趋向类指标", false,
                                         "DDD:MA(CLOSE,10)-MA(CLOSE,50);"));
    small.AddIndicator("KDJ",
                       Definition("KDJ", "随机指标", "反趋向类指标", false,
                                  "K:SMA((CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100,3,1);"));
    small.AddIndicator("W&R", Definition("W&R", "威廉指标", "反趋向类指标", false,
                                         "WR:100*(HHV(HIGH,10)-CLOSE)/(HHV(HIGH,10)-LLV(LOW,10));"));
    small.AddIndicator("MA", Definition("MA", "均线", "压力支撑指标", true, "MA5:MA(CLOSE,5);"));
    small.AddIndicator("MINE", Definition("MINE", "自编", "", false, "X:CLOSE-OPEN;"));
    // Saving and then reloading makes the chart read the definitions the way a file on disk is
    // read; the fixture stops here if either step fails.
    ASSERT_TRUE(small.Save(Path("Chart.ind")));
    ASSERT_TRUE(definitions.Load(Path("Chart.ind")));
    // The chart keeps a pointer, and definitions is declared before chart, so it is destroyed
    // after the chart and outlives every use.
    chart.AssignDefinitions(&definitions);
    chart.SetAppFolder(folder.path().toStdString());
    chart.SetStkName("伦敦金");
    chart.SetStkLabel("XAUUSD");
    // This period is what appears as "30分钟" in the raw-data and data-table file names the tests
    // expect.
    chart.SetZhouQi(TZhouQi::wsMin30);
    chart.resize(900, 600);
    chart.SetPaneList({"MA", "MACD"});
    FeedBars(chart, HistoryWalk(300, kStart));
    // Render lays the panes out. Several tests click at PaneLayouts()[1].Plot.center() before
    // rendering themselves, so the layout has to exist before any test body runs.
    chart.ApplyIndicators();
    chart.Render();
  }
  std::string Path(const std::string& name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
  }
  // The captions of a menu, "-" for a separator.
  static std::vector<std::string> Captions(const QMenu& menu) {
    std::vector<std::string> out;
    // text() keeps Qt's escaping, so a caption shown as W&R reads "W&&R" here.
    for (QAction* a : menu.actions())
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }
  // Matches the whole escaped text and returns null when no entry matches.
  static QAction* Entry(const QMenu& menu, const QString& caption) {
    for (QAction* a : menu.actions())
      if (a->text() == caption) return a;
    return nullptr;
  }
  static QMenu* Sub(const QMenu& menu, const QString& caption) {
    QAction* a = Entry(menu, caption);
    // Null both when the caption is absent and when its entry carries no submenu.
    return a ? a->menu() : nullptr;
  }

  QTemporaryDir folder;
  TIndicators definitions;
  TGP chart;
};

TEST_F(ChartMenu, EntriesInOrderWithIndicatorsFromTheDefinitions) {
  // With no parent, the built menu belongs only to the unique_ptr, which deletes it when reset or
  // at the end of the test.
  std::unique_ptr<QMenu> menu(chart.BuildMenu(nullptr));
  const std::vector<std::string> expected{"删除指标",
                                          "删除画线",
                                          "缩进",
                                          "-",
                                          "放大",
                                          "缩小",
                                          "-",
                                          "蜡烛图",
                                          "美国线",
                                          "-",
                                          "画线",
                                          "-",
                                          "常用指标",
                                          "趋向类指标",
                                          "反趋向类指标",
                                          "能量类指标",
                                          "压力支撑指标",
                                          "其他指标",
                                          "-",
                                          "保存模板",
                                          "-",
                                          "编辑公式",
                                          "指标用法",
                                          "加载指标公式",
                                          "-",
                                          "保存原始数据",
                                          "加载原始数据",
                                          "保存指标数据",
                                          "-",
                                          "显示信息板",
                                          "显示上边",
                                          "显示下边",
                                          "显示左边",
                                          "显示右边",
                                          "立体图",
                                          "十字线",
                                          "高清图像",
                                          "显示指标栏",
                                          "-",
                                          "保存到粘贴板",
                                          "保存指标图像",
                                          "保存整个图像"};
  EXPECT_EQ(Captions(*menu), expected);
  // The defaults checked here are candle bars on, the right scale shown and the info board hidden.
  EXPECT_TRUE(Entry(*menu, "蜡烛图")->isChecked());
  EXPECT_FALSE(Entry(*menu, "美国线")->isChecked());
  EXPECT_TRUE(Entry(*menu, "显示右边")->isChecked());
  EXPECT_FALSE(Entry(*menu, "显示信息板")->isChecked());
  // Windows the owner has not provided stay disabled.
  for (const char* caption : {"删除指标", "编辑公式", "指标用法"})
    EXPECT_FALSE(Entry(*menu, caption)->isEnabled()) << caption;

  // The tool order matters: index 2, 江恩角度线, is triggered below and must start ctGannAngles.
  EXPECT_EQ(Captions(*Sub(*menu, "画线")),
            (std::vector<std::string>{"趋势线", "阻速线", "江恩角度线", "黄金分割线", "文字"}));
  // The common list in its own order, only what is defined.
  // "W&R" keeps its "&" on screen: doubled, it is no mnemonic.
  EXPECT_EQ(Captions(*Sub(*menu, "常用指标")),
            (std::vector<std::string>{"KDJ 随机指标", "W&&R 威廉指标", "MACD 平滑异同", "MA 均线"}));
  EXPECT_TRUE(QKeySequence::mnemonic(Sub(*menu, "常用指标")->actions()[1]->text()).isEmpty());
  EXPECT_EQ(Captions(*Sub(*menu, "趋向类指标")),
            (std::vector<std::string>{"MACD 平滑异同", "DMA 平行线差"}));
  EXPECT_EQ(Captions(*Sub(*menu, "反趋向类指标")),
            (std::vector<std::string>{"KDJ 随机指标", "W&&R 威廉指标"}));
  // A group with no definition still gets its submenu, just empty, so the menu keeps its fixed set
  // of groups.
  EXPECT_TRUE(Sub(*menu, "能量类指标")->actions().isEmpty());
  EXPECT_TRUE(Sub(*menu, "其他指标")->actions().isEmpty());  // "MINE" has no group

  // Choosing an indicator adds its pane; choosing a tool starts it.
  Sub(*menu, "反趋向类指标")->actions().front()->trigger();
  EXPECT_EQ(chart.PaneList(), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  EXPECT_EQ(chart.TechWindows(), 3);
  Sub(*menu, "画线")->actions()[2]->trigger();
  EXPECT_EQ(chart.ActiveTool(), ctGannAngles);
  Entry(*menu, "美国线")->trigger();
  EXPECT_EQ(chart.KStyle(), TKStyle::ksAmericia);

  // The windows of the definitions are the owner's.
  std::vector<std::string> opened;
  // No pane has been clicked yet, so CurrentPane is 0 and its engine is the MA one, whose TechName
  // comes back as "ma".
  chart.Services.PaneIndicators = [&](TGP& c) {
    opened.push_back("list " + std::to_string(c.CurrentPane()));
  };
  chart.Services.EditFormula = [&](TGP& c) {
    opened.push_back("edit " + c.CurrentEngine().TechName());
  };
  chart.Services.UsageNotes = [&](TGP&) { opened.push_back("notes"); };
  // The menu is rebuilt because the enabled state of these entries is fixed when a menu is built;
  // the earlier one still has them disabled.
  menu.reset(chart.BuildMenu(nullptr));
  Entry(*menu, "删除指标")->trigger();
  Entry(*menu, "编辑公式")->trigger();
  Entry(*menu, "指标用法")->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{"list 0", "edit ma", "notes"}));
  // Commands are looked up by caption, and an unknown caption makes RunCommand return false.
  EXPECT_FALSE(chart.RunCommand("无此命令"));
}

TEST_F(ChartMenu, SavedTemplateIsWhatANewChartShows) {
  chart.AddIndicator("KDJ", true);
  ASSERT_TRUE(chart.RunCommand("保存模板"));
  // The template goes to chartind.dat in the app folder, one name per line in pane order with CRLF
  // endings. It is read in binary so nothing converts those endings.
  std::ifstream in(Path("chartind.dat"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "MA\r\nMACD\r\nKDJ\r\n");

  THistoryEndpoint nowhere;
  nowhere.Host = "127.0.0.1";
  nowhere.Port = 1;
  // The manager gets the same app folder, so a chart it opens reads the template just saved; the
  // test checks only the new chart's panes and folder, not its data.
  TQvChartXMng tabs(nowhere, nullptr, folder.path().toStdString());
  tabs.NewBlankTab();
  TfrmStockChart* frame = tabs.OpenChart("伦敦银", "XAGUSD", 30, 3, "XAGUSD");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Chart().PaneList(), (std::vector<std::string>{"MA", "MACD", "KDJ"}));
  EXPECT_EQ(frame->Chart().AppFolder(), folder.path().toStdString());
}

TEST_F(ChartMenu, RawDataRoundTripsAndARefusedFileChangesNothing) {
  // The MACD pane is current: its program is saved with the shared bars.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.PaneLayouts()[1].Plot.center());
  ASSERT_EQ(chart.CurrentPane(), 1);
  ASSERT_TRUE(chart.RunCommand("保存原始数据"));
  // The file name comes from the app folder, the label and the period text, with no file choice
  // involved.
  const std::string saved = RawDataPath(folder.path().toStdString(), "XAUUSD", "30分钟");
  ASSERT_EQ(Shown(), std::vector<std::string>{saved + " 保存完成!"});

  // Another chart loads it into its price pane: the bars and program arrive.
  TGP other;
  other.resize(600, 400);
  // Each file choice takes the next queued name. Once the queue is empty the choice behaves as
  // cancelled, which the last step relies on.
  TScriptedDialogs dialogs;
  dialogs.FileNames.push_back(QString::fromStdString(saved));
  ASSERT_TRUE(other.RunCommand("加载原始数据"));
  // All 300 bars arrive, although this chart was given no bars and no definitions.
  EXPECT_EQ(other.DataLength(), 300);
  EXPECT_EQ(other.DataEngine().SourceText(), chart.PaneEngine(0).SourceText());
  other.Render();
  // Rendering runs the loaded program, and its DIF output is found under the lower-case name dif.
  EXPECT_NE(other.DataEngine().FindSeries("dif"), nullptr);
  EXPECT_EQ(Shown().size(), 1u);  // no complaint

  // Refused: the wrong magic, a truncated file, a program that does not compile.
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(saved, bytes));
  std::string badMagic = bytes;
  // Changing the first byte breaks the magic, and the first 40 bytes alone make a file cut short.
  badMagic[0] = 'X';
  std::string badProgram = bytes;
  const size_t at = badProgram.find("EMA");
  ASSERT_NE(at, std::string::npos);
  // "EMA(CLOSE,12)" becomes "E(A(CLOSE,12)". The length and layout stay the same, so only
  // compiling the program can reject this file.
  badProgram.replace(at, 3, "E(A");
  const std::pair<const char*, std::string> refused[] = {
      {"magic.bin", badMagic}, {"short.bin", bytes.substr(0, 40)}, {"program.bin", badProgram}};
  const std::string before = chart.PaneEngine(0).SourceText();
  for (const auto& [name, content] : refused) {
    ASSERT_TRUE(WriteFileAtomic(Path(name), content));
    dialogs.FileNames.push_back(QString::fromStdString(Path(name)));
    Shown().clear();
    // A refused file still returns true. The failure shows only in the message, in the form
    // 加载:<path> 失败!.
    ASSERT_TRUE(chart.RunCommand("加载原始数据"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"加载:" + Path(name) + " 失败!"}) << name;
    // Nothing is replaced on failure: the bar count and pane 0's program match what was there
    // before the load.
    EXPECT_EQ(chart.DataLength(), 300) << name;
    EXPECT_EQ(chart.PaneEngine(0).SourceText(), before) << name;
  }
  // Cancelling the file choice does nothing.
  Shown().clear();
  EXPECT_TRUE(chart.RunCommand("加载原始数据"));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ChartMenu, DataTableOfThePane) {
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.PaneLayouts()[1].Plot.center());
  ASSERT_TRUE(chart.RunCommand("保存指标数据"));
  // The current pane's indicator name, MACD, joins the label and period in the file name.
  const std::string path = DataTablePath(folder.path().toStdString(), "XAUUSD", "30分钟", "MACD");
  ASSERT_EQ(Shown(), std::vector<std::string>{path + " 保存完成!"});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  // The table is written in GBK, so it is converted before being compared with UTF-8 literals.
  const std::string text = GbkToUtf8(bytes);
  // An rfind from position 0 tests that the text begins with the 序号 header.
  EXPECT_EQ(text.rfind("序号", 0), 0u);
  EXPECT_NE(text.find("dif"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 302);  // header, rule, 300 bars
}

TEST_F(ChartMenu, ViewSwitchesToggle) {
  struct Switch {
    const char* Caption;
    std::function<bool()> State;
  } switches[] = {
      {"显示信息板", [&] { return chart.ShowBoard(); }},
      {"显示上边", [&] { return chart.ShowTop(); }},
      {"显示下边", [&] { return chart.ShowBottom(); }},
      {"显示左边", [&] { return chart.ShowLeft(); }},
      {"显示右边", [&] { return chart.ShowRight(); }},
      {"立体图", [&] { return chart.ShowBar3d(); }},
      {"十字线", [&] { return chart.ShowCursor(); }},
      {"高清图像", [&] { return chart.High(); }},
      {"显示指标栏", [&] { return chart.ShowTab(); }},
  };
  // Each switch gets a fresh menu, so its check mark shows the state left by the switches toggled
  // before it.
  for (const Switch& s : switches) {
    const bool before = s.State();
    std::unique_ptr<QMenu> menu(chart.BuildMenu(nullptr));
    QAction* entry = Entry(*menu, s.Caption);
    ASSERT_NE(entry, nullptr) << s.Caption;
    EXPECT_EQ(entry->isChecked(), before) << s.Caption;
    // Each switch is flipped exactly once, so the chart ends with every listed view setting
    // inverted.
    entry->trigger();
    EXPECT_EQ(s.State(), !before) << s.Caption;
  }
  // The left scale narrows the plot: fewer bars fit.
  chart.Render();
  // Pane 0's plot now begins one price-scale width from the chart's left edge.
  EXPECT_EQ(chart.PaneLayouts()[0].Plot.left(), kPriceScaleWidth);
}

TEST_F(ChartMenu, ImagesBesideTheProgramAndAsPng) {
  // Each of the six characters of ../../ becomes "_", so the image is written as
  // ______伦敦金_XAUUSD.BMP inside the app folder.
  chart.SetStkName("../../伦敦金");  // a hostile product name stays in the folder
  QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.PaneLayouts()[1].Plot.center());
  const std::string png = Path("chosen.png");
  TScriptedDialogs dialogs;
  // The queued name answers the save-as choice for the PNG copy, while the BMP goes to the app
  // folder regardless.
  dialogs.FileNames.push_back(QString::fromStdString(png));
  ASSERT_TRUE(chart.RunCommand("保存指标图像"));
  const std::string bmp = Path("______伦敦金_XAUUSD.BMP");
  // One message lists both files, the BMP first, joined by a newline.
  EXPECT_EQ(Shown(), std::vector<std::string>{"保存到:" + bmp + "\n保存到:" + png});
  QImage pane(QString::fromStdString(bmp), "BMP");
  // The pane image covers the current pane's whole area, not just its plot.
  EXPECT_EQ(pane.size(), chart.PaneLayouts()[1].Area.size());
  EXPECT_EQ(QImage(QString::fromStdString(png)).size(), pane.size());

  // The whole chart; the PNG declined.
  Shown().clear();
  ASSERT_TRUE(chart.RunCommand("保存整个图像"));
  // The whole-chart image adds _ALL to the same sanitised name, and its size matches the widget's.
  const std::string all = Path("______伦敦金_XAUUSD_ALL.BMP");
  EXPECT_EQ(Shown(), std::vector<std::string>{"保存到:" + all});
  EXPECT_EQ(QImage(QString::fromStdString(all)).size(), chart.size());

  ASSERT_TRUE(chart.RunCommand("保存到粘贴板"));
  // The clipboard receives an image the size of the whole chart.
  EXPECT_EQ(QApplication::clipboard()->image().size(), chart.size());
}

TEST_F(ChartMenu, IndicatorStripAddsWhatIsClicked) {
  // This is the bottom of the lowest pane before the strip is shown, used to measure the room the
  // strip takes.
  const int heightBefore = chart.PaneLayouts().back().Area.bottom();
  chart.SetShowTab(true);
  // The widget is shown and exposed before any click, then rendered so that the layout includes
  // the strip.
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  chart.Render();
  // The panes make room for the strip.
  EXPECT_EQ(chart.PaneLayouts().back().Area.bottom(), heightBefore - TGP::kTabStripHeight);
  // The strip lists the defined common indicators; find KDJ's tab by scanning.
  const int y = chart.height() - TGP::kTabStripHeight / 2;
  // The scan steps 4 pixels at a time from x = 2 until a third pane appears, so the first tab hit
  // adds its indicator and ends it.
  for (int x = 2; x < chart.width() && chart.PaneList().size() < 3; x += 4) {
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(x, y));
    // Clicks in the strip leave the chart in the tab style, whether or not they land on a tab.
    EXPECT_EQ(chart.WeiStyle(), TWeiStyle::wsTab);
  }
  EXPECT_EQ(chart.PaneList(), (std::vector<std::string>{"MA", "MACD", "KDJ"}));  // the first tab
}

}  // namespace
