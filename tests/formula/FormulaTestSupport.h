#pragma once
// An engine that collects the messages it shows, with helpers to feed
// series and read results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/UGS.h"

struct TTestEngine {
  TGS Gs;
  std::vector<std::string> Shown;

  TTestEngine() {
    Gs.OnShowMessage = [this](const std::string& m) { Shown.push_back(m); };
  }
  void Feed(const std::string& name, const std::vector<double>& values) {
    ASSERT_TRUE(Gs.AddSeriesValues(name, values.data(), static_cast<int>(values.size())));
  }
  std::vector<double> Series(const std::string& name) {
    const Tbian* s = Gs.FindSeries(name);
    return s ? s->Values : std::vector<double>{};
  }
  // Compiles (and so runs) the text; the values of `name` afterwards.
  std::vector<double> Eval(const std::string& text, const std::string& name = "x") {
    EXPECT_TRUE(Gs.CompileText(text)) << Gs.LastError();
    return Series(name);
  }
};

inline void ExpectSeries(const std::vector<double>& actual, const std::vector<double>& expected,
                         double tolerance = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "bar " << i;
}
