#include "formula/UGS.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"
#include "Public/UTextCodec.h"
#include "Public/UUserInteraction.h"
#include "formula/UFormulaCompiler.h"
#include "formula/UFormulaFunctions.h"
#include "formula/UFormulaText.h"

using namespace formula_text;

static_assert(std::endian::native == std::endian::little, "the raw-data file is little-endian");

namespace {

enum class TDerived : uint8_t { None, DateToDay, Year, Month, Day, Week, Hour, Minute, FromOpen };
enum class TInstrKind : uint8_t { Skip, Header, Call, Binary, Operand };
enum class THeader : uint8_t { Name, Title, DrawK, Ignored };
enum class TBinOp : uint8_t { Add, Sub, Mul, Div, Gt, Ge, Lt, Le, Eq, And, Or, Pow };

TDerived DerivedKind(std::string_view name) {
  static const std::pair<const char*, TDerived> kNames[] = {
      {"datetoday", TDerived::DateToDay}, {"year", TDerived::Year},
      {"month", TDerived::Month},         {"day", TDerived::Day},
      {"week", TDerived::Week},           {"hour", TDerived::Hour},
      {"minute", TDerived::Minute},       {"fromopen", TDerived::FromOpen}};
  for (const auto& [n, kind] : kNames)
    if (name == n) return kind;
  return TDerived::None;
}

struct TDateFields {
  int64_t Year, Month, Day;
};
TDateFields SplitDate(double date) {
  int64_t v = std::clamp<int64_t>(TruncToInt64(date), -99999999999, 99999999999);
  return {v / 10000, (v / 100) % 100, v % 100};
}

std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

template <class F>
[[gnu::always_inline]] inline void Apply2(const TValueRef& a, const TValueRef& b, double* out,
                                          int from, int n, F f) {
  if (a.Series && b.Series) {
    const double* x = a.Series;
    const double* y = b.Series;
    for (int i = from; i < n; ++i) out[i] = f(x[i], y[i]);
  } else if (a.Series) {
    const double* x = a.Series;
    const double c = b.Constant;
    for (int i = from; i < n; ++i) out[i] = f(x[i], c);
  } else if (b.Series) {
    const double c = a.Constant;
    const double* y = b.Series;
    for (int i = from; i < n; ++i) out[i] = f(c, y[i]);
  } else {
    std::fill(out + from, out + n, f(a.Constant, b.Constant));
  }
}

// Sizes a series to n values; a tick that adds a bar takes the quick way.
[[gnu::noinline]] void Resize(std::vector<double>& values, size_t n) {
  if (n == values.size() + 1) {
    values.push_back(0);
    // The bars of the next ticks: their memory is fetched now, not when a
    // tick is waiting for it.
    __builtin_prefetch(values.data() + n + 8, 1);
  } else {
    values.resize(n);
  }
}
[[gnu::always_inline]] inline void SizeTo(std::vector<double>& values, size_t n) {
  if (values.size() != n) Resize(values, n);
}

// out = a op b on bars from..n-1; false when a power has no finite value.
[[gnu::always_inline]] inline bool ApplyOperation(TBinOp op, const TValueRef& a, const TValueRef& b,
                                                  double* out, int from, int n) {
  switch (op) {
    case TBinOp::Add:
      Apply2(a, b, out, from, n, [](double x, double y) { return x + y; });
      break;
    case TBinOp::Sub:
      Apply2(a, b, out, from, n, [](double x, double y) { return x - y; });
      break;
    case TBinOp::Mul:
      Apply2(a, b, out, from, n, [](double x, double y) { return x * y; });
      break;
    case TBinOp::Div:
      // Written without a branch so the loop vectorises.
      Apply2(a, b, out, from, n, [](double x, double y) {
        const double q = x / (y == 0 ? 1.0 : y);
        return y == 0 ? 0.0 : q;
      });
      break;
    case TBinOp::Gt:
      Apply2(a, b, out, from, n, [](double x, double y) { return x > y ? 1.0 : 0.0; });
      break;
    case TBinOp::Ge:
      Apply2(a, b, out, from, n, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
      break;
    case TBinOp::Lt:
      Apply2(a, b, out, from, n, [](double x, double y) { return x < y ? 1.0 : 0.0; });
      break;
    case TBinOp::Le:
      Apply2(a, b, out, from, n, [](double x, double y) { return x <= y ? 1.0 : 0.0; });
      break;
    case TBinOp::Eq:
      Apply2(a, b, out, from, n, [](double x, double y) { return x == y ? 1.0 : 0.0; });
      break;
    case TBinOp::And:
      Apply2(a, b, out, from, n, [](double x, double y) {
        return static_cast<double>(TruncToInt64(x) & TruncToInt64(y));
      });
      break;
    case TBinOp::Or:
      Apply2(a, b, out, from, n, [](double x, double y) {
        return static_cast<double>(TruncToInt64(x) | TruncToInt64(y));
      });
      break;
    case TBinOp::Pow:
      Apply2(a, b, out, from, n, [](double x, double y) { return std::pow(x, y); });
      for (int i = from; i < n; ++i)
        if (!std::isfinite(out[i])) return false;
      break;
  }
  return true;
}

// Bars of a pass: in blocks of this many (a multiple of four) the lines'
// series stay in the second-level cache while every line runs over them.
// Smaller blocks measured slower: a line's call then costs more than the
// misses they save, since writing the results dominates.
constexpr int kBlockBars = 2048;
// Bars before a block buffer's first that a line computing from its own
// value at the bar before finds there: what it left at the end of its
// last pass (TCarry).
constexpr int kCarryBars = 8;
// Bars a call's kept state may keep before those a pass needs, so that
// ticks do not move it each time a bar is added.
constexpr int kKeptSlack = 64;
// Bars a scratch buffer or kept state grows by beyond those a pass needs.
constexpr int kRoomAhead = 64;
// RunBinary's line for a result that is not committed.
constexpr size_t kNoCommit = ~size_t{0};
// A pass that must give way to a run over all bars at once.
constexpr int kRedoInFull = -2;

const std::string kOverflowMessage = "数据长度大于 15000 溢出!";

}  // namespace

// ---- Internal program ------------------------------------------------------

// What a run reads of a name comes first.
struct TGS::TSymbol {
  const Tbian* Raw = nullptr;
  // The values the name has now: the result of the line that assigned it
  // last in this run so far (after a run, in that run; the passes of an
  // update go on from it).
  const Tbian* Current = nullptr;
  const Tbian* Alias = nullptr;
  TDerived Derived = TDerived::None;
  bool Listed = false;  // in the computed-series order
  bool HasParam = false;
  bool ParamIsNumber = false;
  bool HasBlockLine = false;  // the line computing it last keeps its result block by block
  int Index = 0;
  double ParamNumber = 0;
  uint64_t DerivedPass = 0;  // the pass that computed its bars
  std::string Name;
  Tbian DerivedValues;
};

// The bars of a call's kept state that a pass needs: a window that moves
// with the passes, so a long history keeps no more than a block of them.
struct TKeptState {
  std::vector<double> Values;  // with room for the bars of the next ticks
  int First = 0;               // the bar of Values[0]
  int End = 0;                 // the bar after those the last pass reached
};

// The last bars a line keeping its result in a block buffer computed, for
// the next pass of a function that reads its own value at the bar before:
// bars First .. End-1, each at Bars[bar % kCarryBars].
struct TCarry {
  double Bars[kCarryBars] = {};
  int First = 0;
  int End = 0;
};

// What a run reads of a line comes first, the texts after it: a pass over
// a tick's bars reads the first cache line of each line it runs.
struct TGS::TInstr {
  TInstrKind Kind = TInstrKind::Skip;
  THeader Header = THeader::Ignored;
  TBinOp Op = TBinOp::Add;
  bool Named = false;
  bool IsOutput = false;
  int Target = -1;
  int BlockSlot = -1;          // the block buffer of its result, or -1 (TGS::blocks_)
  bool ResultInBlock = false;  // its last result went to its block buffer
  bool SoleProducer = false;   // no other line computes its target
  bool Carried = false;        // in a block buffer, reading its value at the bar before
  TDependence Dependence = TDependence::Whole;  // a call's, as the table says
  TFormulaHandler Handler = nullptr;            // a call's; null when unknown
  // Its operands in TGS::operands_: a call's arguments, an operation's
  // two sides, an operand line's one.
  int FirstOperand = 0;
  int OperandCount = 0;
  Tbian Result;                  // what the line computed for its target
  std::vector<TKeptState> Kept;  // a call's kept state (TCall::Kept)
  TCarry Carry;
  const TFuncEntry* Func = nullptr;
  TOutputRecord Output;  // the syline record of an output or an unnamed operand
  std::string HeaderValue;
  std::string FuncName;
  std::string Style;
};

// What an operation of a later pass reads on one side.
struct TPlanSide {
  enum : int { kRaw = -1, kNumber = -2 };
  int Line = kNumber;  // a line's result in this pass, or kRaw, or kNumber
  union {
    const Tbian* Raw;  // a raw series, read directly while it covers every bar
    double Number;
  };
  TPlanSide() : Number(0) {}
};

// A line as a later pass runs it. An operation whose sides are a line's
// result, a raw series or a number is read through them, and a function
// that computes bars is called with its result buffer at hand; any other
// line runs as in the pass from bar 0 (RunLine).
struct TGS::TStep {
  enum TKind : uint8_t { Line, Operation, Call };
  int Index = 0;  // of the line
  TKind Kind = Line;
  TBinOp Op = TBinOp::Add;
  TFormulaHandler Handler = nullptr;
  TPlanSide Sides[2];
};

// ---- Raw series --------------------------------------------------------------

Tbian* TRawSeriesList::Find(std::string_view lowerName) const {
  for (const auto& s : items_)
    if (s->Name == lowerName) return s.get();
  return nullptr;
}

Tbian* TRawSeriesList::Create(const std::string& lowerName) {
  items_.push_back(std::make_unique<Tbian>());
  items_.back()->Name = lowerName;
  ++version_;
  return items_.back().get();
}

void TRawSeriesList::Clear() {
  items_.clear();
  ++version_;
}

// ---- Engine ------------------------------------------------------------------

TGS::TGS(TGS* sharing) {
  if (sharing) {
    raw_ = sharing->raw_;
    ownsRaw_ = false;
  } else {
    raw_ = std::make_shared<TRawSeriesList>();
  }
  for (const auto& b : Builtins()) funclist_.Register(b.Name, b.Handler, b.Dependence, this);
}

TGS::~TGS() = default;

void TGS::ShowMessage(const std::string& text) {
  if (OnShowMessage)
    OnShowMessage(text);
  else
    ShowInfo(nullptr, text);
}

bool TGS::CompileText(std::string_view text) {
  return CompileSource(text, {});
}

bool TGS::CompileFile(const std::string& path) {
  std::string bytes, error;
  const TCappedRead read = ReadFileCapped(path, file_cap::kIndicators, bytes, &error);
  if (read == TCappedRead::Missing) {
    ShowMessage("公式文件: " + path + " 不存在!");
    return false;
  }
  if (read != TCappedRead::Read) {
    ShowMessage("公式文件: " + error);
    return false;
  }
  return CompileSource(IsValidUtf8(bytes) ? bytes : GbkToUtf8(bytes), path);
}

bool TGS::CompileSource(std::string_view text, const std::string& path) {
  if (Trim(text).empty()) {
    lastError_ = "程序长度不能为空!";
    ShowMessage(lastError_);
    return false;
  }
  lastError_.clear();
  TCompileResult r =
      CompileFormula(text, [this](std::string_view name) { return funclist_.Find(name); });
  lastError_ += r.Error;
  if (!r.Shown.empty()) ShowMessage(r.Shown);
  if (!r.Ok) return false;
  if (r.Program.empty()) return true;
  ClearProgram();
  program_ = std::move(r.Program);
  sourceText_ = std::string(text);
  formulaFile_ = path;
  Translate();
  Run();
  return true;
}

void TGS::ClearProgram() {
  program_.clear();
  ClearLines();
  sourceText_.clear();
  formulaFile_.clear();
  ResetComputed();
  symbols_.clear();
  symbolAt_.clear();
  symbolIndex_.clear();
  boundVersion_ = 0;
}

void TGS::ResetComputed() {
  for (auto& s : symbols_) {
    s.Current = nullptr;
    s.Listed = false;
    s.DerivedValues.Values.clear();
    s.DerivedPass = 0;
    s.HasParam = false;
  }
  for (auto& in : instrs_) {
    in.Result.Values.clear();
    in.ResultInBlock = false;
    in.Kept.clear();
    in.Carry = {};
  }
  for (auto& copy : operandCopies_) copy.clear();
  computedOrder_.clear();
  upToDate_ = false;
  partial_ = false;
  outputs_.clear();
  params_.clear();
  slots_.clear();
  techName_.clear();
  techTitle_.clear();
  drawK_ = TDrawK::Unset;
}

int TGS::SymbolFor(std::string_view lowerName) {
  std::string key(lowerName);
  if (auto it = symbolIndex_.find(key); it != symbolIndex_.end()) return it->second;
  int index = static_cast<int>(symbols_.size());
  TSymbol& s = symbols_.emplace_back();
  symbolAt_.push_back(&s);
  s.Name = key;
  s.Index = index;
  s.DerivedValues.Name = key;
  s.Derived = DerivedKind(key);
  symbolIndex_.emplace(std::move(key), index);
  boundVersion_ = 0;  // bind the newcomer on next use
  return index;
}

void TGS::ClearLines() {
  instrs_.clear();
  operands_.clear();
  operandTexts_.clear();
  operandCopies_.clear();
}

std::span<TOperand> TGS::OperandsOf(const TInstr& in) {
  return {operands_.data() + in.FirstOperand, static_cast<size_t>(in.OperandCount)};
}

int TGS::AddOperand(const std::string& text) {
  TOperand& op = operands_.emplace_back(MakeOperand(text));
  op.Index = static_cast<int>(operands_.size()) - 1;
  operandTexts_.push_back(text);
  operandCopies_.emplace_back();
  return op.Index;
}

TOperand TGS::MakeOperand(const std::string& text) {
  TOperand op;
  if (text.empty() || text[0] == '\'') return op;
  if (ParseNumber(text, op.Literal)) {
    op.IsLiteral = true;
    return op;
  }
  std::string_view name = text;
  if (name[0] == '-') {
    op.Negated = true;
    name.remove_prefix(1);
  }
  if (!name.empty()) op.Symbol = SymbolFor(name);
  return op;
}

std::string TGS::NextDefaultColourStyle(const std::string& style) {
  static const char* const kTurn[] = {"colorwhite", "coloryellow", "colormagenta",
                                      "colorgreen", "colorgray",   "colorblue"};
  if (style.find("color") != std::string::npos) return style;
  std::string out = std::string(kTurn[colourTurn_]) + "," + style;
  colourTurn_ = (colourTurn_ + 1) % 6;
  return out;
}

static TOutputRecord SylineRecord(const std::string& name, const std::string& style) {
  TOutputRecord r;
  r.Kind = "syline";
  r.Args = {name};
  r.Style = style;
  r.Text = "syline=" + name + "::" + style;
  return r;
}

bool TGS::Translate() {
  ClearLines();
  instrs_.resize(program_.size());
  colourTurn_ = 0;
  for (size_t i = 0; i < program_.size(); ++i) {
    TInstr& in = instrs_[i];
    std::string line = Trim(LowerOutsideQuotes(program_[i]));
    if (line.empty() || line[0] == '#' || line[0] == '*' || line[0] == '{') continue;
    TAssignment a = FindAssignment(line);
    std::string target;
    std::string expr = line;
    if (a.Pos != npos) {
      target = Trim(line.substr(0, a.Pos));
      expr = line.substr(a.Pos + a.Length);
      in.Named = true;
      in.IsOutput = a.Length == 1 && line[a.Pos] == ':';
    }
    if (size_t st = StyleStart(expr); st != npos) {
      in.Style = expr.substr(st + 1);
      expr.erase(st);
    }
    expr = Trim(expr);
    if (in.Named) {
      static const std::pair<const char*, THeader> kHeaders[] = {{"techname", THeader::Name},
                                                                 {"techtitle", THeader::Title},
                                                                 {"drawk", THeader::DrawK},
                                                                 {"techgroup", THeader::Ignored},
                                                                 {"techwin", THeader::Ignored}};
      bool header = false;
      for (const auto& [name, kind] : kHeaders) {
        if (target == name) {
          in.Kind = TInstrKind::Header;
          in.Header = kind;
          in.HeaderValue = expr;
          header = true;
        }
      }
      if (header) continue;
    }
    const std::string targetName = in.Named ? target : "@tt_" + std::to_string(i);
    if (in.IsOutput) in.Output = SylineRecord(target, NextDefaultColourStyle(in.Style));

    std::string masked = MaskQuotes(expr);
    size_t open = masked.find('(');
    if (open != npos && masked.find(')', open) != npos) {
      in.Kind = TInstrKind::Call;
      in.FuncName = Trim(expr.substr(0, open));
      in.Func = funclist_.Find(in.FuncName);
      if (in.Func) {
        in.Handler = in.Func->Handler;
        in.Dependence = in.Func->Dependence;
      }
      size_t close = masked.rfind(')');
      std::vector<std::string> args = SplitArguments(expr.substr(open + 1, close - open - 1));
      if (args.size() > static_cast<size_t>(kMaxCallArguments)) args.resize(kMaxCallArguments);
      in.FirstOperand = static_cast<int>(operands_.size());
      for (auto& arg : args) AddOperand(Trim(arg));
      in.OperandCount = static_cast<int>(args.size());
      in.Target = SymbolFor(targetName);
      continue;
    }

    // One binary operation: the first operator found in this order decides.
    static const std::pair<const char*, TBinOp> kOps[] = {
        {">=", TBinOp::Ge}, {"<=", TBinOp::Le}, {"+", TBinOp::Add}, {"*", TBinOp::Mul},
        {"/", TBinOp::Div}, {"<", TBinOp::Lt},  {">", TBinOp::Gt},  {"=", TBinOp::Eq},
        {"|", TBinOp::Or},  {"&", TBinOp::And}, {"^", TBinOp::Pow}, {"-", TBinOp::Sub}};
    size_t at = npos, width = 0;
    for (const auto& [text, op] : kOps) {
      size_t p = masked.find(text);
      // A '-' that starts an operand is its sign.
      while (p != npos && op == TBinOp::Sub && (p == 0 || IsOperatorChar(masked[p - 1])))
        p = masked.find('-', p + 1);
      if (p == npos) continue;
      at = p;
      width = std::strlen(text);
      if (op == TBinOp::And && p + 1 < masked.size() && masked[p + 1] == '&') width = 2;
      in.Op = op;
      break;
    }
    if (at != npos) {
      in.Kind = TInstrKind::Binary;
      in.FirstOperand = AddOperand(Trim(expr.substr(0, at)));
      AddOperand(Trim(expr.substr(at + width)));
      in.OperandCount = 2;
      in.Target = SymbolFor(targetName);
      continue;
    }
    in.Kind = TInstrKind::Operand;
    in.FirstOperand = AddOperand(expr);
    in.OperandCount = 1;
    if (in.Named)
      in.Target = SymbolFor(target);
    else
      in.Output = SylineRecord(expr, NextDefaultColourStyle(in.Style));
  }
  AnalyseProgram();
  return true;
}

void TGS::AnalyseProgram() {
  // A line may be updated from a late bar when the earlier bars of what it
  // reads are final: a computed name is read only after the line that
  // first assigns it, and no function depends on later bars. A name that
  // some line computes as a series but the line before the read defines as
  // a number reads that number in the pass from bar 0, where a later pass
  // would find the series computed after it: a program with such a read
  // runs in full.
  auto producesSeries = [](const TInstr& in) {
    return in.Kind == TInstrKind::Binary ||
           (in.Kind == TInstrKind::Call && in.Func && in.Func->Dependence != TDependence::Constant);
  };
  updatable_ = true;
  upToDate_ = false;
  planStale_ = true;
  std::vector<int> assignments(symbols_.size(), 0), lastAssigned(symbols_.size(), -1);
  std::vector<char> computedAsSeries(symbols_.size(), 0);
  for (auto& s : symbols_) s.HasBlockLine = false;
  for (auto& in : instrs_) {
    if (in.Target < 0) continue;
    in.Result.Name = symbolAt_[in.Target]->Name;
    ++assignments[in.Target];
    if (producesSeries(in)) computedAsSeries[in.Target] = 1;
  }
  for (auto& in : instrs_) in.SoleProducer = in.Target >= 0 && assignments[in.Target] == 1;
  for (size_t i = 0; i < instrs_.size(); ++i) {
    const TInstr& in = instrs_[i];
    if (in.Kind == TInstrKind::Call && in.Func && in.Func->Dependence == TDependence::Whole)
      updatable_ = false;
    auto read = [&](const TOperand& op) {
      if (op.Symbol < 0 || assignments[op.Symbol] == 0) return;
      const int producer = lastAssigned[op.Symbol];
      if (producer < 0 || (computedAsSeries[op.Symbol] && !producesSeries(instrs_[producer])))
        updatable_ = false;
    };
    for (const auto& op : OperandsOf(in)) read(op);
    if (in.Target >= 0) lastAssigned[in.Target] = static_cast<int>(i);
  }
  if (!updatable_) return;
  // A name read is then the result of one known line; that line's result
  // is read directly when it is sure to be a series (an operation, or a
  // function that computes one), not a parameter. A line whose result is
  // only read so, at the bar being computed, needs its values only while
  // the block runs, unless its name is read otherwise (as a number, by the
  // output list or a drawing record).
  std::fill(lastAssigned.begin(), lastAssigned.end(), -1);
  std::vector<char> nameAtBar(symbols_.size(), 1), lineAtBar(instrs_.size(), 1);
  std::vector<int> lastReader(instrs_.size(), -1);
  for (size_t i = 0; i < instrs_.size(); ++i) {
    TInstr& in = instrs_[i];
    const bool atBar =
        in.Kind == TInstrKind::Binary || (in.Kind == TInstrKind::Operand && in.Named) ||
        (in.Kind == TInstrKind::Call && in.Func && in.Func->Dependence == TDependence::Bar);
    // A smoothing reads its first argument at the bar, the others as numbers.
    const bool firstAtBar = atBar || (in.Kind == TInstrKind::Call && in.Func &&
                                      in.Func->Dependence == TDependence::Smoothing);
    auto bind = [&](TOperand& op) {
      if (op.Symbol < 0) return;
      const bool readsAtBar = atBar || (firstAtBar && op.Index == in.FirstOperand);
      const int producer = lastAssigned[op.Symbol];
      if (producer >= 0 && producesSeries(instrs_[producer])) {
        op.Producer = producer;
        lastReader[producer] = static_cast<int>(i);
        if (!readsAtBar) lineAtBar[producer] = 0;
      } else {
        nameAtBar[op.Symbol] = 0;
      }
      if (in.Kind == TInstrKind::Call && in.Dependence == TDependence::Constant)
        nameAtBar[op.Symbol] = 0;  // a drawing record's name, which the chart reads
    };
    for (auto& op : OperandsOf(in)) bind(op);
    if (in.Target < 0) continue;
    lastAssigned[in.Target] = static_cast<int>(i);
    if (in.IsOutput) nameAtBar[in.Target] = 0;
  }
  // Lines computed bar by bar without their own earlier results share
  // buffers: one is free again once the last line reading it has run.
  std::vector<int> busyUntil;
  for (size_t i = 0; i < instrs_.size(); ++i) {
    TInstr& in = instrs_[i];
    const TDependence dependence =
        in.Kind == TInstrKind::Call && in.Func ? in.Func->Dependence : TDependence::Whole;
    const bool ownBarsOnly = in.Kind == TInstrKind::Binary || dependence == TDependence::Bar ||
                             dependence == TDependence::Window;
    // Its value at the bar before comes with it from block to block.
    const bool carried = dependence == TDependence::Smoothing || dependence == TDependence::Running;
    in.Carried = false;
    if (in.Target < 0 || !nameAtBar[in.Target] || !lineAtBar[i] || !(ownBarsOnly || carried))
      continue;
    in.Carried = carried;
    // The name's values after a run are those of the line computing it last.
    if (lastAssigned[in.Target] == static_cast<int>(i)) symbolAt_[in.Target]->HasBlockLine = true;
    const int line = static_cast<int>(i);
    size_t slot = 0;
    while (slot < busyUntil.size() && busyUntil[slot] >= line) ++slot;
    if (slot == busyUntil.size()) busyUntil.push_back(0);
    busyUntil[slot] = std::max(line, lastReader[i]);
    in.BlockSlot = static_cast<int>(slot);
  }
  blocks_.resize(busyUntil.size());
  for (auto& block : blocks_) block.resize(kCarryBars + kBlockBars);
}

// ---- Data --------------------------------------------------------------------

bool TGS::AddSeriesValues(std::string_view name, const double* values, int count) {
  if (count < 0 || (count > 0 && !values)) return false;
  std::string key = ToLower(name);
  Tbian* s = raw_->Find(key);
  if (!s) {
    if (count > kSeriesRoom) {
      lastError_ = kOverflowMessage;
      return false;
    }
    s = raw_->Create(key);
    s->Values.assign(values, values + count);
    return true;
  }
  if (count > kMaxSeriesValues - 1 || s->Count() + count > kSeriesRoom) {
    lastError_ = kOverflowMessage;
    return false;
  }
  s->Values.insert(s->Values.end(), values, values + count);
  return true;
}

bool TGS::SetValue(std::string_view name, double value, bool append) {
  // A tick names its series in lower case, as they were fed.
  Tbian* s = raw_->Find(name);
  if (!s) {
    std::string key = ToLower(name);
    s = raw_->Find(key);
    if (!s) s = raw_->Create(key);
  }
  const bool grows = append || s->Values.empty();
  // A full series still takes ticks on its last bar.
  if (grows && s->Count() >= kMaxSeriesValues) {
    lastError_ = kOverflowMessage;
    return false;
  }
  if (grows) {
    s->Values.push_back(value);
  } else {
    s->Values.back() = value;
    raw_->NoteReplaced();
  }
  return true;
}

void TGS::ClearData() {
  if (ownsRaw_) raw_->Clear();
  ResetComputed();
}

int TGS::DataLength() const {
  return raw_->Items().empty() ? 0 : raw_->Items().front()->Count();
}

// ---- Names ---------------------------------------------------------------------

void TGS::BindSymbols() {
  if (boundVersion_ == raw_->Version()) return;
  for (auto& s : symbols_) {
    s.Raw = raw_->Find(s.Name);
    s.Alias = nullptr;
    static const std::pair<const char*, const char*> kAliases[] = {
        {"h", "high"}, {"l", "low"},     {"o", "open"},  {"c", "close"},
        {"v", "vol"},  {"high", "high"}, {"low", "low"}, {"open", "open"}};
    for (const auto& [alias, series] : kAliases) {
      if (s.Name != alias) continue;
      s.Alias = raw_->Find(series);
      // Without high, low or open the close stands in.
      if (!s.Alias && std::strcmp(series, "vol") != 0) s.Alias = raw_->Find("close");
    }
  }
  // A raw series comes before a computed one of the same name.
  for (auto& in : instrs_) {
    auto bind = [&](TOperand& op) {
      op.Raw = op.Symbol >= 0 ? symbolAt_[op.Symbol]->Raw : nullptr;
      op.ReadsProducer = op.Producer >= 0 && !op.Raw;
    };
    for (auto& op : OperandsOf(in)) bind(op);
  }
  boundVersion_ = raw_->Version();
  planStale_ = true;
}

const Tbian* TGS::SymbolSeries(TSymbol& s) {
  if (s.Raw) return s.Raw;
  if (s.Current) return s.Current;
  if (s.Alias) return s.Alias;
  if (s.Derived != TDerived::None) return DerivedSeries(s);
  return nullptr;
}

const Tbian* TGS::DerivedSeries(TSymbol& s) {
  if (inRun_ && s.DerivedPass == passCount_) return &s.DerivedValues;
  const bool fromTime = s.Derived == TDerived::Hour || s.Derived == TDerived::Minute ||
                        s.Derived == TDerived::FromOpen;
  int src = SymbolFor(fromTime ? "time" : "date");
  BindSymbols();
  TSymbol& source = *symbolAt_[src];
  const Tbian* from = source.Raw ? source.Raw : source.Current;
  if (!from) return nullptr;
  auto& out = s.DerivedValues.Values;
  out.resize(from->Values.size());
  // In a run, the bars of the pass; earlier bars are already there.
  const int count = static_cast<int>(out.size());
  const int first = inRun_ ? std::min(from_, count) : 0;
  const int last = inRun_ ? std::min(length_, count) : count;
  const int64_t base = DaysFromCivil(1990, 12, 19);
  for (int i = first; i < last; ++i) {
    const double v = from->Values[i];
    if (fromTime) {
      int64_t t = std::clamp<int64_t>(TruncToInt64(v), -999999999, 999999999);
      int64_t hour = t / 100, minute = t % 100;
      out[i] = static_cast<double>(s.Derived == TDerived::Hour     ? hour
                                   : s.Derived == TDerived::Minute ? minute
                                                                   : hour * 60 + minute - 570);
      continue;
    }
    TDateFields d = SplitDate(v);
    int64_t days = DaysFromCivil(d.Year, d.Month, d.Day);
    switch (s.Derived) {
      case TDerived::DateToDay:
        out[i] = static_cast<double>(days - base);
        break;
      case TDerived::Year:
        out[i] = static_cast<double>(d.Year);
        break;
      case TDerived::Month:
        out[i] = static_cast<double>(d.Month);
        break;
      case TDerived::Day:
        out[i] = static_cast<double>(d.Day);
        break;
      default: {
        int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
        out[i] = static_cast<double>((w < 0 ? w + 7 : w) + 1);
      }
    }
  }
  if (inRun_) s.DerivedPass = passCount_;
  if (!s.Listed) {
    s.Listed = true;
    computedOrder_.push_back(s.Index);
  }
  return &s.DerivedValues;
}

void TGS::MarkLive(TSymbol& s) {
  if (!s.Listed) {
    s.Listed = true;
    computedOrder_.push_back(s.Index);
  }
}

double* TGS::Scratch() {
  if (scratchUsed_ == scratch_.size()) scratch_.emplace_back();
  auto& buf = scratch_[scratchUsed_++];
  // Room for the bars of the next ticks too.
  if (buf.size() < static_cast<size_t>(length_)) buf.resize(length_ + kRoomAhead);
  return buf.data();
}

const double* TGS::OperandSeriesSlow(TOperand& op) {
  const double* p = nullptr;
  int count = 0;
  if (inPlace_ && op.ReadsProducer) {
    const TInstr& producer = instrs_[op.Producer];
    if (InBlock(producer)) {
      p = BlockBuffer(producer);
      count = dataLength_;
    } else {
      p = producer.Result.Values.data();
      count = producer.Result.Count();
    }
  } else {
    if (op.Symbol < 0) return nullptr;
    const Tbian* s = op.Raw ? op.Raw : SymbolSeries(*symbolAt_[op.Symbol]);
    if (!s) return nullptr;
    p = s->Values.data();
    count = s->Count();
  }
  if (count >= dataLength_ && !op.Negated) return p;
  // A shorter series reads as 0 past its end. The copy lives with the
  // operand, so a pass fills only its own bars.
  auto& copy = operandCopies_[op.Index];
  SizeTo(copy, dataLength_);
  const double sign = op.Negated ? -1.0 : 1.0;
  for (int i = from_; i < length_; ++i) copy[i] = i < count ? sign * p[i] : 0.0;
  return copy.data();
}

bool TGS::OperandNumberSlow(TOperand& op, double& value) {
  if (op.Symbol < 0) return false;
  TSymbol& s = *symbolAt_[op.Symbol];
  if (const Tbian* series = SymbolSeries(s)) {
    value = series->Values.empty() ? 0 : series->Values.front();
  } else if (s.HasParam && s.ParamIsNumber) {
    value = s.ParamNumber;
  } else {
    return false;
  }
  if (op.Negated) value = -value;
  if (inRun_) {
    op.NumberKnown = rebuild_;
    op.Number = value;
  }
  return true;
}

const Tbian* TGS::FindSeries(std::string_view name) {
  std::string key = ToLower(name);
  if (const Tbian* s = raw_->Find(key)) return s;
  int index = SymbolFor(key);
  BindSymbols();
  if (partial_ && symbolAt_[index]->HasBlockLine) KeepAllResults();
  return SymbolSeries(*symbolAt_[index]);
}

bool TGS::NumberOf(std::string_view text, double& value) {
  std::string t = ToLower(Trim(text));
  if (ParseNumber(t, value)) return true;
  if (t.empty() || t[0] == '\'') return false;
  KeepAllResults();
  BindSymbols();
  TOperand op = MakeOperand(t);
  BindSymbols();
  return OperandNumber(op, value);
}

void TGS::SetParam(int symbol, const std::string& value) {
  TSymbol& s = *symbolAt_[symbol];
  params_.push_back(s.Name + "=" + value);
  s.HasParam = true;
  s.ParamIsNumber = ParseNumber(value, s.ParamNumber);
}

std::string TGS::ParamValue(std::string_view name) const {
  std::string key = ToLower(name) + "=";
  for (auto it = params_.rbegin(); it != params_.rend(); ++it)
    if (it->compare(0, key.size(), key) == 0) return it->substr(key.size());
  return {};
}

std::vector<const Tbian*> TGS::ComputedSeries() {
  KeepAllResults();
  std::vector<const Tbian*> list;
  for (int index : computedOrder_) {
    const TSymbol& s = *symbolAt_[index];
    list.push_back(s.Current ? s.Current : &s.DerivedValues);
  }
  return list;
}

// ---- Run -------------------------------------------------------------------------

int TGS::Run() {
  if (instrs_.empty() || DataLength() == 0) return -1;
  if (updatable_) {
    const int stopped = RunPassesFrom(0);
    if (stopped != kRedoInFull) return stopped;
  }
  return RunInFullOnce();
}

int TGS::RunIncremental() {
  if (instrs_.empty() || DataLength() == 0) return -1;
  if (const int from = UpdateStart(); from >= 0) {
    const int stopped = RunPassesFrom(from);
    if (stopped != kRedoInFull) return stopped;
  }
  // As Run() goes, so that a line that stops leaves what it wrote as there.
  return Run();
}

int TGS::UpdateStart() {
  const auto& items = raw_->Items();
  if (!updatable_ || !upToDate_ || raw_->Version() != runVersion_ ||
      items.size() != runCounts_.size() || items.empty())
    return -1;
  const int lastLength = runCounts_[0];
  const int length = DataLength();
  int first = lastLength;
  for (size_t k = 0; k < items.size(); ++k) {
    const int count = items[k]->Count();
    if (count < runCounts_[k]) return -1;
    // A series that covered every bar must still do so: bars past a shorter
    // series' end read as 0, and those were never read from it.
    if (runCounts_[k] >= lastLength && count < length) return -1;
    first = std::min(first, runCounts_[k]);
    runCounts_[k] = count;  // what the update covers (NoteCompletedRun)
  }
  countsNoted_ = true;
  // Ticks change the last bar and add bars; the groups of four of the
  // kernels start at multiples of four.
  if (raw_->Replaced() != runReplaced_) --first;
  return std::max(0, first) & ~3;
}

int TGS::RunPassesFrom(int from) {
  const size_t errorSize = lastError_.size();
  const int length = DataLength();
  const int all = static_cast<int>(instrs_.size());
  int stopped = all;
  fullRequested_ = false;
  for (int first = from; first < length && stopped == all && !fullRequested_;) {
    const int last = std::min(length, (first / kBlockBars + 1) * kBlockBars);
    stopped = RunPass(first, last, true);
    first = last;
  }
  if (stopped != all || fullRequested_) {
    // The run in full repeats a stop with its messages.
    lastError_.resize(errorSize);
    upToDate_ = false;
    return kRedoInFull;
  }
  NoteCompletedRun(stopped);
  return stopped;
}

int TGS::RunInFullOnce() {
  const int stopped = RunPass(0, DataLength(), false);
  NoteCompletedRun(stopped);
  return stopped;
}

void TGS::NoteCompletedRun(int stopped) {
  upToDate_ = updatable_ && stopped == static_cast<int>(instrs_.size());
  runVersion_ = raw_->Version();
  runReplaced_ = raw_->Replaced();
  if (!countsNoted_) {
    const auto& items = raw_->Items();
    runCounts_.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) runCounts_[k] = items[k]->Count();
  }
  countsNoted_ = false;
  // The lines after a stop did not run, so what they kept of a block is
  // nothing to show.
  if (!upToDate_) KeepAllResults();
}

