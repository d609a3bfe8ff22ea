#pragma once
// A main-window test around the chart tabs: the window at 1440 x 900 on a
// logged-in core, shown, started up (which opens the first chart), and its
// chart tabs found.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "chart/UQvChartXMng.h"
#include "app/UExplorer.h"
#include "support/LoggedInWindowTest.h"

class TChartWindowTest : public TLoggedInWindowTest {
 protected:
  void SetUp() override {
    Login();
    if (HasFatalFailure()) return;
    form = std::make_unique<TfrmExplorer>(*dm);
    form->resize(1440, 900);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->StartUp();
    tabs = form->findChild<TQvChartXMng*>("ChartXMng");
    ASSERT_NE(tabs, nullptr);
  }
  void TearDown() override {
    form.reset();
    TLoggedInWindowTest::TearDown();
  }
  std::unique_ptr<TfrmExplorer> form;
  TQvChartXMng* tabs = nullptr;
};
