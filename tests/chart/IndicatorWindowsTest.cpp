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

#include "Public/USYSResources.h"
#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UIndContent.h"
#include "chart/dialogs/UIndicatorsCfg.h"
#include "chart/formula/UGS.h"
#include "chart/formula/UIndicators.h"
#include "support/TestSupport.h"
#include "ui/UUserDialogs.h"

namespace {

constexpr const char* kKdj =
    "TECHNAME:=KDJ;\r\nTECHTITLE:=随机指标;\r\nTECHGROUP:=超买超卖;\r\nTECHWIN:=1;\r\n"
    "N:=INPUT(1,100,9,9);\r\nRSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;\r\n"
    "K:SMA(RSV,3,1);\r\n*K 上穿 D 买入\r\n";
constexpr const char* kMa =
    "TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\nTECHWIN:=0;\r\nM1:=INPUT(1,250,5,5);\r\n"
    "MA1:MA(CLOSE,M1);\r\n";

void SmallDefinitions(TIndicators& d) {
  d.Clear();
  d.AddIndicator("MA", kMa);
  d.AddIndicator("KDJ", kKdj);
}

// Runs `step` on the modal dialog the next call opens.
template <typename TDialog>
void OnNextModal(std::function<void(TDialog&)> step) {
  QTimer::singleShot(0, [step] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* typed = dynamic_cast<TDialog*>(dialog);
    ASSERT_NE(typed, nullptr);
    step(*typed);
  });
}

QPushButton* Button(QWidget& form, const char* name) {
  return form.findChild<QPushButton*>(name);
}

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
    TfrmIndContent dialog("KDJ", c.Text, nullptr);
    EXPECT_EQ(dialog.Compile(), c.Ok);
    const std::string result = dialog.ResultText().toStdString();
    EXPECT_EQ(result.rfind(c.Verdict, 0), 0u) << result;
    if (*c.Message) EXPECT_NE(result.find(c.Message), std::string::npos) << result;
    if (!*c.Message) EXPECT_EQ(result, c.Verdict);
  }
}

TEST(IndicatorWindows, TheConfigurationWorksOnACopy) {
  TIndicators definitions;
  SmallDefinitions(definitions);
  TfrmIndicatorsCfg dialog(definitions, false, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MA - 均线"));
  EXPECT_EQ(dialog.findChild<QPushButton*>("btnAdd"), nullptr);  // not in edit mode

  dialog.SelectRow(1);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("KDJ - 随机指标"));
  auto* params = dialog.findChild<QTableView*>("grdParams");
  ASSERT_EQ(params->model()->rowCount(), 1);
  EXPECT_EQ(params->model()->index(0, 0).data().toString(), "N");
  const QModelIndex value = params->model()->index(0, 1);
  // Only a number inside the parameter's range is taken.
  for (const char* refused : {"abc", "", "0", "101", "9x"})
    EXPECT_FALSE(params->model()->setData(value, refused)) << refused;
  EXPECT_TRUE(params->model()->setData(value, "14"));
  EXPECT_EQ(dialog.Working().Find("KDJ")->Parameters.Items(0)->Value, "14");
  EXPECT_EQ(definitions.Find("KDJ")->Parameters.Items(0)->Value, "9");  // still the original
  // Titles are not editable outside edit mode.
  auto* list = dialog.findChild<QTableView*>("grdIndicators");
  EXPECT_FALSE(list->model()->setData(list->model()->index(1, 1), "x"));
}

