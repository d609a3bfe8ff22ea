// The indicator windows offscreen: the formula check, the configuration
// dialog working on a copy, edit mode, and the chart tabs saving and
// re-applying confirmed definitions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "ChartSupport.h"
#include "Public/USYSResources.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UChartObjs.h"
#include "chart/dialogs/UChartOptions.h"
#include "chart/dialogs/UEditFunc1.h"
#include "chart/dialogs/UIndContent.h"
#include "chart/dialogs/UIndicatorWindows.h"
#include "chart/dialogs/UNotes.h"
#include "chart/dialogs/UIndicatorsCfg.h"
#include "formula/UFormulaEditing.h"
#include "formula/UFormulaHelp.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "support/TestSupport.h"
#include "Public/UTextCodec.h"
#include "ui/UUserDialogs.h"

namespace {

// KDJ definition with CRLF line ends: header lines, one INPUT parameter N, and a trailing line
// starting with '*' that later tests read back as its usage notes. The tests treat the INPUT
// arguments as minimum 1, maximum 100, then 9 and 9; the fourth argument is the one a confirmed
// edit rewrites, so INPUT(1,100,9,9) becomes INPUT(1,100,9,21).
constexpr const char* kKdj =
    "TECHNAME:=KDJ;\r\nTECHTITLE:=随机指标;\r\nTECHGROUP:=超买超卖;\r\nTECHWIN:=1;\r\n"
    "N:=INPUT(1,100,9,9);\r\nRSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\r\n"
    "K:SMA(RSV,3,1);\r\n*K 上穿 D 买入\r\n";
// MA is added first, so it is row 0 of the configuration list and gives the dialog its first
// title, "MA - 均线".
constexpr const char* kMa =
    "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nTECHWIN:=0;\r\nM1:=INPUT(1,250,5,5);\r\n"
    "MA1:MA(CLOSE,M1);\r\n";

// Clearing first means every caller starts from exactly two definitions, MA at index 0 and KDJ at
// index 1, which the tests address by row and by pane index.
void SmallDefinitions(TIndicators& d) {
  d.Clear();
  d.AddIndicator("MA", kMa);
  d.AddIndicator("KDJ", kKdj);
}

// Runs `step` on the modal dialog the next call opens.
template <typename TDialog>
void OnNextModal(std::function<void(TDialog&)> step) {
  // A zero-delay timer fires only once an event loop runs. Here that loop is the exec of the modal
  // dialog the next call opens, so the step finds it as the active modal widget. The helper must
  // therefore be called before the call that opens the dialog.
  QTimer::singleShot(0, [step] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* typed = dynamic_cast<TDialog*>(dialog);
    // A failed ASSERT here returns from the lambda alone, so the step is skipped and the test
    // records the failure.
    ASSERT_NE(typed, nullptr);
    step(*typed);
  });
}

// Looks the button up by object name and gives null when the form has no child of that name.
QPushButton* Button(QWidget& form, const char* name) {
  return form.findChild<QPushButton*>(name);
}

