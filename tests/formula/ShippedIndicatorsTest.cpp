// The shipped Chart.ind and chartind.dat: every indicator compiles and runs
// over real-looking bars, and its outputs match values computed here
// independently from the functions' definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "FormulaTestSupport.h"
#include "formula/UIndicators.h"
#include "support/SyntheticBars.h"
#include "support/TestSupport.h"

namespace {

using V = std::vector<double>;

// ---- Reference definitions ----------------------------------------------------

V Map2(const V& a, const V& b, double (*f)(double, double)) {
  V y(a.size());
  // Pairs elements by index, so b must be at least as long as a.
  for (size_t i = 0; i < a.size(); ++i) y[i] = f(a[i], b[i]);
  return y;
}
V Add(const V& a, const V& b) {
  return Map2(a, b, [](double x, double z) { return x + z; });
}
V Sub(const V& a, const V& b) {
  return Map2(a, b, [](double x, double z) { return x - z; });
}
V Div(const V& a, const V& b) {
  // A zero divisor gives 0 instead of infinity, so a zero range in an indicator's denominator
  // still leaves a finite value to compare.
  return Map2(a, b, [](double x, double z) { return z == 0 ? 0.0 : x / z; });
}
V Scale(const V& a, double k) {
  V y(a);
  for (auto& v : y) v *= k;
  return y;
}
V Ma(const V& x, int n) {
  V y(x.size());
  for (int i = 0; i < static_cast<int>(x.size()); ++i) {
    // Early bars average only the bars that exist: with n=5 at i=2, lo=0, so the result is the
    // mean of 3 values.
    int lo = std::max(0, i - n + 1);
    double s = 0;
    for (int j = lo; j <= i; ++j) s += x[j];
    y[i] = s / (i - lo + 1);
  }
  return y;
}
V Ema(const V& x, int n) {
  V y(x.size());
  y[0] = x[0];
  for (size_t i = 1; i < x.size(); ++i) {
    // The weight grows from 1 up to n, so the first bars are not pulled toward the seed. At i=1,
    // k=1 gives y=(2x+0)/2=x[1].
    double k = static_cast<double>(std::min<size_t>(i, n));
    y[i] = (2 * x[i] + (k - 1) * y[i - 1]) / (k + 1);
  }
  return y;
}
V Sma(const V& x, double n, double m) {
  V y(x.size());
  // Recurrence y=(m·x+(n−m)·y_prev)/n. With n=3, m=1 this is (x+2·y_prev)/3.
  y[0] = x[0] / n;
  for (size_t i = 1; i < x.size(); ++i) y[i] = (m * x[i] + (n - m) * y[i - 1]) / n;
  return y;
}
V Ref(const V& x, int n) {
  V y(x.size());
  // Bars before n repeat x[0]. Ref(c,1)[0] is c[0], so the change at bar 0 is zero.
  for (int i = 0; i < static_cast<int>(x.size()); ++i) y[i] = i < n ? x[0] : x[i - n];
  return y;
}
V Extreme(const V& x, int n, bool high) {
  V y(x.size());
  for (int i = 0; i < static_cast<int>(x.size()); ++i) {
    // The seeds ±1e6 lie outside any price the walk produces, so the first bar in the window
    // always replaces them.
    double m = high ? -1e6 : 1e6;
    for (int j = i > n ? i - n : 0; j <= i; ++j) m = high ? std::max(m, x[j]) : std::min(m, x[j]);
    y[i] = m;
  }
  return y;
}
V Sum(const V& x, int n) {
  V y(x.size());
  for (int i = 0; i < static_cast<int>(x.size()); ++i)
    for (int j = std::max(0, i - n + 1); j <= i; ++j) y[i] += x[j];
  return y;
}
// STD (sample) and AVEDEV over N-1 values, bars before N-1 repeating bar N-1.
V Window(const V& x, int n, bool std) {
  // For n=20, m=19: the first value is computed at bar 19 over bars 1..19, and STD divides the sum
  // of squares by 18.
  const int m = n - 1;
  V y(x.size());
  for (int i = m; i < static_cast<int>(x.size()); ++i) {
    double mean = 0, ss = 0, ad = 0;
    for (int j = i - m + 1; j <= i; ++j) mean += x[j] / m;
    for (int j = i - m + 1; j <= i; ++j) {
      ss += (x[j] - mean) * (x[j] - mean);
      ad += std::fabs(x[j] - mean);
    }
    // AVEDEV is left as a sum of absolute deviations; callers divide by the count themselves, as
    // CCI does with 0.015/14.
    y[i] = std ? std::sqrt(ss / (m - 1)) : ad;
  }
  // Bars 0..m−1 copy bar m's value.
  for (int i = 0; i < m; ++i) y[i] = y[m];
  return y;
}
V Each(const V& x, double (*f)(double)) {
  V y(x);
  for (auto& v : y) v = f(v);
  return y;
}

// ---- Fixture --------------------------------------------------------------------

// Real-looking bars drifting upwards, now and then a flat one.
TBarColumns MakeBars(int count) {
  TWalkOptions options;
  // A fixed seed makes the 80 bars identical on every run, so any failing bar index can be
  // reproduced.
  options.Seed = 12345;
  options.Step = 6;
  options.Drift = 0.12;
  options.Wick = 2;
  options.FlatEvery = 17;
  return ToColumns(WalkBars(count, options));
}

class ShippedIndicators : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails the test if the shipped definitions are missing, before any bars are built.
    ASSERT_TRUE(list_.Load(CORVANTA_DIST_DIR "/Chart.ind"));
    bars_ = MakeBars(80);
    // Every bar column is registered under its name in data_, which all panes read through their
    // pointer to it.
    for (int k = 0; k < kBarSeriesCount; ++k)
      ASSERT_TRUE(data_.AddSeriesValues(kBarSeriesNames[k], bars_.Columns[k].data(),
                                        static_cast<int>(bars_.Size())));
  }

  // Compiles the indicator's program text into a pane sharing the data.
  TGS& Pane(const std::string& name) {
    // Each pane gets its own TGS that reads data_. panes_ owns it through unique_ptr, so the
    // returned reference stays valid when the vector grows.
    auto pane = std::make_unique<TGS>(&data_);
    pane->OnShowMessage = [this](const std::string& m) { shown_.push_back(m); };
    const TIndicator* ind = list_.Find(name);
    EXPECT_NE(ind, nullptr) << name;
    if (ind) {
      EXPECT_TRUE(pane->CompileText(ind->ProgramText())) << name << ": " << pane->LastError();
      // A full run executes as many statements as the compiled program holds, and leaves no error.
      EXPECT_EQ(pane->Run(), static_cast<int>(pane->Program().size())) << name;
      EXPECT_EQ(pane->LastError(), "") << name;
    }
    panes_.push_back(std::move(pane));
    return *panes_.back();
  }

  void Expect(TGS& pane, const char* name, const V& expected) {
    const Tbian* s = pane.FindSeries(name);
    ASSERT_NE(s, nullptr) << name;
    ASSERT_EQ(s->Values.size(), expected.size()) << name;
    // The tolerance is relative above magnitude 1: an expected value of 5000 allows 5e-6.
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(s->Values[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])))
          << name << " bar " << i;
  }

  TIndicators list_;
  TBarColumns bars_;
  TGS data_;
  std::vector<std::unique_ptr<TGS>> panes_;
  std::vector<std::string> shown_;
};

