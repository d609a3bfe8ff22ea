#pragma once
// The check the formula editors offer: a text compiled, and so run, by a
// fresh engine over six sample bars, with every message the engine gives.
#include <string>
#include <string_view>

struct TFormulaCheck {
  bool Ok = false;       // compilation succeeded
  std::string Messages;  // the engine's messages (compilation and run), one a line
};

// `withVolume` adds the sample volume 100 … 105 (what the formula editor
// checks against; the definition dialog's check has none).
TFormulaCheck CheckFormulaText(std::string_view text, bool withVolume);
