// A tick updates a program from its last bars: whatever the program, the
// bars and the ticks, the engine that updates must show exactly what a fresh
// engine running the program over every bar shows (series bit for bit, the
// output list, parameters, slots, the line a run stops at, the last error and
// the messages).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formula/UGS.h"
#include "formula/UIndicators.h"
#include "support/SyntheticBars.h"

namespace {

// Bars from the shared walk, and the random choices the program maker and
// the tests make.
class TMarket {
 public:
  explicit TMarket(uint32_t seed) : walk_(WalkOptions(seed)), rng_(seed) {}

  // The next bar, or the last one again as a tick changes it.
  TBarValues Next(bool sameTime) { return SeriesValues(sameTime ? walk_.Requote() : walk_.Next()); }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return Real(0, 1) < p; }
  std::mt19937& Rng() { return rng_; }

 private:
  static TWalkOptions WalkOptions(uint32_t seed) {
    TWalkOptions options;
    options.Seed = seed;
    options.Step = 6;
    options.Wick = 2;
    options.FlatEvery = 20;
    return options;
  }
  TBarWalk walk_;
  std::mt19937 rng_;
};

// ---- Random programs ---------------------------------------------------------------

// Function shapes by family: S a series, N a count, R a real number, B a
// condition (a 0/1 series), K a colour.
const char* const kShapes[] = {
    // moving averages and windows
    "MA(S,N)", "EMA(S,N)", "EXPMA(S,N)", "SMA(S,N,1)", "SMA(S,N,2)", "DMA(S,R)", "WMA(S,N)",
    "XMA(S,N)", "FORECAST(S,N)", "SLOPE(S,N)", "SUM(S,N)", "SUM(S,0)", "HHV(S,N)", "LLV(S,N)",
    "HHVBARS(S,N)", "LLVBARS(S,N)", "HHVBARS(S,0)", "REF(S,N)", "REF(S,-2)",
    // statistics
    "STD(S,N)", "STDP(S,N)", "VAR(S,N)", "VARP(S,N)", "DEVSQ(S,N)", "AVEDEV(S,N)",
    // counting and conditions
    "COUNT(B,N)", "COUNT(B,0)", "EXIST(B,N)", "EVERY(B,N)", "LAST(B,5,2)", "LAST(S>N,9,3)",
    "NDAY(S,S,N)", "UPNDAY(S,N)", "DOWNNDAY(S,N)", "BARSLASTCOUNT(B)", "BARSLAST(B)",
    "BARSSINCE(B)", "BARSCOUNT(S)", "SUMBARS(S,R)", "FILTER(B,N)", "BACKSET(B,N)", "CROSS(S,S)",
    "BETWEEN(S,S,S)", "IF(B,S,S)",
    // arithmetic, some failing on some bars
    "ABS(S)", "REVERSE(S)", "NOT(B)", "SGN(S)", "SQRT(S)", "EXP(S/1000)", "LOG(S)", "LN(S)",
    "SIN(S)", "COS(S)", "TAN(S)", "ASIN(S/40)", "ACOS(S/40)", "ATAN(S)", "CEILING(S)", "FLOOR(S)",
    "INTPART(S)", "MAX(S,S)", "MIN(S,S)", "POW(S/1000,2)", "MOD(S,S)",
    // whole-series definitions
    "CONST(S)", "REFDATE(S,1120102)"};

class TProgramMaker {
 public:
  explicit TProgramMaker(TMarket& m) : m_(m) {}

  std::string Make() {
    vars_.clear();
    std::string text;
    if (m_.Chance(0.5)) {
      text += "P:=INPUT(1,50," + std::to_string(m_.Int(2, 20)) + "," +
              std::to_string(m_.Int(2, 20)) + ");\n";
      params_ = {"P"};
    } else {
      params_.clear();
    }
    if (m_.Chance(0.2)) text += "K:=RGB(255,0,16);\n";
    const int lines = m_.Int(2, 8);
    for (int k = 0; k < lines; ++k) {
      // Now and then a name computed twice, or an unknown name.
      std::string name = !vars_.empty() && m_.Chance(0.04) ? vars_[0] : "V" + std::to_string(k);
      std::string expr = m_.Chance(0.02) ? "NOSUCH+1" : Expr(2);
      text += name + (m_.Chance(0.5) ? ":" : ":=") + expr + ";\n";
      vars_.push_back(name);
    }
    if (m_.Chance(0.3)) text += "STICKLINE(C>O,O,C,COLORRED,COLORGREEN);\n";
    if (m_.Chance(0.2)) text += "80;\n";
    return text;
  }

