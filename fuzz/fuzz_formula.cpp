// Compiles arbitrary text as a formula, runs it over a few bars, then takes
// ticks (the last bar changed, bars added) and checks every update against
// a fresh engine running over all the bars.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Public/ToolsUtils.h"
#include "chart/formula/UGS.h"

namespace {

const char* const kNames[] = {"date", "time", "open", "high", "low", "close", "vol"};

bool SameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The update must show what a run over every bar shows.
void CheckAgainstFullRun(TGS& updated, int stopped, const std::string& text,
                         const std::vector<std::vector<double>>& columns) {
  TGS fresh;
  fresh.OnShowMessage = [](const std::string&) {};
  if (!fresh.CompileText(text)) std::abort();
  for (int k = 0; k < 7; ++k)
    fresh.AddSeriesValues(kNames[k], columns[k].data(), static_cast<int>(columns[k].size()));
  if (fresh.Run() != stopped) std::abort();
  if (fresh.Outputs().size() != updated.Outputs().size()) std::abort();
  for (const Tbian* s : fresh.ComputedSeries()) {
    const Tbian* u = updated.FindSeries(s->Name);
    if (!u || u->Count() != s->Count()) std::abort();
    for (int i = 0; i < s->Count(); ++i)
      if (!SameValue(u->Values[i], s->Values[i])) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (SetLogFileName("/dev/null"), true);
  (void)quiet;
  std::vector<std::vector<double>> columns(7);
  TGS gs;
  gs.OnShowMessage = [](const std::string&) {};
  for (int k = 0; k < 7; ++k) {
    for (int i = 0; i < (k == 6 ? 30 : 40); ++i)  // vol shorter on purpose
      columns[k].push_back(k == 0 ? 20120101 + i : k == 1 ? 900 + i : 100 + (i * (k + 3)) % 17 - k);
    gs.AddSeriesValues(kNames[k], columns[k].data(), static_cast<int>(columns[k].size()));
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!gs.CompileText(text)) return 0;
  // Ticks: each column's last value replaced or a value added, with a huge
  // close now and then.
  for (int t = 0; t < 6; ++t) {
    const bool append = t % 2 == 1;
    for (int k = 0; k < 7; ++k) {
      const double v = k == 5 && t == 4 ? 1e308 : k < 2 ? columns[k].back() + append : 95.5 + t * k;
      gs.SetValue(kNames[k], v, append);
      if (append)
        columns[k].push_back(v);
      else
        columns[k].back() = v;
    }
    CheckAgainstFullRun(gs, gs.RunIncremental(), text, columns);
  }
  return 0;
}