TEST_F(ShippedIndicators, TheTwelveWithTheirGroupsPanesAndParameters) {
  const std::map<std::string, std::string> groups = {
      {"MA", "趋向类指标"},    {"MACD", "趋向类指标"},  {"DMI", "趋向类指标"},
      {"KDJ", "反趋向类指标"}, {"W&R", "反趋向类指标"}, {"BIAS", "反趋向类指标"},
      {"CCI", "反趋向类指标"}, {"RSI", "反趋向类指标"}, {"ROC", "反趋向类指标"},
      {"CR", "能量类指标"},    {"PSY", "能量类指标"},   {"BOLL", "压力支撑指标"}};
  ASSERT_EQ(list_.Count(), 12);
  for (const auto& [name, group] : groups) {
    const TIndicator* ind = list_.Find(name);
    ASSERT_NE(ind, nullptr) << name;
    EXPECT_EQ(ind->GroupName, group) << name;
    // Only MA and BOLL draw on the price pane; the other ten have their own panes.
    EXPECT_EQ(ind->MainWin, name == "MA" || name == "BOLL") << name;
    EXPECT_FALSE(ind->STitle.empty()) << name;
    EXPECT_GT(ind->Parameters.Count(), 0) << name;
    // Every remark starts with a star line, and every program sets at least one colour.
    EXPECT_EQ(ind->Remark.rfind("*", 0), 0u) << name;
    EXPECT_NE(ind->SProgram.find("COLOR"), std::string::npos) << name;
    // The definition survives its own formula text.
    TIndicator copy;
    // Reparsing the full text must give the same full text, so the editor can save and reload any
    // shipped definition.
    copy.Parse(ind->FullText());
    EXPECT_EQ(copy.FullText(), ind->FullText()) << name;
  }
  // The file is exactly what saving the definitions writes.
  EXPECT_EQ(list_.ToXml(), ReadAll(CORVANTA_DIST_DIR "/Chart.ind"));
  std::vector<std::string> names;
  ASSERT_TRUE(LoadPaneTemplate(CORVANTA_DIST_DIR "/chartind.dat", names));
  // The default pane template lists MA, MACD and KDJ in that order.
  EXPECT_EQ(names, (std::vector<std::string>{"MA", "MACD", "KDJ"}));
}