 private:
  std::string Series() {
    static const char* const kRaw[] = {"C",    "O",      "H",        "L",        "CLOSE",
                                       "HIGH", "YEAR",   "MONTH",    "DAY",      "WEEK",
                                       "HOUR", "MINUTE", "FROMOPEN", "DATETODAY"};
    if (!vars_.empty() && m_.Chance(0.5))
      return vars_[m_.Int(0, static_cast<int>(vars_.size()) - 1)];
    std::string s = kRaw[m_.Int(0, std::size(kRaw) - 1)];
    return s;
  }
  std::string Count() {
    if (!params_.empty() && m_.Chance(0.2)) return params_[0];
    return std::to_string(m_.Chance(0.03) ? m_.Int(-2, 0) : m_.Int(1, 30));
  }
  std::string Condition() {
    static const char* const kOps[] = {">", "<", ">=", "<=", "="};
    return Series() + kOps[m_.Int(0, 4)] + Series();
  }
  std::string Call(int depth) {
    std::string shape = kShapes[m_.Int(0, std::size(kShapes) - 1)];
    std::string out;
    for (char ch : shape) {
      switch (ch) {
        case 'S':
          out += depth > 0 && m_.Chance(0.3) ? Expr(depth - 1) : Argument();
          break;
        case 'N':
          out += Count();
          break;
        case 'R':
          out += std::to_string(m_.Int(1, 9) / 10.0).substr(0, 3);
          break;
        case 'B':
          out += Condition();
          break;
        default:
          out += ch;
      }
    }
    return out;
  }
  std::string Argument() { return m_.Chance(0.1) ? "-" + Series() : Series(); }
  std::string Term(int depth) {
    const int kind = m_.Int(0, 9);
    if (kind < 4) return Series();
    if (kind < 5) return std::to_string(m_.Int(1, 100));
    return Call(depth);
  }
  std::string Expr(int depth) {
    static const char* const kOps[] = {"+", "-", "*", "/", ">", "<", "&", "|"};
    std::string e = Term(depth);
    if (m_.Chance(0.5)) e += std::string(kOps[m_.Int(0, 7)]) + Term(depth);
    return e;
  }

  TMarket& m_;
  std::vector<std::string> vars_, params_;
};

// ---- Comparison --------------------------------------------------------------------

struct TRunView {
  int Stopped;
  std::string Error;
  std::vector<std::string> Shown;
};

void ExpectSameSeries(const Tbian& expected, const Tbian* actual, const std::string& context) {
  ASSERT_NE(actual, nullptr) << context << expected.Name;
  ASSERT_EQ(actual->Count(), expected.Count()) << context << expected.Name;
  for (int i = 0; i < expected.Count(); ++i) {
    const double e = expected.Values[i], a = actual->Values[i];
    if (std::memcmp(&e, &a, sizeof e) != 0) {
      ADD_FAILURE() << context << expected.Name << " bar " << i << ": " << a << " instead of " << e;
      return;
    }
  }
}

// `updated` after a tick against a fresh engine running `program` over `bars`.
void ExpectSameAsFullRun(TGS& updated, const TRunView& run, const std::string& program,
                         const std::vector<TBarValues>& bars, const std::string& context) {
  TGS data;
  TGS fresh(&data);
  std::vector<std::string> shown;
  fresh.OnShowMessage = [&](const std::string& m) { shown.push_back(m); };
  ASSERT_TRUE(fresh.CompileText(program));  // no data yet: it does not run
  for (int k = 0; k < kBarSeriesCount; ++k) {
    std::vector<double> values;
    for (const auto& b : bars) values.push_back(b.Values[k]);
    data.AddSeriesValues(kBarSeriesNames[k], values.data(), static_cast<int>(values.size()));
  }
  const int stopped = fresh.Run();
  ASSERT_EQ(run.Stopped, stopped) << context;
  EXPECT_EQ(run.Error, fresh.LastError()) << context;
  EXPECT_EQ(run.Shown, shown) << context;
  std::vector<std::string> expectedOutputs, actualOutputs;
  for (const auto& r : fresh.Outputs()) expectedOutputs.push_back(r.Text);
  for (const auto& r : updated.Outputs()) actualOutputs.push_back(r.Text);
  EXPECT_EQ(actualOutputs, expectedOutputs) << context;
  EXPECT_EQ(updated.Params(), fresh.Params()) << context;
  ASSERT_EQ(updated.ParamSlots().size(), fresh.ParamSlots().size()) << context;
  // The series the fresh run computed: those of the lines before a stop.
  for (const Tbian* s : fresh.ComputedSeries())
    ExpectSameSeries(*s, updated.FindSeries(s->Name), context);
}

