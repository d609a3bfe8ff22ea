// corvanta-tool formula: compile and run formulas, inspect raw-data files.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "Public/ToolsUtils.h"
#include "chart/formula/UGS.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanta-tool formula: %s\n", message.c_str());
  return 1;
}

struct TOptions {
  std::string Text, File, Bars, Series;
  bool HasText = false, Outputs = false;
};

bool ParseOptions(const Args& args, size_t from, TOptions& o, std::string& error) {
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    if (a == "--text") {
      if (!value(o.Text)) return false;
      o.HasText = true;
    } else if (a == "--file") {
      if (!value(o.File)) return false;
    } else if (a == "--bars") {
      if (!value(o.Bars)) return false;
    } else if (a == "--series") {
      if (!value(o.Series)) return false;
    } else if (a == "--outputs") {
      o.Outputs = true;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (o.HasText == !o.File.empty()) {
    error = "give either --text or --file";
    return false;
  }
  return true;
}

// Every message the engine would show also lands in its last error, which
// the tool prints on failure.
void Quiet(TGS& gs) {
  gs.OnShowMessage = [](const std::string&) {};
}

bool Compile(TGS& gs, const TOptions& o) {
  return o.HasText ? gs.CompileText(o.Text) : gs.CompileFile(o.File);
}

// date,time,open,high,low,close[,vol]; date YYYYMMDD, time HHMM.
bool LoadBars(TGS& gs, const std::string& path, std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, &error)) return false;
  std::vector<std::string> lines;
  SplitString(bytes, "\n", lines, false);
  std::vector<std::string> header;
  if (!lines.empty()) SplitString(Trim(lines[0]), ",", header, true);
  const std::vector<std::string> names = {"date", "time", "open", "high", "low", "close", "vol"};
  bool headerOk = header.size() == 6 || header.size() == 7;
  for (size_t k = 0; headerOk && k < header.size(); ++k) headerOk = SameText(Trim(header[k]), names[k]);
  if (!headerOk) {
    error = path + ": the header must be date,time,open,high,low,close[,vol]";
    return false;
  }
  std::vector<std::vector<double>> columns(header.size());
  for (size_t r = 1; r < lines.size(); ++r) {
    std::string line = Trim(lines[r]);
    if (line.empty()) continue;
    std::vector<std::string> cells;
    SplitString(line, ",", cells, true);
    if (cells.size() != header.size()) {
      error = path + ":" + std::to_string(r + 1) + ": expected " + std::to_string(header.size()) +
              " values";
      return false;
    }
    for (size_t k = 0; k < cells.size(); ++k) {
      double v;
      if (!TryStrToFloat(cells[k], v)) {
        error = path + ":" + std::to_string(r + 1) + ": \"" + cells[k] + "\" is not a number";
        return false;
      }
      columns[k].push_back(v);
    }
    if (columns[0].size() > static_cast<size_t>(kSeriesRoom)) {
      error = path + ": more than " + std::to_string(kSeriesRoom) + " bars";
      return false;
    }
  }
  for (size_t k = 0; k < columns.size(); ++k)
    gs.AddSeriesValues(names[k], columns[k].data(), static_cast<int>(columns[k].size()));
  return true;
}

void PrintTable(const std::vector<const Tbian*>& series, int rows) {
  std::printf("bar");
  for (const Tbian* s : series) std::printf(",%s", s->Name.c_str());
  std::printf("\n");
  for (int i = 0; i < rows; ++i) {
    std::printf("%d", i);
    for (const Tbian* s : series) {
      if (i < s->Count()) std::printf(",%.6f", s->Values[i]);
      else std::printf(",");
    }
    std::printf("\n");
  }
}

int CompileCommand(const Args& args) {
  TOptions o;
  std::string error;
  if (!ParseOptions(args, 1, o, error)) return Fail(error);
  TGS gs;
  Quiet(gs);
  if (!Compile(gs, o)) return Fail(gs.LastError());
  for (const auto& line : gs.Program()) std::printf("%s\n", line.c_str());
  return 0;
}

int RunCommand(const Args& args) {
  TOptions o;
  std::string error;
  if (!ParseOptions(args, 1, o, error)) return Fail(error);
  if (o.Bars.empty()) return Fail("run needs --bars FILE.csv");
  TGS gs;
  Quiet(gs);
  // Compiled before the bars arrive, so the program runs exactly once.
  if (!Compile(gs, o)) return Fail(gs.LastError());
  if (!LoadBars(gs, o.Bars, error)) return Fail(error);
  const int stoppedAt = gs.Run();
  if (o.Outputs)
    for (const auto& r : gs.Outputs()) std::printf("%s\n", r.Text.c_str());
  std::vector<const Tbian*> series;
  if (o.Series.empty()) {
    series = gs.ComputedSeries();
  } else {
    std::vector<std::string> names;
    SplitString(o.Series, ",", names, false);
    for (const auto& name : names) {
      const Tbian* s = gs.FindSeries(Trim(name));
      if (!s) return Fail("no series \"" + Trim(name) + "\"");
      series.push_back(s);
    }
  }
  PrintTable(series, gs.DataLength());
  if (stoppedAt != static_cast<int>(gs.Program().size()))
    return Fail("the run stopped at line " + std::to_string(stoppedAt + 1) + ": " + gs.LastError());
  return 0;
}

int BinCommand(const Args& args) {
  if (args.size() != 3 || args[1] != "dump") return Fail("usage: formula bin dump FILE.bin");
  std::string bytes, error;
  if (!ReadFileBytes(args[2], bytes, &error)) return Fail(error);
  TRawDataFile file;
  if (!ParseRawDataFile(bytes, file)) return Fail(args[2] + ": not a raw-data file");
  std::printf("formula:\n%s\n", file.Text.c_str());
  std::printf("previous close: %.6f\n", file.PrevClose);
  std::vector<Tbian> series(file.Series.size());
  std::vector<const Tbian*> columns;
  int rows = 0;
  for (size_t k = 0; k < series.size(); ++k) {
    series[k].Name = file.Series[k].first;
    series[k].Values = file.Series[k].second;
    columns.push_back(&series[k]);
    rows = std::max(rows, series[k].Count());
  }
  PrintTable(columns, rows);
  return 0;
}

}  // namespace

int FormulaCommand(const Args& args) {
  if (args.empty()) return Fail("usage: formula compile|run|bin ...");
  if (args[0] == "compile") return CompileCommand(args);
  if (args[0] == "run") return RunCommand(args);
  if (args[0] == "bin") return BinCommand(args);
  return Fail("unknown subcommand \"" + args[0] + "\"");
}
