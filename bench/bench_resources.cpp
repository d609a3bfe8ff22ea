// Resource-string lookups and language-file loads at the size of a full
// terminal table (the built-in texts plus 600 captions of 40 forms).
//   build/bench/bench_resources
#include <benchmark/benchmark.h>

#include <string>

#include "Public/USYSResources.h"

namespace {

void Fill(TSYSResources& table) {
  for (int form = 0; form < 40; ++form)
    for (int part = 0; part < 15; ++part)
      table.SetText("TfrmForm" + std::to_string(form), "Component" + std::to_string(part),
                    "标题文字", true);
}

// A caption of the last form: the lookup walks most of the table.
void BM_GetTextFormCaption(benchmark::State& state) {
  TSYSResources table;
  Fill(table);
  const std::string form = "tfrmform39", key = "component14", dflt = "x";
  for (auto _ : state) benchmark::DoNotOptimize(table.GetText(form, key, dflt));
}
BENCHMARK(BM_GetTextFormCaption);

// A result code, as the trading service turns a refusal into a message.
void BM_GetCodeText(benchmark::State& state) {
  TSYSResources table;
  Fill(table);
  for (auto _ : state) benchmark::DoNotOptimize(table.GetCodeText("", 30008, ""));
}
BENCHMARK(BM_GetCodeText);

// Switching language: load, complete with the defaults, sort.
void BM_LoadLanguage(benchmark::State& state) {
  TSYSResources table;
  Fill(table);
  TMemoryStream stream;
  for (int i = 0; i < table.Count(); ++i) table.Items(i)->WriteObjectToStream(stream);
  const std::string bytes(stream.View());
  for (auto _ : state) table.LoadFromBytes(bytes);
  state.SetLabel(std::to_string(table.Count()) + " entries");
}
BENCHMARK(BM_LoadLanguage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