// Feeds `bars`, compiles `program`, then applies `ticks` ticks, each
// checked against a full run.
class TTickedEngine {
 public:
  TTickedEngine(const std::string& program, std::vector<TBarValues> bars)
      : program_(program), bars_(std::move(bars)), pane_(&data_) {
    pane_.OnShowMessage = [this](const std::string& m) { shown_.push_back(m); };
    for (int k = 0; k < kBarSeriesCount; ++k) {
      std::vector<double> values;
      for (const auto& b : bars_) values.push_back(b.Values[k]);
      data_.AddSeriesValues(kBarSeriesNames[k], values.data(), static_cast<int>(values.size()));
    }
    compiled_ = pane_.CompileText(program_);
  }
  bool Compiled() const { return compiled_; }

  void Tick(const TBarValues& bar, bool append, const std::string& context) {
    for (int k = 0; k < kBarSeriesCount; ++k)
      data_.SetValue(kBarSeriesNames[k], bar.Values[k], append);
    if (append)
      bars_.push_back(bar);
    else
      bars_.back() = bar;
    Check([this] { return pane_.RunIncremental(); }, context);
  }
  // Runs again over the same bars, as a repaint does.
  void RunAgain(const std::string& context) {
    Check([this] { return pane_.Run(); }, context);
  }

 private:
  template <class F>
  void Check(F run, const std::string& context) {
    const size_t errorBefore = pane_.LastError().size();
    shown_.clear();
    const int stopped = run();
    ExpectSameAsFullRun(pane_, {stopped, pane_.LastError().substr(errorBefore), shown_}, program_,
                        bars_, context);
  }

  std::string program_;
  std::vector<TBarValues> bars_;
  TGS data_;
  TGS pane_;
  std::vector<std::string> shown_;
  bool compiled_ = false;
};