[[gnu::always_inline]] inline bool TGS::InBlock(const TInstr& in) const {
  return in.BlockSlot >= 0 && blockPass_;
}

[[gnu::always_inline]] inline double* TGS::BlockBuffer(const TInstr& in) {
  // Indexed by bar, as every result is: bars from_ .. length_-1 of the pass.
  return blocks_[in.BlockSlot].data() + kCarryBars - from_;
}

void TGS::KeepAllResults() {
  if (!partial_ || inRun_) return;
  partial_ = false;
  const auto& items = raw_->Items();
  bool sameData = upToDate_ && raw_->Version() == runVersion_ && items.size() == runCounts_.size();
  for (size_t k = 0; sameData && k < items.size(); ++k)
    sameData = items[k]->Count() == runCounts_[k];
  if (!sameData) {
    // No longer computable as the run saw them: the names lose those
    // values, and the next run computes every line again.
    for (auto& in : instrs_) {
      if (!in.ResultInBlock) continue;
      in.ResultInBlock = false;
      TSymbol& t = *symbolAt_[in.Target];
      if (t.Current == &in.Result) t.Current = nullptr;
    }
    upToDate_ = false;
    return;
  }
  // Every bar of those lines again, in program order, from results that are
  // final; the arithmetic is per bar, so the bits are those of the blocks.
  const size_t errorSize = lastError_.size();
  from_ = 0;
  length_ = dataLength_ = DataLength();
  inPlace_ = true;
  blockPass_ = false;
  rebuild_ = false;
  ++passCount_;
  inRun_ = true;
  for (size_t i = 0; i < instrs_.size(); ++i) {
    TInstr& in = instrs_[i];
    if (in.BlockSlot < 0) continue;
    scratchUsed_ = 0;
    if (in.Kind == TInstrKind::Binary) {
      RunBinary(in, kNoCommit);
    } else {
      TCall call(*this, i, &operands_[in.FirstOperand], in.OperandCount, 0, length_,
                 ResultBuffer(in));
      in.Handler(call);
    }
  }
  inRun_ = false;
  lastError_.resize(errorSize);
  for (auto& in : instrs_) in.ResultInBlock = false;
}

