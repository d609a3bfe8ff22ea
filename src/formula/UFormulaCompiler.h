#pragma once
// Compilation of formula source text into the compiled program: a flat list
// of one-operation text lines (one binary operation, one call, or a copy),
// with temporaries "@_<line>_<k>" and "L_<line>_<k>" for sub-expressions.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TCompileResult {
  bool Ok = false;
  std::vector<std::string> Program;
  std::string Error;  // the messages appended while compiling
  std::string Shown;  // a message the engine shows to the user, if any
};

// `isFunction` answers whether an upper-case name is in the function table.
TCompileResult CompileFormula(std::string_view text,
                              const std::function<bool(std::string_view)>& isFunction);

// At most this many statements of one source line are compiled.
constexpr int kMaxStatementsPerLine = 100;
