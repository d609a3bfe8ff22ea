// The chart windows from the main window against a real dealer: the chart
// settings of the active chart, the indicator configuration saved and
// applied to the open chart, and the chart's menu reaching the windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "chart/UGP.h"
#include "chart/UQvChartXMng.h"
#include "chart/UStockChart.h"
#include "chart/dialogs/UChartOptions.h"
#include "chart/dialogs/UIndicatorsCfg.h"
#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "app/UExplorer.h"
#include "support/ChartWindowTest.h"

namespace {

// Runs `step` on the modal dialog the next action opens.
template <typename TDialog>
void OnNextModal(std::function<void(TDialog&)> step) {
  QTimer::singleShot(0, [step] {
    auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    step(*dialog);
  });
}

class ChartWindowsArea : public TChartWindowTest {
 protected:
  void SetUp() override {
    TChartWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(tabs->ActiveChart(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return tabs->ActiveChart()->Count() > 100; }));
  }
  TGP& chart() { return tabs->ActiveChart()->Chart(); }
};

TEST_F(ChartWindowsArea, ChartSettingsActOnTheActiveChart) {
  QAction* option = form->Action("actChart_Option");
  ASSERT_TRUE(option->isVisible());
  EXPECT_FALSE(chart().ShowBoard());
  OnNextModal<TfrmChartOptions>([](TfrmChartOptions& dialog) {
    dialog.findChild<QCheckBox*>("chkBoard")->click();
    dialog.findChild<QRadioButton*>("rbOhlc")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  option->trigger();
  EXPECT_TRUE(chart().ShowBoard());
  EXPECT_EQ(chart().KStyle(), TKStyle::ksAmericia);
  EXPECT_TRUE(form->Action("actChart_StockBar2")->isChecked());

  // The chart's own menu reaches the same windows.
  const TChartServices& services = chart().Services;
  EXPECT_TRUE(services.EditFormula && services.UsageNotes && services.PaneIndicators &&
              services.ChartOptions);
  OnNextModal<TfrmChartOptions>([](TfrmChartOptions& dialog) {
    dialog.findChild<QCheckBox*>("chkBoard")->click();
    dialog.reject();
  });
  services.ChartOptions(chart());
  EXPECT_TRUE(chart().ShowBoard());
}

TEST_F(ChartWindowsArea, ConfiguredIndicatorsAreSavedAndApplied) {
  QAction* indicators = form->Action("actChart_Indicators");
  ASSERT_TRUE(indicators->isVisible());
  ASSERT_EQ(chart().PaneList().front(), "MA");
  OnNextModal<TfrmIndicatorsCfg>([](TfrmIndicatorsCfg& dialog) {
    // The shipped definitions, outside edit mode.
    EXPECT_GE(dialog.Working().Count(), 12);
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnAdd"), nullptr);
    dialog.SelectRow(dialog.Working().IndexOf("MA"));
    auto* params = dialog.findChild<QTableView*>("grdParams");
    EXPECT_TRUE(params->model()->setData(params->model()->index(0, 1), "7"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  indicators->trigger();
  TIndicators saved;
  ASSERT_TRUE(saved.Load(home.Path() + "/Chart.ind"));
  EXPECT_EQ(saved.Find("MA")->Parameters.Items(0)->Value, "7");
  // MA is drawn over the price pane: its engine compiled the new value.
  EXPECT_NE(chart().EngineOfPane(0).SourceText().find(",7);"), std::string::npos)
      << chart().EngineOfPane(0).SourceText();

  // The configuration's Debug switch opens it in edit mode.
  dm->DebugFlag = true;
  OnNextModal<TfrmIndicatorsCfg>([](TfrmIndicatorsCfg& dialog) {
    EXPECT_NE(dialog.findChild<QPushButton*>("btnAdd"), nullptr);
    dialog.reject();
  });
  indicators->trigger();
}

}  // namespace