TEST(IndicatorWindows, EditModeAddsEditsAndDeletesIndicators) {
  TScriptedDialogs scripted;
  TSYSResources resources;
  InstallMessageBoxes(resources);
  TIndicators definitions;
  SmallDefinitions(definitions);
  TfrmIndicatorsCfg dialog(definitions, true, nullptr);
  auto* list = dialog.findChild<QTableView*>("grdIndicators");

  scripted.Texts = {"TEST", "kdj"};
  QTest::mouseClick(Button(dialog, "btnAdd"), Qt::LeftButton);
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

  EXPECT_TRUE(list->model()->setData(list->model()->index(2, 1), "测试"));
  EXPECT_TRUE(list->model()->setData(list->model()->index(2, 2), "其他指标"));
  EXPECT_EQ(dialog.Working().Find("TEST")->STitle, "测试");
  EXPECT_EQ(dialog.Working().Find("TEST")->GroupName, "其他指标");

  // The full text parsed back on confirmation.
  dialog.SelectRow(2);
  OnNextModal<TfrmIndContent>([](TfrmIndContent& text) {
    EXPECT_NE(text.Text().find("TECHNAME:=TEST;"), std::string::npos);
    auto* memo = text.findChild<QPlainTextEdit*>("mmoContent");
    memo->appendPlainText(QStringLiteral("X:=INPUT(1,10,2,3);\nY:MA(CLOSE,X);\n*用法"));
    QTest::mouseClick(text.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  dialog.EditSelectedText();
  const TIndicator& test = *dialog.Working().Find("TEST");
  ASSERT_EQ(test.Parameters.Count(), 1);
  EXPECT_EQ(test.Parameters.Items(0)->Value, "3");
  EXPECT_NE(test.SProgram.find("Y:MA(CLOSE,X);"), std::string::npos);
  EXPECT_EQ(test.Remark, "*用法\r\n");
  auto* params = dialog.findChild<QTableView*>("grdParams");
  EXPECT_EQ(params->model()->rowCount(), 1);

  // Deleting asks first; No keeps it.
  scripted.Answers = {false, true};
  QTest::mouseClick(Button(dialog, "btnDelete"), Qt::LeftButton);
  EXPECT_EQ(dialog.Working().Count(), 3);
  EXPECT_EQ(scripted.Shown.back(), "是否确定要删除该指标？");
  QTest::mouseClick(Button(dialog, "btnDelete"), Qt::LeftButton);
  EXPECT_EQ(dialog.Working().Count(), 2);
  EXPECT_EQ(dialog.Working().Find("TEST"), nullptr);
  EXPECT_EQ(definitions.Count(), 2);
}

class ChartTabsConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    SmallDefinitions(definitions);
    ASSERT_TRUE(definitions.Save(dir.File("Chart.ind")));
    tabs = std::make_unique<TQvChartXMng>(THistoryEndpoint{"127.0.0.1", 1, {}}, nullptr,
                                          dir.Path());
    tabs->NewBlankTab();
    chart().SetPaneList({"MA", "KDJ"});
    chart().ApplyIndicators();
  }
  TGP& chart() { return tabs->Sheet(0)->Frame()->Chart(); }

  TempDir dir;
  TIndicators definitions;
  std::unique_ptr<TQvChartXMng> tabs;
};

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

TEST_F(ChartTabsConfiguration, ConfirmSavesTheFileAndReappliesEveryChart) {
  OnNextModal<TfrmIndicatorsCfg>([](TfrmIndicatorsCfg& dialog) {
    dialog.SelectRow(1);
    auto* params = dialog.findChild<QTableView*>("grdParams");
    EXPECT_TRUE(params->model()->setData(params->model()->index(0, 1), "21"));
    QTest::keyClick(&dialog, Qt::Key_Return);  // Enter confirms
  });
  EXPECT_TRUE(tabs->ConfigureIndicators(false, nullptr, nullptr));
  EXPECT_EQ(tabs->Definitions().Find("KDJ")->Parameters.Items(0)->Value, "21");
  TIndicators saved;
  ASSERT_TRUE(saved.Load(dir.File("Chart.ind")));
  ASSERT_NE(saved.Find("KDJ"), nullptr);
  EXPECT_EQ(saved.Find("KDJ")->Parameters.Items(0)->Value, "21");
  EXPECT_EQ(saved.Count(), 2);
  EXPECT_NE(chart().EngineOfPane(1).SourceText().find("INPUT(1,100,9,21)"), std::string::npos);
}

}  // namespace
