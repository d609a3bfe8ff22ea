// corvanta-tool formula: compile and run formulas, inspect raw-data files.
#include <cstdio>
#include <string>
#include <vector>

#include "Public/UFiles.h"
#include "Public/UStrings.h"
#include "Commands.h"
#include "formula/UGS.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanta-tool formula: %s\n", message.c_str());
  return 1;
}

struct TOptions {
  std::string Text, File, Bars, Ticks, Series;
  bool HasText = false, Outputs = false, Full = false;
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
    } else if (a == "--ticks") {
      if (!value(o.Ticks)) return false;
    } else if (a == "--full") {
      o.Full = true;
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

const std::vector<std::string> kBarNames = {"date", "time", "open", "high", "low", "close", "vol"};

// One bar of a ticks file: '=' replaces the last bar, '+' appends one,
// nothing marks a bar of the history before the first tick.
struct TBarRow {
  char Action = 0;
  std::vector<double> Values;
};

// A CSV of bars: the header date,time,open,high,low,close[,vol] (date
// YYYYMMDD, time HHMM), then one bar a line; with `ticks`, a line may start
// with '=' or '+' (see TBarRow), and history bars come before the first tick.
bool ReadBars(const std::string& path, bool ticks, size_t& columns, std::vector<TBarRow>& rows,
              std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, &error)) return false;
  std::vector<std::string> lines;
  SplitString(bytes, "\n", lines, false);
  std::vector<std::string> header;
  if (!lines.empty()) SplitString(Trim(lines[0]), ",", header, true);
  bool headerOk = header.size() == 6 || header.size() == 7;
  for (size_t k = 0; headerOk && k < header.size(); ++k)
    headerOk = SameText(Trim(header[k]), kBarNames[k]);
  if (!headerOk) {
    error = path + ": the header must be date,time,open,high,low,close[,vol]";
    return false;
  }
  columns = header.size();
  size_t history = 0;
  for (size_t r = 1; r < lines.size(); ++r) {
    std::string line = Trim(lines[r]);
    if (line.empty()) continue;
    const std::string where = path + ":" + std::to_string(r + 1) + ": ";
    TBarRow row;
    if (ticks && (line[0] == '=' || line[0] == '+')) {
      row.Action = line[0];
      line = Trim(line.substr(1));
    } else if (!rows.empty() && rows.back().Action) {
      error = where + "a history bar after the first tick";
      return false;
    }
    std::vector<std::string> cells;
    SplitString(line, ",", cells, true);
    if (cells.size() != columns) {
      error = where + "expected " + std::to_string(columns) + " values";
      return false;
    }
    for (const auto& cell : cells) {
      double v;
      if (!TryStrToFloat(cell, v)) {
        error = where + "\"" + cell + "\" is not a number";
        return false;
      }
      row.Values.push_back(v);
    }
    history += row.Action != '=';
    if (history > static_cast<size_t>(kMaxSeriesValues)) {
      error = path + ": more than " + std::to_string(kMaxSeriesValues) + " bars";
      return false;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

// The history bars of `rows` (those before the first tick) into the engine.
void FeedHistory(TGS& gs, size_t columns, const std::vector<TBarRow>& rows) {
  for (size_t k = 0; k < columns; ++k) {
    std::vector<double> values;
    for (const auto& row : rows)
      if (!row.Action) values.push_back(row.Values[k]);
    gs.AddSeriesValues(kBarNames[k], values.data(), static_cast<int>(values.size()));
  }
}

void PrintTable(const std::vector<const Tbian*>& series, int rows) {
  std::printf("bar");
  for (const Tbian* s : series) std::printf(",%s", s->Name.c_str());
  std::printf("\n");
  for (int i = 0; i < rows; ++i) {
    std::printf("%d", i);
    for (const Tbian* s : series) {
      if (i < s->Count())
        std::printf(",%.6f", s->Values[i]);
      else
        std::printf(",");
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

// The series to print: --series, or every computed series.
bool SelectSeries(TGS& gs, const TOptions& o, std::vector<const Tbian*>& series,
                  std::string& error) {
  series.clear();
  if (o.Series.empty()) {
    series = gs.ComputedSeries();
    return true;
  }
  std::vector<std::string> names;
  SplitString(o.Series, ",", names, false);
  for (const auto& name : names) {
    const Tbian* s = gs.FindSeries(Trim(name));
    if (!s) {
      error = "no series \"" + Trim(name) + "\"";
      return false;
    }
    series.push_back(s);
  }
  return true;
}

// Prints what a run left: the output list (with --outputs), the table, and
// where it stopped. False when the run stopped early or a series is missing.
bool PrintRun(TGS& gs, const TOptions& o, int stoppedAt, std::string& error) {
  if (o.Outputs)
    for (const auto& r : gs.Outputs()) std::printf("%s\n", r.Text.c_str());
  std::vector<const Tbian*> series;
  if (!SelectSeries(gs, o, series, error)) return false;
  PrintTable(series, gs.DataLength());
  if (stoppedAt == static_cast<int>(gs.Program().size())) return true;
  error = "the run stopped at line " + std::to_string(stoppedAt + 1) + ": " + gs.LastError();
  return false;
}

int RunCommand(const Args& args) {
  TOptions o;
  std::string error;
  if (!ParseOptions(args, 1, o, error)) return Fail(error);
  if (o.Bars.empty() && o.Ticks.empty())
    return Fail("run needs --bars FILE.csv or --ticks FILE.csv");
  TGS gs;
  Quiet(gs);
  // Compiled before the bars arrive, so the program runs exactly once.
  if (!Compile(gs, o)) return Fail(gs.LastError());
  size_t columns = 0;
  std::vector<TBarRow> history, ticks;
  if (!o.Bars.empty() && !ReadBars(o.Bars, false, columns, history, error)) return Fail(error);
  if (!o.Ticks.empty()) {
    size_t tickColumns = 0;
    if (!ReadBars(o.Ticks, true, tickColumns, ticks, error)) return Fail(error);
    if (columns && tickColumns != columns) return Fail(o.Ticks + ": not the columns of " + o.Bars);
    columns = tickColumns;
  }
  FeedHistory(gs, columns, history);
  FeedHistory(gs, columns, ticks);
  if (!PrintRun(gs, o, gs.Run(), error)) return Fail(error);
  // Each tick sets every column as the chart does, then updates the program
  // (or, with --full, runs it over every bar).
  int tick = 0;
  for (const auto& row : ticks) {
    if (!row.Action) continue;
    for (size_t k = 0; k < columns; ++k)
      gs.SetValue(kBarNames[k], row.Values[k], row.Action == '+');
    std::printf("tick %d %c\n", ++tick, row.Action);
    if (!PrintRun(gs, o, o.Full ? gs.Run() : gs.RunIncremental(), error)) return Fail(error);
  }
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