TEST(FormulaIncremental, RandomProgramsOverRandomTicksMatchFullRuns) {
  TMarket market(20121212);
  TProgramMaker maker(market);
  for (int p = 0; p < 300; ++p) {
    const std::string program = maker.Make();
    // Lengths around the blocks of a full run and the groups of four.
    const int length = market.Chance(0.3)   ? market.Int(1, 12)
                       : market.Chance(0.1) ? market.Int(2040, 2300)
                                            : market.Int(500, 1100);
    std::vector<TBarValues> bars;
    for (int i = 0; i < length; ++i) bars.push_back(market.Next(false));
    TTickedEngine engine(program, bars);
    if (!engine.Compiled()) continue;
    for (int t = 0; t < 12 && !::testing::Test::HasFailure(); ++t) {
      const bool append = market.Chance(0.4);
      engine.Tick(
          market.Next(!append), append,
          "program " + std::to_string(p) + ", tick " + std::to_string(t) + ":\n" + program + "\n");
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A long history runs in blocks of bars; a function that looks at later
// bars makes the same program run in one pass, which must give the same bits.
TEST(FormulaIncremental, BlocksGiveTheBitsOfOnePass) {
  TIndicators list;
  ASSERT_TRUE(list.Load(CORVANTA_DIST_DIR "/Chart.ind"));
  TMarket market(99);
  TProgramMaker maker(market);
  std::vector<std::string> programs;
  for (int i = 0; i < list.Count(); ++i) programs.push_back(list.Items(i)->ProgramText());
  for (int i = 0; i < 40; ++i) programs.push_back(maker.Make());
  TGS data;
  for (int i = 0; i < 5000; ++i) {
    const TBarValues bar = market.Next(false);
    for (int k = 0; k < kBarSeriesCount; ++k)
      data.SetValue(kBarSeriesNames[k], bar.Values[k], true);
  }
  for (const auto& program : programs) {
    TGS blocks(&data), onePass(&data);
    blocks.OnShowMessage = onePass.OnShowMessage = [](const std::string&) {};
    if (!blocks.CompileText(program)) continue;
    ASSERT_TRUE(onePass.CompileText(program + "\nZZ_ONE_PASS:=BACKSET(C>0,1);"));
    for (const Tbian* s : blocks.ComputedSeries())
      ExpectSameSeries(*s, onePass.FindSeries(s->Name), program + "\n");
  }
}

TEST(FormulaIncremental, EveryWayAnUpdateEnds) {
  const std::pair<const char*, int> cases[] = {
      {"A:MA(C,5);B:EMA(A,3);", 700},        // updated from the last bars
      {"A:MA(C,5);B:REF(A,-2);", 40},        // looks ahead: a call asks for a full run
      {"A:STD(C,30);B:A*2;", 20},            // the early bars repeat bar N-1
      {"A:=C-1800;B:SQRT(A);", 30},          // fails on the ticks that dip below
      {"X:=C*2;X:=MA(X,2);", 30},            // a name computed twice
      {"A:XMA(C,5);B:BACKSET(C>O,3);", 30},  // later bars: always in full
      {"A:HHVBARS(C,0);B:FILTER(C>O,3);C1:SUM(C,0);", 700},
      {"A:LAST(C>1750,9,3);", 700},    // state read back further than one bar
      {"A:=C-1850;B:SMA(C,A,1);", 1},  // a number read from bar 0, which ticks change
      {"N:=INPUT(1,50,5,5);A:MA(C,N);STICKLINE(C>O,O,C,COLORRED,COLORGREEN);80;", 10},
      // Running sums and smoothings read only at the bar, across a block's end.
      {"T:=SUM(C,5);E:=EMA(C-O,7);K:=SMA(C,3,1);N:=COUNT(C>O,4);X:T-E+K*N;", 2040},
      // The first of two lines computing a name is read at the bar only.
      {"A:=C-O;A:=A*2;B:MA(A,3);", 2040},
  };
  TMarket market(7);
  for (const auto& [program, length] : cases) {
    std::vector<TBarValues> bars;
    for (int i = 0; i < length; ++i) bars.push_back(market.Next(false));
    TTickedEngine engine(program, bars);
    ASSERT_TRUE(engine.Compiled()) << program;
    for (int t = 0; t < 30 && !::testing::Test::HasFailure(); ++t) {
      const bool append = t % 3 == 2;
      TBarValues bar = market.Next(!append);
      if (t % 3 == 0) bar.Values[5] = bar.Values[4] = 1700;  // a dip the next tick takes back
      engine.Tick(bar, append, std::string(program) + " tick " + std::to_string(t) + ": ");
    }
  }
}

// A name defined as a number and then computed from itself reads the
// number: a run that stops later computes each line once, whatever the
// history length.
TEST(FormulaIncremental, ARunThatStopsComputesEachLineOnce) {
  TMarket market(5);
  for (const int length : {30, 3000}) {
    TGS data;
    for (int i = 0; i < length; ++i) {
      const TBarValues bar = market.Next(false);
      for (int k = 0; k < kBarSeriesCount; ++k)
        data.SetValue(kBarSeriesNames[k], bar.Values[k], true);
    }
    TGS pane(&data);
    pane.OnShowMessage = [](const std::string&) {};
    ASSERT_TRUE(pane.CompileText("X:=5;X:=X+C;B:SQRT(-C);"));
    const Tbian* x = pane.FindSeries("x");
    const Tbian* close = data.FindSeries("close");
    ASSERT_TRUE(x && close) << length;
    ASSERT_EQ(x->Count(), length);
    for (int i = 0; i < length; ++i)
      ASSERT_EQ(x->Values[i], 5 + close->Values[i]) << length << " bar " << i;
  }
}

// A name's values in a run never come from an earlier run: running again
// over the same bars, and every tick, gives what a fresh engine gives.
TEST(FormulaIncremental, ARunNeverReadsWhatAnEarlierRunComputed) {
  const std::pair<const char*, int> cases[] = {
      {"X:=1;X:=X+C;", 30},             // a number, then computed from itself
      {"X:=1;Y:=X+C;X:=Y*2;", 30},      // read before a later line computes it
      {"N:=5;A:MA(C,N);N:=C;", 30},     // read as a number before it becomes a series
      {"X:=1;X:=EMA(X+C,3);B:X;", 30},  // through a function that keeps state
      {"X:=1;X:=X+C;", 2100},           // over more than a block of bars
  };
  TMarket market(11);
  for (const auto& [program, length] : cases) {
    std::vector<TBarValues> bars;
    for (int i = 0; i < length; ++i) bars.push_back(market.Next(false));
    TTickedEngine engine(program, bars);
    ASSERT_TRUE(engine.Compiled()) << program;
    for (int t = 0; t < 6 && !::testing::Test::HasFailure(); ++t) {
      const std::string context = std::string(program) + " run " + std::to_string(t) + ": ";
      engine.RunAgain(context);
      const bool append = t % 2 == 1;
      engine.Tick(market.Next(!append), append, context);
    }
  }
}

TEST(FormulaIncremental, ShippedIndicatorsMatchFullRuns) {
  TIndicators list;
  ASSERT_TRUE(list.Load(CORVANTA_DIST_DIR "/Chart.ind"));
  std::vector<std::string> programs;
  for (int i = 0; i < list.Count(); ++i) programs.push_back(list.Items(i)->ProgramText());
  // The price pane runs MA and BOLL together.
  programs.push_back(list.Find("MA")->ProgramText() + list.Find("BOLL")->ProgramText());
  TMarket market(15);
  for (const auto& program : programs) {
    std::vector<TBarValues> bars;
    for (int i = 0; i < 1021; ++i) bars.push_back(market.Next(false));
    TTickedEngine engine(program, bars);
    ASSERT_TRUE(engine.Compiled()) << program;
    for (int t = 0; t < 40 && !::testing::Test::HasFailure(); ++t) {
      const bool append = t % 4 == 3;
      engine.Tick(market.Next(!append), append, program + " tick " + std::to_string(t) + ": ");
    }
  }
}

}  // namespace