int TGS::RunPass(int from, int to, bool inPlace) {
  from_ = from;
  length_ = to;
  dataLength_ = DataLength();
  inPlace_ = inPlace;
  blockPass_ = inPlace;
  rebuild_ = from == 0;
  fullRequested_ = false;
  ++passCount_;
  struct TInRun {
    bool& Flag;
    explicit TInRun(bool& flag) : Flag(flag) { Flag = true; }
    ~TInRun() { Flag = false; }
  } inRun(inRun_);
  // The list of a pass from bar 0 is rebuilt in place, reusing its records.
  struct TTrimOutputs {
    TGS& Engine;
    ~TTrimOutputs() {
      if (Engine.rebuild_) Engine.outputs_.resize(Engine.outputCount_);
    }
  } trim{*this};
  if (rebuild_) {
    planStale_ = true;  // numbers and parameters are read again
    outputCount_ = 0;
    params_.clear();
    slots_.clear();
    // A run starts from the data alone: no name keeps what an earlier run
    // gave it (a name defined as a number and then computed from itself
    // reads the number on every run).
    for (auto& s : symbols_) {
      s.HasParam = false;
      s.Current = nullptr;
    }
  }
  BindSymbols();
  if (!rebuild_) return RunLaterPass();
  lineOut_.assign(instrs_.size(), nullptr);
  for (size_t i = 0; i < instrs_.size(); ++i) {
    TInstr& in = instrs_[i];
    scratchUsed_ = 0;
    switch (in.Kind) {
      case TInstrKind::Skip:
        continue;
      case TInstrKind::Header:
        if (in.Header == THeader::Name)
          techName_ = in.HeaderValue;
        else if (in.Header == THeader::Title)
          techTitle_ = in.HeaderValue;
        else if (in.Header == THeader::DrawK)
          drawK_ = in.HeaderValue == "true" ? TDrawK::True : TDrawK::False;
        continue;
      default:
        break;
    }
    if (in.IsOutput) AddOutput(in.Output);
    if (!RunLine(i)) return static_cast<int>(i);
  }
  return static_cast<int>(instrs_.size());
}

