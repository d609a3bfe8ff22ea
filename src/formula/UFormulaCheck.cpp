/*
 * Compiles a formula once in a new engine loaded with six sample bars of close, date and time,
 * plus volume when asked, so running the compiled text also tries it. Ok is the compile result,
 * and Messages holds what the engine reported, each message once.
 */
#include "formula/UFormulaCheck.h"

#include "formula/UGS.h"

TFormulaCheck CheckFormulaText(std::string_view text, bool withVolume) {
  static constexpr double kClose[] = {0.191, 0.382, 0.5, 0.618, 0.809, 1.0};
  static constexpr double kDate[] = {20120101, 20120101, 20120102, 20120103, 20120104, 20120105};
  static constexpr double kTime[] = {1010, 1011, 1012, 1013, 1014, 1015};
  static constexpr double kVol[] = {100, 101, 102, 103, 104, 105};
  TGS engine;
  std::string shown;
  // A message already found in the collected text, even inside a longer one, is not added again.
  engine.OnShowMessage = [&shown](const std::string& message) {
    if (shown.find(message) == std::string::npos) shown += message + "\n";
  };
  engine.AddSeriesValues("close", kClose, 6);
  engine.AddSeriesValues("date", kDate, 6);
  engine.AddSeriesValues("time", kTime, 6);
  if (withVolume) engine.AddSeriesValues("vol", kVol, 6);

  TFormulaCheck check;
  check.Ok = engine.CompileText(text);
  // The last error also holds what a failing function left without a box.
  std::string messages = shown;
  const std::string& last = engine.LastError();
  if (!last.empty() && messages.find(last) == std::string::npos) messages += last + "\n";
  while (!messages.empty() && messages.back() == '\n') messages.pop_back();
  check.Messages = messages;
  return check;
}