TEST_F(ShippedIndicators, PricePaneProgramCombinesMaAndBoll) {
  TGS pane(&data_);
  pane.OnShowMessage = [this](const std::string& m) { shown_.push_back(m); };
  ASSERT_TRUE(
      pane.CompileText(list_.Find("MA")->ProgramText() + list_.Find("BOLL")->ProgramText()));
  EXPECT_EQ(pane.Run(), static_cast<int>(pane.Program().size()));
  // The joined program yields seven outputs.
  EXPECT_EQ(pane.Outputs().size(), 7u);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ShippedIndicators, ValuesMatchTheDefinitions) {
  const V& c = bars_.Close();
  const V& h = bars_.High();
  const V& l = bars_.Low();

  TGS& ma = Pane("MA");
  Expect(ma, "ma1", Ma(c, 5));
  Expect(ma, "ma4", Ma(c, 60));

  TGS& boll = Pane("BOLL");
  Expect(boll, "boll", Ma(c, 20));
  // The bands are the 20-bar mean plus or minus twice the sample STD.
  Expect(boll, "upper", Add(Ma(c, 20), Scale(Window(c, 20, true), 2)));
  Expect(boll, "lower", Sub(Ma(c, 20), Scale(Window(c, 20, true), 2)));

  TGS& macd = Pane("MACD");
  V dif = Sub(Ema(c, 12), Ema(c, 26));
  Expect(macd, "dif", dif);
  Expect(macd, "dea", Ema(dif, 9));
  Expect(macd, "macd", Scale(Sub(dif, Ema(dif, 9)), 2));

  TGS& kdj = Pane("KDJ");
  V rsv =
      Scale(Div(Sub(c, Extreme(l, 9, false)), Sub(Extreme(h, 9, true), Extreme(l, 9, false))), 100);
  // K and D are SMA(·,3,1) smoothings, with the RSV guarded by Div on a zero range; J is 3K−2D.
  V k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
  Expect(kdj, "k", k);
  Expect(kdj, "d", d);
  Expect(kdj, "j", Sub(Scale(k, 3), Scale(d, 2)));

  TGS& wr = Pane("W&R");
  Expect(wr, "wr1",
         Div(Scale(Sub(Extreme(h, 10, true), c), 100),
             Sub(Extreme(h, 10, true), Extreme(l, 10, false))));
  Expect(
      wr, "wr2",
      Div(Scale(Sub(Extreme(h, 6, true), c), 100), Sub(Extreme(h, 6, true), Extreme(l, 6, false))));

  TGS& bias = Pane("BIAS");
  Expect(bias, "bias1", Scale(Div(Sub(c, Ma(c, 6)), Ma(c, 6)), 100));
  Expect(bias, "bias3", Scale(Div(Sub(c, Ma(c, 24)), Ma(c, 24)), 100));

  TGS& cci = Pane("CCI");
  V typ = Scale(Add(Add(h, l), c), 1.0 / 3);
  // Window(typ,15,false) sums 14 absolute deviations. Scaling by 0.015/14 gives 0.015 times their
  // mean, the CCI divisor.
  Expect(cci, "cci", Div(Sub(typ, Ma(typ, 14)), Scale(Window(typ, 15, false), 0.015 / 14)));

  TGS& cr = Pane("CR");
  // The previous bar's midpoint; the up and down parts below are clipped at zero.
  V mid = Scale(Ref(Add(h, l), 1), 0.5);
  V up = Each(Sub(h, mid), [](double v) { return std::max(0.0, v); });
  V down = Each(Sub(mid, l), [](double v) { return std::max(0.0, v); });
  V crv = Scale(Div(Sum(up, 26), Sum(down, 26)), 100);
  Expect(cr, "cr", crv);
  // The averages of CR are shifted back by 5 and 17 bars.
  Expect(cr, "ma1", Ref(Ma(crv, 10), 5));
  Expect(cr, "ma3", Ref(Ma(crv, 40), 17));

  TGS& rsi = Pane("RSI");
  V change = Sub(c, Ref(c, 1));
  V gain = Each(change, [](double v) { return std::max(v, 0.0); });
  V size = Each(change, [](double v) { return std::fabs(v); });
  // RSI is the smoothed gain over the smoothed absolute change, times 100.
  Expect(rsi, "rsi1", Scale(Div(Sma(gain, 6, 1), Sma(size, 6, 1)), 100));
  Expect(rsi, "rsi3", Scale(Div(Sma(gain, 24, 1), Sma(size, 24, 1)), 100));

  TGS& roc = Pane("ROC");
  V rocv = Div(Scale(Sub(c, Ref(c, 12)), 100), Ref(c, 12));
  Expect(roc, "roc", rocv);
  Expect(roc, "maroc", Ma(rocv, 6));

  TGS& psy = Pane("PSY");
  // Bar 0 compares c[0] with itself, so it never counts as rising.
  V rising = Map2(c, Ref(c, 1), [](double a, double b) { return a > b ? 1.0 : 0.0; });
  // Counts the rising bars among the last 12 and turns the count into a percentage.
  V psyv = Scale(Sum(rising, 12), 100.0 / 12);
  Expect(psy, "psy", psyv);
  Expect(psy, "psyma", Ma(psyv, 6));

  TGS& dmi = Pane("DMI");
  V lc = Ref(c, 1);
  V tr(c.size()), dmp(c.size()), dmm(c.size());
  V hd = Sub(h, Ref(h, 1)), ld = Sub(Ref(l, 1), l);
  for (size_t i = 0; i < c.size(); ++i) {
    // The true range is the largest of the bar's range and its distances from the previous close.
    tr[i] = std::max(std::max(h[i] - l[i], std::fabs(h[i] - lc[i])), std::fabs(l[i] - lc[i]));
    // A directional move counts only when it is positive and larger than the move in the other
    // direction; otherwise it is 0.
    dmp[i] = hd[i] > 0 && hd[i] > ld[i] ? hd[i] : 0;
    dmm[i] = ld[i] > 0 && ld[i] > hd[i] ? ld[i] : 0;
  }
  V pdi = Div(Scale(Sum(dmp, 14), 100), Sum(tr, 14));
  V mdi = Div(Scale(Sum(dmm, 14), 100), Sum(tr, 14));
  // ADX is the 6-bar mean of |MDI−PDI|/(MDI+PDI)·100.
  V adx =
      Ma(Scale(Div(Each(Sub(mdi, pdi), [](double v) { return std::fabs(v); }), Add(mdi, pdi)), 100),
         6);
  Expect(dmi, "pdi", pdi);
  Expect(dmi, "mdi", mdi);
  Expect(dmi, "adx", adx);
  // ADXR averages ADX with its value 6 bars earlier.
  Expect(dmi, "adxr", Scale(Add(adx, Ref(adx, 6)), 0.5));

  // No indicator may show a message while it computes.
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ShippedIndicators, EveryFormulaPassesTheEditorsCheckData) {
  // The editors check a text against six bars of close, date and time only.
  TGS sample;
  // Six bars of only Close, Date and Time: each full text, with its header and remark, must
  // compile against this little data without an error.
  const V close = {0.191, 0.382, 0.5, 0.618, 0.809, 1.0};
  const V date = {20120101, 20120101, 20120102, 20120103, 20120104, 20120105};
  const V time = {1010, 1011, 1012, 1013, 1014, 1015};
  sample.AddSeriesValues("Close", close.data(), 6);
  sample.AddSeriesValues("Date", date.data(), 6);
  sample.AddSeriesValues("Time", time.data(), 6);
  for (int i = 0; i < list_.Count(); ++i) {
    TGS pane(&sample);
    pane.OnShowMessage = [](const std::string&) {};
    EXPECT_TRUE(pane.CompileText(list_.Items(i)->FullText())) << list_.Items(i)->SName;
    EXPECT_EQ(pane.LastError(), "") << list_.Items(i)->SName;
  }
}

}  // namespace
