#pragma once
// The function table of one formula engine: names in lower case, in
// registration order, each with its handler (none for keywords and series
// names) and the engine that owns it.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TGS;
class TCall;

// Every built-in has this one signature; it returns success.
using TFormulaHandler = bool (*)(TCall& call);

// How a function's value at bar i depends on the bars of its arguments. It
// decides whether a tick may update a program from its last bars (every kind
// but Whole computes bars from any bar on, given its own earlier results),
// and which results need keeping beyond the block of bars being computed.
enum class TDependence : uint8_t {
  Constant,    // no series: a parameter or drawing record that no bar changes
  Bar,         // bar i of its arguments only, each read as a series or value
  Window,      // a bounded window of its arguments' bars up to i (perhaps
               // through running sums it keeps), never its own earlier results
  Smoothing,   // bar i of its first argument (the others read as numbers)
               // and its own value at bar i-1
  Running,     // its arguments' bars up to i and its own value at bar i-1
  Recurrence,  // bar i and its own earlier values, with the state it keeps
  Whole,       // the whole series, later bars included: a tick runs in full
};

struct TFuncEntry {
  std::string Name;  // lower case
  std::string Help;  // empty: the editor keeps its own help text
  TFormulaHandler Handler = nullptr;
  TGS* Owner = nullptr;
  TDependence Dependence = TDependence::Whole;
};

class TFunclist {
 public:
  static constexpr int kCapacity = 400;
  static constexpr int kRegistrationLimit = 396;

  // Appends an entry. Refuses a name already present ("函数表已存在:" + name
  // in `error`) and, silently, any entry once 396 exist.
  bool Register(std::string_view name, TFormulaHandler handler, TDependence dependence, TGS* owner,
                std::string* error = nullptr);
  // Without regard to case; null when absent.
  const TFuncEntry* Find(std::string_view name) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  const TFuncEntry& Entry(int index) const { return entries_.at(index); }
  // The names in registration order, lower case.
  std::vector<std::string> Names() const;

 private:
  std::vector<TFuncEntry> entries_;
  std::unordered_map<std::string, size_t> index_;
};