int TGS::RunLaterPass() {
  if (planStale_) MakePlan();
  // Each step leaves its line's result in lineOut_, or null.
  for (const TStep& step : plan_) {
    scratchUsed_ = 0;
    if (step.Kind == TStep::Operation && RunOperation(step)) continue;
    lineOut_[step.Index] = nullptr;
    if (!(step.Kind == TStep::Call ? RunCall(step) : RunLine(step.Index))) return step.Index;
  }
  return static_cast<int>(instrs_.size());
}

// A later pass of a run keeps the headers, parameters and drawing records
// of its pass from bar 0, and names stay bound as that pass found them: it
// runs the lines that compute bars, a name shown as it is included (a date
// field computes its bars when read).
void TGS::MakePlan() {
  plan_.clear();
  for (int i = 0; i < static_cast<int>(instrs_.size()); ++i) {
    const TInstr& in = instrs_[i];
    const bool computes =
        in.Kind == TInstrKind::Binary ||
        (in.Kind == TInstrKind::Operand && operands_[in.FirstOperand].Symbol >= 0) ||
        (in.Kind == TInstrKind::Call && in.Dependence != TDependence::Constant);
    if (!computes) continue;
    TStep& step = plan_.emplace_back();
    step.Index = i;
    if (in.Kind == TInstrKind::Call && in.Handler) {
      step.Kind = TStep::Call;
      step.Handler = in.Handler;
    } else if (in.Kind == TInstrKind::Binary && in.Op != TBinOp::Pow) {
      const TOperand* sides = &operands_[in.FirstOperand];
      if (PlanSide(sides[0], step.Sides[0]) && PlanSide(sides[1], step.Sides[1])) {
        step.Kind = TStep::Operation;
        step.Op = in.Op;
      }
    }
  }
  planStale_ = false;
}