// Each case gives a formula text, the expected Compile() result, the verdict ResultText must start
// with, and an optional fragment of the engine's message that must appear after it.
TEST(IndicatorWindows, TheCompileCheckNamesTheVerdictAndTheEnginesMessage) {
  struct TCase {
    const char* Text;
    bool Ok;
    const char* Verdict;
    const char* Message;  // part of the engine's message, or empty
  } cases[] = {
      {"MA5:MA(CLOSE,5);\r\nMA10:MA(C,10);", true, "编译通过", ""},
      {"X:=LLV(CLOSE,3);\r\nY:(X+CLOSE)/2;", true, "编译通过", ""},
      {"A:=1;\r\nB:MA(CLOSE,(5);", false, "代码错误", "第 2 行:括号不配匹"},
      {"A:=FOO(CLOSE);", false, "代码错误", "第1行 函数:FOO 尚不支持!"},
      {"", false, "代码错误", "程序长度不能为空!"},
      // Compiles, but the run stops at a name that means nothing.
      {"A:CLOSE+NOSUCH;", true, "编译通过", "第1行发现错误"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A fresh dialog for each case, so no result text carries over from the previous case.
    TfrmIndContent dialog("KDJ", c.Text, nullptr);
    EXPECT_EQ(dialog.Compile(), c.Ok);
    const std::string result = dialog.ResultText().toStdString();
    // rfind with position 0 can only match at the start, so this checks that the result begins
    // with the verdict.
    EXPECT_EQ(result.rfind(c.Verdict, 0), 0u) << result;
    // With a message the fragment may sit anywhere after the verdict. Without one the result must
    // equal the verdict exactly, so nothing may be appended. The last case shows a text can
    // compile and still report a run error.
    if (*c.Message) EXPECT_NE(result.find(c.Message), std::string::npos) << result;
    if (!*c.Message) EXPECT_EQ(result, c.Verdict);
  }
}

// The dialog receives the definitions but edits its own working copy. Values changed in the grid
// show up in Working() while the caller's object keeps the old ones.
TEST(IndicatorWindows, TheConfigurationWorksOnACopy) {
  TIndicators definitions;
  SmallDefinitions(definitions);
  // The second argument false opens the dialog outside edit mode. The window title follows the
  // selected row as name, " - ", title.
  TfrmIndicatorsCfg dialog(definitions, false, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MA - 均线"));
  EXPECT_EQ(dialog.findChild<QPushButton*>("btnAdd"), nullptr);  // not in edit mode

  // Row 1 is KDJ, so selecting it switches the title and fills the parameter grid with its single
  // parameter N.
  dialog.SelectRow(1);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("KDJ - 随机指标"));
  auto* params = dialog.findChild<QTableView*>("grdParams");
  ASSERT_EQ(params->model()->rowCount(), 1);
  EXPECT_EQ(params->model()->index(0, 0).data().toString(), "N");
  // Column 1 of the parameter grid holds the value. setData returns false for every refused entry
  // and leaves the value unchanged.
  const QModelIndex value = params->model()->index(0, 1);
  // Only a number inside the parameter's range is taken.
  for (const char* refused : {"abc", "", "0", "101", "9x"})
    EXPECT_FALSE(params->model()->setData(value, refused)) << refused;
  // After the refusals the hint shows the parameter's name and range. An accepted value clears it
  // again.
  auto* hint = dialog.findChild<QLabel*>("lblParamHint");
  EXPECT_EQ(hint->text(), QStringLiteral("N: 1 … 100"));
  EXPECT_TRUE(params->model()->setData(value, "14"));
  EXPECT_EQ(hint->text(), "");
  EXPECT_EQ(dialog.Working().Find("KDJ")->Parameters.Items(0)->Value, "14");
  EXPECT_EQ(definitions.Find("KDJ")->Parameters.Items(0)->Value, "9");  // still the original
  // Titles are not editable outside edit mode.
  auto* list = dialog.findChild<QTableView*>("grdIndicators");
  // Column 1 of the indicator list is the title, and outside edit mode setData refuses it.
  EXPECT_FALSE(list->model()->setData(list->model()->index(1, 1), "x"));
}

TEST(IndicatorWindows, EditModeAddsEditsAndDeletesIndicators) {
  // The scripted dialogs answer text prompts from Texts and yes/no questions from Answers, in
  // order, and record each message shown in Shown.
  TScriptedDialogs scripted;
  TSYSResources resources;
  InstallMessageBoxes(resources);
  TIndicators definitions;
  SmallDefinitions(definitions);
  TfrmIndicatorsCfg dialog(definitions, true, nullptr);
  auto* list = dialog.findChild<QTableView*>("grdIndicators");

  // The two texts feed the two Add clicks. "TEST" is added. The lower-case "kdj" is refused as the
  // existing KDJ, and the message names it in upper case, so the name comparison ignores case.
  scripted.Texts = {"TEST", "kdj"};
  QTest::mouseClick(Button(dialog, "btnAdd"), Qt::LeftButton);
  // The new indicator is appended as row 2 with an empty title and group, and it becomes the
  // selected row.
  ASSERT_EQ(dialog.Working().Count(), 3);
  EXPECT_EQ(list->model()->rowCount(), 3);
  EXPECT_EQ(list->model()->index(2, 0).data().toString(), "TEST");
  EXPECT_EQ(list->model()->index(2, 1).data().toString(), "");
  EXPECT_EQ(list->model()->index(2, 2).data().toString(), "");
  EXPECT_EQ(dialog.SelectedRow(), 2);
  // A second indicator of a listed name is refused: the name is the key.
  QTest::mouseClick(Button(dialog, "btnAdd"), Qt::LeftButton);
  EXPECT_EQ(dialog.Working().Count(), 3);
  EXPECT_EQ(scripted.Shown.back(), "指标已存在: KDJ");

  // In edit mode columns 1 and 2, title and group, accept edits and write through to the working
  // copy.
  EXPECT_TRUE(list->model()->setData(list->model()->index(2, 1), "测试"));
  EXPECT_TRUE(list->model()->setData(list->model()->index(2, 2), "其他指标"));
  EXPECT_EQ(dialog.Working().Find("TEST")->STitle, "测试");
  EXPECT_EQ(dialog.Working().Find("TEST")->GroupName, "其他指标");

  // The full text parsed back on confirmation.
  dialog.SelectRow(2);
  // The content dialog opens on the full definition text, starting with its TECHNAME header. The
  // script appends a parameter line, a formula line and a '*' note, then confirms. On confirmation
  // the text is parsed back: INPUT(1,10,2,3) becomes one parameter whose value is "3", the formula
  // line goes into SProgram, and the note becomes Remark with a CRLF ending.
  OnNextModal<TfrmIndContent>([](TfrmIndContent& text) {
    EXPECT_NE(text.Text().find("TECHNAME:=TEST;"), std::string::npos);
    auto* memo = text.findChild<QPlainTextEdit*>("mmoContent");
    memo->appendPlainText(QStringLiteral("X:=INPUT(1,10,2,3);\nY:MA(CLOSE,X);\n*用法"));
    QTest::mouseClick(text.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  QTest::mouseClick(Button(dialog, "btnFormula"), Qt::LeftButton);
  const TIndicator& test = *dialog.Working().Find("TEST");
  ASSERT_EQ(test.Parameters.Count(), 1);
  EXPECT_EQ(test.Parameters.Items(0)->Value, "3");
  EXPECT_NE(test.SProgram.find("Y:MA(CLOSE,X);"), std::string::npos);
  EXPECT_EQ(test.Remark, "*用法\r\n");
  auto* params = dialog.findChild<QTableView*>("grdParams");
  // The parameter grid is rebuilt from the parsed parameters, so it now shows the new X.
  EXPECT_EQ(params->model()->rowCount(), 1);

  // Deleting asks first; No keeps it.
  scripted.Answers = {false, true};
  QTest::mouseClick(Button(dialog, "btnDelete"), Qt::LeftButton);
  EXPECT_EQ(dialog.Working().Count(), 3);
  EXPECT_EQ(scripted.Shown.back(), "是否确定要删除该指标？");
  QTest::mouseClick(Button(dialog, "btnDelete"), Qt::LeftButton);
  EXPECT_EQ(dialog.Working().Count(), 2);
  EXPECT_EQ(dialog.Working().Find("TEST"), nullptr);
  // Deleting from the working copy leaves the caller's definitions at two.
  EXPECT_EQ(definitions.Count(), 2);
}

// Saves the two definitions to Chart.ind in a temporary folder and builds a tab manager given that
// folder. It then opens one blank tab whose chart shows the MA and KDJ panes, compiled by
// ApplyIndicators.
class ChartTabsConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    SmallDefinitions(definitions);
    // A failed ASSERT in SetUp stops the fixture before a manager is built.
    ASSERT_TRUE(definitions.Save(dir.File("Chart.ind")));
    tabs = std::make_unique<TQvChartXMng>(THistoryEndpoint{"127.0.0.1", 1, {}}, nullptr,
                                          dir.Path());
    tabs->NewBlankTab();
    chart().SetPaneList({"MA", "KDJ"});
    chart().ApplyIndicators();
  }
  // The chart of the first tab. The tests use its pane 1, which runs KDJ.
  TGP& chart() { return tabs->Sheet(0)->Frame()->Chart(); }

  TempDir dir;
  TIndicators definitions;
  std::unique_ptr<TQvChartXMng> tabs;
};

// Cancel discards the edit made in the dialog's copy. ConfigureIndicators returns false, and the
// manager's definitions, the bytes of Chart.ind and pane 1's compiled source all keep the value 9.
TEST_F(ChartTabsConfiguration, CancelChangesNothing) {
  const std::string before = ReadAll(dir.File("Chart.ind"));
  OnNextModal<TfrmIndicatorsCfg>([](TfrmIndicatorsCfg& dialog) {
    dialog.SelectRow(1);
    auto* params = dialog.findChild<QTableView*>("grdParams");
    EXPECT_TRUE(params->model()->setData(params->model()->index(0, 1), "21"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(tabs->ConfigureIndicators(false, nullptr, nullptr));
  EXPECT_EQ(tabs->Definitions().Find("KDJ")->Parameters.Items(0)->Value, "9");
  EXPECT_EQ(ReadAll(dir.File("Chart.ind")), before);
  EXPECT_NE(chart().EngineOfPane(1).SourceText().find("INPUT(1,100,9,9)"), std::string::npos);
}

// A series added straight to the manager's KDJ before the dialog opens still reaches the saved
// file after confirmation. This shows confirmation keeps what the copy carried, not only what the
// dialog edits.
TEST_F(ChartTabsConfiguration, ConfirmSavesTheFileAndReappliesEveryChart) {
  // Series descriptions only pass through: the copy keeps them.
  TIndSerie* serie = tabs->Definitions().Find("KDJ")->Serieses.Add();
  serie->SName = "K";
  serie->STitle = "快线";
  OnNextModal<TfrmIndicatorsCfg>([](TfrmIndicatorsCfg& dialog) {
    dialog.SelectRow(1);
    auto* params = dialog.findChild<QTableView*>("grdParams");
    EXPECT_TRUE(params->model()->setData(params->model()->index(0, 1), "21"));
    // Return triggers the dialog's default button, which confirms like OK.
    QTest::keyClick(&dialog, Qt::Key_Return);  // Enter confirms
  });
  EXPECT_TRUE(tabs->ConfigureIndicators(false, nullptr, nullptr));
  EXPECT_EQ(tabs->Definitions().Find("KDJ")->Parameters.Items(0)->Value, "21");
  TIndicators saved;
  // Reloading the file separately checks what was written to disk, not the manager's memory.
  ASSERT_TRUE(saved.Load(dir.File("Chart.ind")));
  ASSERT_NE(saved.Find("KDJ"), nullptr);
  EXPECT_EQ(saved.Find("KDJ")->Parameters.Items(0)->Value, "21");
  EXPECT_EQ(saved.Count(), 2);
  ASSERT_EQ(saved.Find("KDJ")->Serieses.Count(), 1);
  EXPECT_EQ(saved.Find("KDJ")->Serieses.Items(0)->STitle, "快线");
  // Confirmation re-applies the chart, so pane 1's source now ends its INPUT with the new value 21
  // while the third argument stays 9.
  EXPECT_NE(chart().EngineOfPane(1).SourceText().find("INPUT(1,100,9,21)"), std::string::npos);
}

}  // namespace

namespace {

// HeaderValue ignores case in the header name and trims the spaces around ":=", so "techtitle :=
// 平滑异同" yields "平滑异同". A missing header yields "".
TEST(FormulaEditing, HeaderLinesCommentsAndEmptyLines) {
  const std::string text = "TECHNAME:=MACD;\r\ntechtitle := 平滑异同;\r\n\r\nDIF:EMA(C,12);\r\n";
  EXPECT_EQ(HeaderValue(text, "TECHNAME"), "MACD");
  EXPECT_EQ(HeaderValue(text, "TECHTITLE"), "平滑异同");
  EXPECT_EQ(HeaderValue(text, "DRAWK"), "");
  // Replacing a present header changes only its value and leaves every other line exactly as it
  // was, the lower-case line and the empty line included.
  EXPECT_EQ(WithHeaderValue(text, "TECHNAME", "KDJ"),
            "TECHNAME:=KDJ;\r\ntechtitle := 平滑异同;\r\n\r\nDIF:EMA(C,12);\r\n");
  // An absent header is put in front as its own line, and the last line gains a CRLF ending.
  EXPECT_EQ(WithHeaderValue("A:C;", "DRAWK", "TRUE"), "DRAWK:=TRUE;\r\nA:C;\r\n");
  EXPECT_EQ(WithoutEmptyLines(text), "TECHNAME:=MACD;\r\ntechtitle := 平滑异同;\r\nDIF:EMA(C,12);\r\n");
  // Text inside single quotes keeps its case.
  EXPECT_EQ(UpperCaseOutsideQuotes("a:=drawtext(c>o,l,'Up a');"), "A:=DRAWTEXT(C>O,L,'Up a');");

  // Comment lines start with '*' after any leading spaces and are returned without the star. A
  // bare '*' carries no text and is skipped.
  const std::string source = "A:C;\r\n*old use\r\n*\r\nB:O;\r\n  *second\r\n";
  EXPECT_EQ(CommentLines(source), (std::vector<std::string>{"old use", "second"}));
  // Replacing removes the old comment lines that carry text and keeps the bare '*'. The new notes
  // are appended at the end, each with a '*' in front, and the empty note is dropped.
  EXPECT_EQ(ReplaceCommentLines(source, {"买入", "", "卖出"}), "A:C;\r\n*\r\nB:O;\r\n*买入\r\n*卖出\r\n");
}

// Every name in the engine's function table, and each of the listed keywords, must have a
// non-empty help entry.
TEST(FormulaEditing, EveryNameOfTheLanguageHasHelp) {
  TGS engine;
  std::vector<std::string> names;
  engine.FunctionNames(names);
  for (const std::string& name : names) EXPECT_FALSE(FormulaHelpEntry(name).empty()) << name;
  for (const char* keyword : {"COLORRED", "LINETHICK", "COLORSTICK", "STICK", "DATE", "TIME"})
    EXPECT_FALSE(FormulaHelpEntry(keyword).empty()) << keyword;
  // An entry runs from its name to the next empty line.
  const std::string input = FormulaHelpEntry("input");
  EXPECT_EQ(input.rfind("INPUT ", 0), 0u);
  EXPECT_NE(input.find("UPPER:BOLL+2*STD(CLOSE,N);"), std::string::npos);
  // The TECHNAME entry follows INPUT's after an empty line and must not leak into it.
  EXPECT_EQ(input.find("\r\nTECHNAME 指标名称"), std::string::npos);
  EXPECT_EQ(FormulaHelpEntry("C"), "C 收盘价\r\n用法: C, 同 CLOSE。\r\n");
  EXPECT_EQ(FormulaHelpEntry("NOSUCH"), "");
}

}  // namespace

namespace {

const int64_t kStart = 1709200800;  // 2024-02-29 10:00

// A chart with bars, MA over the price pane and KDJ below it.
class ChartWindows : public ::testing::Test {
 protected:
  // The chart keeps a pointer to the definitions. The member order declares them before the chart,
  // so they are destroyed after it. The chart gets 300 bars and the MA and KDJ panes, and is
  // rendered once.
  void SetUp() override {
    SmallDefinitions(definitions);
    chart.resize(900, 600);
    chart.AssignDefinitions(&definitions);
    FeedBars(chart, HistoryWalk(300, kStart));
    chart.SetPaneList({"MA", "KDJ"});
    chart.ApplyIndicators();
    chart.Render();
  }
  TIndicators definitions;
  TGP chart;
};

TEST_F(ChartWindows, TheFormulaEditorMirrorsTheHeaderLines) {
  TGS& pane = chart.EngineOfPane(1);
  // The editor is built from the pane's source and function list, and shows the path in its title.
  TEditFunc1 editor(pane.SourceText(), pane.Funclist(), "/app/KDJ.WFC", nullptr);
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("公式编辑器 - /app/KDJ.WFC"));
  // The pane's source in upper case; the boxes read its header lines.
  EXPECT_NE(editor.Text().find("RSV:=(CLOSE-LLV(LOW,N))"), std::string::npos);
  auto* name = editor.findChild<QLineEdit*>("edtName");
  auto* title = editor.findChild<QLineEdit*>("edtTitle");
  auto* drawK = editor.findChild<QCheckBox*>("chkDrawK");
  EXPECT_EQ(name->text(), "KDJ");
  EXPECT_EQ(title->text(), QStringLiteral("随机指标"));
  EXPECT_FALSE(drawK->isChecked());

  // SetText re-reads the header boxes. The title box empties because the new text has no
  // TECHTITLE.
  editor.SetText("TECHNAME:=MACD;\r\nDIF:EMA(C,12)-EMA(C,26);\r\n");
  EXPECT_EQ(name->text(), "MACD");
  EXPECT_EQ(title->text(), "");
  // The typed title comes out upper-cased. Each new header line goes in front of the text, so
  // DRAWK, added last, ends up above TECHTITLE.
  QTest::keyClicks(title, "macd line");
  drawK->click();
  EXPECT_EQ(editor.Text(),
            "DRAWK:=TRUE;\r\nTECHTITLE:=MACD LINE;\r\nTECHNAME:=MACD;\r\nDIF:EMA(C,12)-EMA(C,26);\r\n");
  EXPECT_TRUE(drawK->isChecked());

  // Every name of the function table is listed; choosing one shows its help.
  auto* list = editor.findChild<QListWidget*>("lstFunctions");
  std::vector<std::string> names;
  pane.FunctionNames(names);
  for (const std::string& n : names)
    EXPECT_EQ(list->findItems(QString::fromStdString(n).toUpper(), Qt::MatchExactly).size(), 1)
        << n;
  list->setCurrentItem(list->findItems("HHV", Qt::MatchExactly).value(0));
  EXPECT_TRUE(editor.HelpText().startsWith(QStringLiteral("HHV 最高值")));

  // A successful check replaces the help text with the pass message. A failed one shows "代码错误", a
  // newline, then the engine's message.
  EXPECT_TRUE(editor.Compile());
  EXPECT_EQ(editor.HelpText(), QStringLiteral("测试通过"));
  editor.SetText("DIF:EMA(C,12;");
  EXPECT_FALSE(editor.Compile());
  EXPECT_TRUE(editor.HelpText().startsWith(QStringLiteral("代码错误\n第 1 行:括号不配匹")));

  editor.SetText("a:=drawtext(c>o,l,'Up');");
  QTest::mouseClick(editor.findChild<QPushButton*>("btnUpper"), Qt::LeftButton);
  EXPECT_EQ(editor.Text(), "A:=DRAWTEXT(C>O,L,'Up');");
  auto* source = editor.findChild<QPlainTextEdit*>("mmoSource");
  source->setPlainText("A:=1;\nB:=22;");
  QTextCursor cursor = source->textCursor();
  cursor.setPosition(9);
  source->setTextCursor(cursor);
  EXPECT_EQ(editor.CaretText(), QStringLiteral("行:2  列:4"));
}

// OK on a faulty text keeps the editor open and shows the message. OK on the fixed text closes it,
// and EditPaneFormula returns true.
TEST_F(ChartWindows, ConfirmingTheEditorCompilesIntoThePane) {
  // A faulty text keeps the editor open with the engine's message.
  OnNextModal<TEditFunc1>([](TEditFunc1& editor) {
    editor.SetText("TECHNAME:=MINE;\r\n\r\nX:MA(CLOSE,3;\r\n");
    QTest::mouseClick(editor.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.HelpText().contains(QStringLiteral("括号不配匹")));
    editor.SetText("TECHNAME:=MINE;\r\n\r\nX:MA(CLOSE,3);\r\n");
    QTest::mouseClick(editor.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditPaneFormula(chart, 1, nullptr, nullptr));
  TGS& pane = chart.EngineOfPane(1);
  // The compiled source has the empty line removed.
  EXPECT_EQ(pane.SourceText(), "TECHNAME:=MINE;\r\nX:MA(CLOSE,3);\r\n");
  chart.Render();
  // The series is found under lower-case "x", and after rendering it holds one value for each of
  // the 300 bars.
  const Tbian* x = pane.FindSeries("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->Count(), 300);

  // Cancel leaves the pane as it was.
  OnNextModal<TEditFunc1>([](TEditFunc1& editor) {
    editor.SetText("Y:C;");
    // Escape rejects the dialog. The call returns false and the pane keeps its source.
    QTest::keyClick(&editor, Qt::Key_Escape);
  });
  EXPECT_FALSE(EditPaneFormula(chart, 1, nullptr, nullptr));
  EXPECT_EQ(pane.SourceText(), "TECHNAME:=MINE;\r\nX:MA(CLOSE,3);\r\n");
}

TEST_F(ChartWindows, TheObjectListRemovesUncheckedIndicators) {
  // One row for each listed indicator. Column 1 holds the title, column 2 the kind, and column 0 a
  // check box that starts checked.
  TfrmChartObjs list(chart.PaneList(), &definitions, nullptr);
  TChartObjsModel& model = list.Model();
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("随机指标"));
  EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("指标"));
  EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

  // Confirming with every row checked changes nothing.
  OnNextModal<TfrmChartObjs>([](TfrmChartObjs& dialog) { dialog.accept(); });
  // Accepting with every row still checked returns false and leaves both indicator windows.
  EXPECT_FALSE(EditPaneIndicators(chart, nullptr, nullptr));
  EXPECT_EQ(chart.TechWindows(), 2);

  OnNextModal<TfrmChartObjs>([](TfrmChartObjs& dialog) {
    auto* grid = dialog.findChild<QTableView*>("grdObjects");
    grid->setCurrentIndex(dialog.Model().index(1, 0));
    // Space toggles the check of the current row, which here is KDJ.
    QTest::keyClick(grid, Qt::Key_Space);  // the keyboard unchecks the row
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  EXPECT_TRUE(EditPaneIndicators(chart, nullptr, nullptr));
  EXPECT_EQ(chart.PaneList(), (std::vector<std::string>{"MA"}));
  EXPECT_EQ(chart.TechWindows(), 1);
  // With KDJ removed the pane list holds only MA, and pane 1's program is empty.
  EXPECT_TRUE(chart.EngineOfPane(1).Program().empty());
}

TEST_F(ChartWindows, OptionsApplyAtOnceAndCancelPutsThemBack) {
  // The dialog's defaults are the chart's.
  EXPECT_EQ(TChartOptions::Of(TGP()), TChartOptions());

  TScriptedDialogs scripted;
  // Each control applies to the chart at once, before any accept or reject.
  TfrmChartOptions dialog(chart, nullptr);
  dialog.findChild<QCheckBox*>("chkBoard")->click();
  dialog.findChild<QCheckBox*>("chkLeft")->click();
  dialog.findChild<QCheckBox*>("chkBar3d")->click();
  dialog.findChild<QRadioButton*>("rbOhlc")->click();
  dialog.findChild<QComboBox*>("cmbFill")->setCurrentIndex(static_cast<int>(TFillStyle::wCenter));
  // The two colours feed the first two colour pickers in order. The third picker finds none left,
  // counts as cancelled, and leaves the background at the first colour.
  scripted.Colors = {QColor(0x10, 0x20, 0x30), QColor(0x40, 0x50, 0x60)};
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnBackground"), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnFillColor"), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnBackground"), Qt::LeftButton);  // cancelled
  EXPECT_TRUE(chart.ShowBoard());
  EXPECT_TRUE(chart.ShowLeft());
  EXPECT_TRUE(chart.ShowBar3d());
  // The OHLC radio button maps to ksAmericia.
  EXPECT_EQ(chart.KStyle(), TKStyle::ksAmericia);
  EXPECT_EQ(chart.FillStyle(), TFillStyle::wCenter);
  EXPECT_EQ(chart.Background(), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(chart.FillColor(), QColor(0x40, 0x50, 0x60));

  // reject puts back the options the chart had when the dialog was built.
  dialog.reject();
  EXPECT_EQ(TChartOptions::Of(chart), TChartOptions());

  TfrmChartOptions kept(chart, nullptr);
  kept.findChild<QCheckBox*>("chkHigh")->click();
  // accept keeps the change made through the control.
  kept.accept();
  EXPECT_TRUE(chart.High());
}

}  // namespace

namespace {

TEST_F(ChartWindows, UsageNotesAreSavedIntoTheFormulaFileAndCompiled) {
  TempDir dir;
  const std::string path = dir.File("KDJ.WFC");
  // The notes path is the formula file named after the pane's TECHNAME in the given folder.
  EXPECT_EQ(PaneNotesPath(chart, 1, dir.Path()), path);
  // The title is the path followed by "指标用法". The notes start as the definition's '*' line without
  // its star. Clear leaves a single empty note.
  OnNextModal<TNotes>([&path](TNotes& notes) {
    EXPECT_EQ(notes.windowTitle(), QString::fromStdString(path + "指标用法"));
    // The pane compiled the definition's program text; the notes are the definition's.
    EXPECT_EQ(notes.Notes(), (std::vector<std::string>{"K 上穿 D 买入"}));
    QTest::mouseClick(notes.findChild<QPushButton*>("btnClear"), Qt::LeftButton);
    EXPECT_EQ(notes.Notes(), (std::vector<std::string>{""}));
    // The empty line between the two notes is dropped when saving. Save reports the file it wrote
    // to.
    notes.findChild<QPlainTextEdit*>("mmoNotes")->setPlainText(QStringLiteral("金叉买入\n\n死叉卖出"));
    QTest::mouseClick(notes.findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(notes.StatusText(), QString::fromStdString("保存到:" + path));
    QTest::mouseClick(notes.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  ShowPaneNotes(chart, 1, dir.Path(), nullptr, nullptr);

  // The file is read back as GBK and converted, and it holds the program followed by the two notes
  // as '*' lines.
  const std::string saved = GbkToUtf8(ReadAll(path));
  EXPECT_NE(saved.find("RSV:=(CLOSE-LLV(LOW,N))"), std::string::npos);
  EXPECT_NE(saved.find("\r\n*金叉买入\r\n*死叉卖出\r\n"), std::string::npos);
  TGS& pane = chart.EngineOfPane(1);
  EXPECT_EQ(pane.FormulaFile(), path);
  // Saving also recompiles the pane from that file, so its source carries the new notes and K
  // still has a value for each of the 300 bars.
  EXPECT_EQ(CommentLines(pane.SourceText()), (std::vector<std::string>{"金叉买入", "死叉卖出"}));
  chart.Render();
  ASSERT_NE(pane.FindSeries("k"), nullptr);
  EXPECT_EQ(pane.FindSeries("k")->Count(), 300);

  // Opened again, the notes come from the saved file, whose name is kept.
  EXPECT_EQ(PaneNotesPath(chart, 1, dir.Path()), path);
  // Opened again, the notes come from the saved file, so both new lines come back.
  OnNextModal<TNotes>([](TNotes& notes) {
    EXPECT_EQ(notes.Notes(), (std::vector<std::string>{"金叉买入", "死叉卖出"}));
    notes.reject();
  });
  ShowPaneNotes(chart, 1, dir.Path(), nullptr, nullptr);
}

TEST_F(ChartWindows, TheNotesFileStaysInTheApplicationFolder) {
  TempDir dir;
  // Each name holds path parts such as "..", slashes, backslashes or a drive prefix. The notes
  // path must still begin with the folder followed by "/", and the rest may hold no "/" and no
  // "..".
  for (const char* name : {"../../EVIL", "A/B", "..", "C:\\X"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(chart.EngineOfPane(1).CompileText(std::string("TECHNAME:=") + name + ";\r\nA:C;"));
    const std::string path = PaneNotesPath(chart, 1, dir.Path());
    ASSERT_EQ(path.rfind(dir.Path() + "/", 0), 0u) << path;
    const std::string file = path.substr(dir.Path().size() + 1);
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
  }
}

}  // namespace
