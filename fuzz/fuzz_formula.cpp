// Compiles arbitrary text as a formula, runs it over a few bars, then takes
// ticks (the last bar changed, bars added) and checks every update against
// a fresh engine running over all the bars.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Public/ULog.h"
#include "formula/UGS.h"

namespace {

const char* const kNames[] = {"date", "time", "open", "high", "low", "close", "vol"};

bool SameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The update must show what Run() shows on an engine that took the same
// data and ran at the same moments (a program may read what an earlier run
// left, so a fresh engine is no oracle for those).
void CheckAgainstRun(TGS& updated, int stopped, TGS& full) {
  if (full.Run() != stopped) std::abort();
  if (full.Outputs().size() != updated.Outputs().size()) std::abort();
  if (full.LastError() != updated.LastError()) std::abort();
  // Both lists, as a name may be computed and also fed as a raw series.
  const std::vector<const Tbian*> expected = full.ComputedSeries();
  const std::vector<const Tbian*> actual = updated.ComputedSeries();
  if (actual.size() != expected.size()) std::abort();
  for (size_t k = 0; k < expected.size(); ++k) {
    const Tbian& s = *expected[k];
    const Tbian& u = *actual[k];
    if (u.Name != s.Name || u.Count() != s.Count()) std::abort();
    for (int i = 0; i < s.Count(); ++i)
      if (!SameValue(u.Values[i], s.Values[i])) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  TGS gs, full;
  for (TGS* engine : {&gs, &full}) {
    engine->OnShowMessage = [](const std::string&) {};
    for (int k = 0; k < 7; ++k) {
      std::vector<double> column;
      for (int i = 0; i < (k == 6 ? 30 : 40); ++i)  // vol shorter on purpose
        column.push_back(k == 0 ? 20120101 + i : k == 1 ? 900 + i : 100 + (i * (k + 3)) % 17 - k);
      engine->AddSeriesValues(kNames[k], column.data(), static_cast<int>(column.size()));
    }
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!gs.CompileText(text)) return 0;
  if (!full.CompileText(text)) std::abort();
  // Ticks: each column's last value replaced or a value added, with a huge
  // close now and then.
  for (int t = 0; t < 6; ++t) {
    const bool append = t % 2 == 1;
    for (int k = 0; k < 7; ++k) {
      const double last = gs.FindSeries(kNames[k])->Values.back();
      const double v = k == 5 && t == 4 ? 1e308 : k < 2 ? last + append : 95.5 + t * k;
      gs.SetValue(kNames[k], v, append);
      full.SetValue(kNames[k], v, append);
    }
    CheckAgainstRun(gs, gs.RunIncremental(), full);
  }
  return 0;
}