// As OperandValue reads the operand in a later pass of a run: bindings and
// the numbers of the pass from bar 0 stay.
bool TGS::PlanSide(const TOperand& op, TPlanSide& side) const {
  if (op.Negated) return false;
  if (op.IsLiteral) {
    side.Number = op.Literal;
  } else if (op.ReadsProducer) {
    side.Line = op.Producer;
  } else if (op.Raw) {
    side.Line = TPlanSide::kRaw;
    side.Raw = op.Raw;
  } else if (op.NumberKnown) {  // read as a number: it had no series
    side.Number = op.Number;
  } else {
    return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool TGS::SideValue(const TPlanSide& side, TValueRef& value) const {
  if (side.Line >= 0) {
    value.Series = lineOut_[side.Line];
    return value.Series != nullptr;
  }
  if (side.Line == TPlanSide::kRaw) {
    value.Series = side.Raw->Values.data();
    return side.Raw->Count() >= dataLength_;
  }
  value.Series = nullptr;
  value.Constant = side.Number;
  return true;
}

[[gnu::always_inline]] inline bool TGS::RunOperation(const TStep& step) {
  TValueRef a, b;
  if (!SideValue(step.Sides[0], a) || !SideValue(step.Sides[1], b)) return false;
  TInstr& in = instrs_[step.Index];
  double* out = ResultBuffer(in);
  ApplyOperation(step.Op, a, b, out, from_, length_);
  CommitLater(in, step.Index, out);
  return true;
}

[[gnu::always_inline]] inline bool TGS::RunCall(const TStep& step) {
  TInstr& in = instrs_[step.Index];
  double* out = ResultBuffer(in);
  bool computed;
  if (!CallHandler(in, step.Index, step.Handler, out, computed)) return false;
  if (computed) CommitLater(in, step.Index, out);
  return true;
}

[[gnu::always_inline]] inline bool TGS::CallHandler(TInstr& in, size_t line,
                                                    TFormulaHandler handler, double*& out,
                                                    bool& computed) {
  if (in.Carried && !RestoreCarry(in, out)) return false;
  TCall call(*this, line, &operands_[in.FirstOperand], in.OperandCount, from_, length_, out);
  if (!handler(call)) return false;
  computed = call.outUsed_;
  out = call.out_;
  if (in.Carried && computed) SaveCarry(in, out);
  return true;
}

// The bar before from_ of a carried line's block buffer, as its last pass
// left it; when that pass did not reach it, the whole program runs again
// from bar 0.
bool TGS::RestoreCarry(TInstr& in, double* out) {
  if (from_ == 0 || !blockPass_) return true;
  const TCarry& carry = in.Carry;
  const int bar = from_ - 1;
  if (bar < carry.First || bar >= carry.End) {
    fullRequested_ = true;
    return false;
  }
  out[bar] = carry.Bars[static_cast<unsigned>(bar) % kCarryBars];
  return true;
}

// The last bars the pass computed join those kept; a tick starts at most a
// group of four bars before the end, so kCarryBars of them are enough.
void TGS::SaveCarry(TInstr& in, const double* out) {
  TCarry& carry = in.Carry;
  const int from = blockPass_ ? from_ : 0;
  const int first = std::max(from, length_ - kCarryBars);
  for (int bar = first; bar < length_; ++bar)
    carry.Bars[static_cast<unsigned>(bar) % kCarryBars] = out[bar];
  // Bars from the last pass stay where this one did not reach.
  carry.First = from > 0 ? std::max(carry.First, length_ - kCarryBars) : first;
  carry.End = length_;
}

bool TGS::RunLine(size_t i) {
  TInstr& in = instrs_[i];
  if (in.Kind == TInstrKind::Call) {
    if (!in.Handler) return false;
    // A function that computes bars gets where they go; a parameter or a
    // drawing record finds it when it asks.
    double* out = in.Dependence == TDependence::Constant ? nullptr : ResultBuffer(in);
    bool computed;
    if (!CallHandler(in, i, in.Handler, out, computed)) return false;
    if (computed) CommitResult(in, i, out);
    return true;
  }
  if (in.Kind == TInstrKind::Binary ? RunBinary(in, i) : RunOperand(in, i)) return true;
  if (!inPlace_) RunError(i);
  return false;
}

void TGS::AddOutput(TOutputRecord record) {
  if (outputCount_ < outputs_.size())
    outputs_[outputCount_] = std::move(record);
  else
    outputs_.push_back(std::move(record));
  ++outputCount_;
}

[[gnu::always_inline]] inline double* TGS::ResultBuffer(TInstr& in) {
  if (InBlock(in)) return BlockBuffer(in);
  auto& values = inPlace_ ? in.Result.Values : result_;
  SizeTo(values, dataLength_);
  return values.data();
}

// CommitResult in a later pass, which runs in place: the only line
// computing a name left it so in the pass from bar 0.
[[gnu::always_inline]] inline void TGS::CommitLater(TInstr& in, size_t line, const double* out) {
  in.ResultInBlock = InBlock(in);
  partial_ = partial_ || in.ResultInBlock;
  lineOut_[line] = out;
  if (!in.SoleProducer) NameComputed(in);
}

[[gnu::always_inline]] inline void TGS::NameComputed(TInstr& in) {
  TSymbol& t = *symbolAt_[in.Target];
  t.Current = &in.Result;
  MarkLive(t);
}

[[gnu::always_inline]] inline void TGS::CommitResult(TInstr& in, size_t line, const double* out) {
  if (!rebuild_) return CommitLater(in, line, out);
  if (!inPlace_) in.Result.Values.swap(result_);
  in.ResultInBlock = InBlock(in);
  partial_ = partial_ || in.ResultInBlock;
  if (inPlace_) lineOut_[line] = out;
  NameComputed(in);
}

[[gnu::always_inline]] inline bool TGS::RunBinary(TInstr& in, size_t line) {
  TValueRef a, b;
  TOperand* sides = &operands_[in.FirstOperand];
  if (!OperandValue(sides[0], a) || !OperandValue(sides[1], b)) return false;
  double* out = ResultBuffer(in);
  if (!ApplyOperation(in.Op, a, b, out, from_, length_)) {
    lastError_ += OperandText(sides[0]) + "^" + OperandText(sides[1]) + "超出定义域!";
    return false;
  }
  if (line != kNoCommit) CommitResult(in, line, out);
  return true;
}

bool TGS::RunOperand(TInstr& in, size_t line) {
  TOperand& op = operands_[in.FirstOperand];
  if (!in.Named) {
    double unused;
    if (!OperandSeries(op) && !OperandNumber(op, unused)) return false;
    if (rebuild_) AddOutput(in.Output);
    return true;
  }
  if (const double* series = OperandSeries(op)) {
    double* out = ResultBuffer(in);
    std::copy(series + from_, series + length_, out + from_);
    CommitResult(in, line, out);
    return true;
  }
  double value;
  if (!OperandNumber(op, value)) return false;
  if (rebuild_) SetParam(in.Target, op.IsLiteral ? OperandText(op) : FormatNumber(value));
  return true;
}

void TGS::RunError(size_t line) {
  std::string message = MessageContext + ":" + formulaFile_ + "\n" + "第" +
                        std::to_string(line + 1) + "行发现错误:" + program_[line];
  lastError_ += message;
  ShowMessage(message);
}

// ---- Calls ---------------------------------------------------------------------------

const std::string& TCall::Name() const {
  return engine_.instrs_[instr_].FuncName;
}

const std::string& TCall::Target() const {
  return engine_.symbolAt_[engine_.instrs_[instr_].Target]->Name;
}

const std::string& TCall::ArgText(size_t k) const {
  return engine_.OperandText(args_[k]);
}

bool TCall::MissingArgument(size_t k) {
  if (k < argCount_) return false;
  Fail(UpperCase(Name()) + "缺少第" + std::to_string(k + 1) + "个参数!");
  return true;
}

const double* TCall::NoSeries(size_t k, const char* missingText) {
  if (!MissingArgument(k)) Fail(ArgText(k) + missingText);
  return nullptr;
}

bool TCall::NoValue(size_t k) {
  if (!MissingArgument(k)) Fail(ArgText(k) + "未定义!");
  return false;
}

bool TCall::AllBars() const {
  return from_ == 0 && length_ == engine_.dataLength_;
}

bool TCall::RunInFull() {
  engine_.fullRequested_ = true;
  return false;
}

double* TCall::Kept(size_t k, int64_t back) {
  auto& kept = engine_.instrs_[instr_].Kept;
  if (kept.size() <= k) kept.resize(k + 1);
  TKeptState& state = kept[k];
  const int first = static_cast<int>(std::max<int64_t>(0, from_ - std::max<int64_t>(back, 1)));
  if (first < state.First || from_ > state.End) {
    // The last pass did not leave bars first .. from_-1: the whole program
    // runs again from bar 0.
    if (from_ > 0) engine_.fullRequested_ = true;
    state.First = first;
  } else if (first - state.First > kKeptSlack) {
    // Bars first .. from_-1 move to the front.
    std::copy(state.Values.begin() + (first - state.First),
              state.Values.begin() + (from_ - state.First), state.Values.begin());
    state.First = first;
  }
  const size_t size = static_cast<size_t>(length_ - state.First);
  if (state.Values.size() < size) state.Values.resize(size + kRoomAhead);
  state.End = length_;
  // Indexed by bar, as every series is.
  return state.Values.data() - state.First;
}

bool TCall::Fail(const std::string& message) {
  engine_.lastError_ += message;
  return false;
}

void TCall::Define(const std::string& value) {
  engine_.SetParam(engine_.instrs_[instr_].Target, value);
}

void TCall::Draw() {
  const auto& in = engine_.instrs_[instr_];
  TOutputRecord r;
  r.Kind = in.FuncName;
  r.Style = in.Style;
  r.Text = in.FuncName + "=";
  for (int k = 0; k < in.OperandCount && k < 100; ++k) {
    const std::string& text = engine_.operandTexts_[in.FirstOperand + k];
    r.Args.push_back(text);
    r.Text += (k ? "," : "") + text;
  }
  engine_.AddOutput(std::move(r));
}

double* TCall::FindOut() {
  out_ = engine_.ResultBuffer(engine_.instrs_[instr_]);
  return out_;
}

double* TCall::Scratch() {
  return engine_.Scratch();
}

void TCall::AddSlot(const TParamSlot& slot) {
  if (engine_.slots_.size() < static_cast<size_t>(kMaxParamSlots)) engine_.slots_.push_back(slot);
}
