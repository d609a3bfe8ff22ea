#pragma once
// The formula engine of one chart pane: it compiles a formula text into the
// compiled program (text lines), translates those lines once into an
// internal program of resolved operands and handlers, and runs that program
// over the chart's price series, producing computed series, the output list
// the pane renderer draws, the parameter list and slots, and header values.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formula/UFormulaText.h"
#include "formula/UFunclist.h"

// A named series of values (name in lower case).
struct Tbian {
  std::vector<double> Values;
  std::string Name;
  int Count() const { return static_cast<int>(Values.size()); }
};

// Room of a series; a series fed value by value stops growing at 19999
// values (the refusal's message keeps the old figure of 15000).
constexpr int kSeriesRoom = 20000;
constexpr int kMaxSeriesValues = 19999;
constexpr double kUnsetPrevClose = -10000000.0;
constexpr int kMaxParamSlots = 51;
constexpr int kMaxCallArguments = 101;

// The price series of one chart, in the order they were first fed; shared by
// the chart's engines.
class TRawSeriesList {
 public:
  Tbian* Find(std::string_view lowerName) const;
  Tbian* Create(const std::string& lowerName);
  void Clear();
  const std::vector<std::unique_ptr<Tbian>>& Items() const { return items_; }
  // Changes whenever a series is created or the list is cleared.
  uint64_t Version() const { return version_; }
  // Counts the values replaced (a tick on the last bar), not those added.
  void NoteReplaced() { ++replaced_; }
  uint64_t Replaced() const { return replaced_; }

 private:
  std::vector<std::unique_ptr<Tbian>> items_;
  uint64_t version_ = 1;
  uint64_t replaced_ = 0;
};

// One record of the output list. Text is the record as the renderer's list
// holds it: "syline=<name>::<style>" or "<function>=<arg1>,<arg2>,...".
struct TOutputRecord {
  std::string Text;
  std::string Kind;               // "syline" or the drawing function's name
  std::vector<std::string> Args;  // syline: the series or number; else the arguments
  std::string Style;              // without its leading comma, default colour included
};

struct TParamSlot {
  std::string Name;
  int32_t Min = 0, Max = 0, Default = 0, Value = 0;
};

enum class TDrawK { Unset, False, True };

// An operand of a compiled line, parsed once. The engine keeps the
// operands of all its lines side by side, in program order, so a pass
// reads them as one stream; their texts are kept apart (TGS::OperandText).
struct TOperand {
  int Symbol = -1;  // a name: index of the engine's symbol
  // In a program that can be updated, the name's values when it reads a
  // line's result (no raw series of that name): the result of the line
  // that computes it last before this one (ReadsProducer).
  int Producer = -1;
  const Tbian* Raw = nullptr;  // the raw series of the name, as last bound
  double Number = 0;           // as the pass from bar 0 of the current run read it
  double Literal = 0;
  int Index = -1;  // in the engine's operands
  bool NumberKnown = false;
  bool ReadsProducer = false;
  bool Negated = false;    // "-name"
  bool IsLiteral = false;  // a numeric literal
};

// A per-bar value: a series, or a constant when Series is null.
struct TValueRef {
  const double* Series = nullptr;
  double Constant = 0;
  double At(int i) const { return Series ? Series[i] : Constant; }
};

class TGS;
struct TPlanSide;

// The content of a raw-data file: magic "MORVALINE", the formula text, the
// raw series and the previous close.
struct TRawDataFile {
  std::string Text;
  std::vector<std::pair<std::string, std::vector<double>>> Series;
  double PrevClose = kUnsetPrevClose;
};
// Bounds-checked and capped; false for anything malformed or without text.
bool ParseRawDataFile(std::string_view bytes, TRawDataFile& file);

// What a built-in function receives: the engine, the statement's target,
// the function name and the arguments, with typed access to them.
class TCall {
 public:
  TGS& Engine() { return engine_; }
  const std::string& Name() const;    // lower case
  const std::string& Target() const;  // lower case
  size_t ArgCount() const { return argCount_; }
  const std::string& ArgText(size_t k) const;
  // The bars to compute are From() to Length()-1. Bars before From() of the
  // result and of the kept state hold what the previous run (or the previous
  // block of this run) left there, exactly what a run from bar 0 gives. On a
  // run over all bars at once From() is 0 and Length() the data length.
  int From() const { return from_; }
  int Length() const { return length_; }
  // Whether this call sees every bar at once (what a function that looks at
  // later bars needs).
  bool AllBars() const;
  // For a call that cannot compute from From(): the engine runs the whole
  // program again over every bar at once. Returns false.
  bool RunInFull();

  // Argument k as Length() values; null, with "<arg>" + missingText appended
  // to the last error, when it names no series.
  inline const double* Series(size_t k, const char* missingText = "未定义!");
  // A series when the argument names one, else its number.
  inline bool Value(size_t k, TValueRef& value);
  inline bool Number(size_t k, double& value);  // real
  bool Integer(size_t k, int64_t& value) {      // truncated toward zero
    double v;
    if (!Number(k, v)) return false;
    value = formula_text::TruncToInt64(v);
    return true;
  }
  // The result: Length() values, every one to be written by the handler.
  double* Out() {
    outUsed_ = true;
    return out_ ? out_ : FindOut();
  }
  // Appends the message to the last error; returns false.
  bool Fail(const std::string& message);
  // "<target>=<value>" into the parameter list.
  void Define(const std::string& value);
  // The record "<function>=<arguments>" into the output list.
  void Draw();
  // A scratch buffer of Length() values, valid during this call.
  double* Scratch();
  // Kept state k of this call, for a recurrence to carry what it needs from
  // bar to bar: a series indexed by bar that lives with the program, of
  // which bars From()-back .. Length()-1 are there (a few earlier ones may
  // be, the rest are gone; bars From()-back .. From()-1 hold what the
  // previous pass left).
  double* Kept(size_t k, int64_t back = 1);
  // Fills the next free parameter slot (at most 51).
  void AddSlot(const TParamSlot& slot);

 private:
  friend class TGS;
  TCall(TGS& engine, size_t instr, TOperand* args, size_t argCount, int from, int length,
        double* out)
      : engine_(engine),
        instr_(instr),
        args_(args),
        argCount_(argCount),
        from_(from),
        length_(length),
        out_(out) {}
  bool MissingArgument(size_t k);
  // What a missing or unreadable argument k gives: the message, and null or false.
  const double* NoSeries(size_t k, const char* missingText);
  bool NoValue(size_t k);
  double* FindOut();
  TGS& engine_;
  size_t instr_;
  TOperand* args_;
  size_t argCount_;
  int from_;
  int length_;
  double* out_;  // where the result goes, when known
  bool outUsed_ = false;
};

class TGS {
 public:
  // With `sharing`, the new engine uses that engine's raw series.
  explicit TGS(TGS* sharing = nullptr);
  ~TGS();
  TGS(const TGS&) = delete;
  TGS& operator=(const TGS&) = delete;

  // ---- Compilation ---------------------------------------------------------
  // Compiles; on success (at least one line) replaces the program and runs it.
  bool CompileText(std::string_view text);
  // Compiles the file's text and remembers its path.
  bool CompileFile(const std::string& path);
  // Removes the program and everything it computed.
  void ClearProgram();
  void FunctionNames(std::vector<std::string>& names) const { names = funclist_.Names(); }
  TFunclist& Funclist() { return funclist_; }
  const std::string& LastError() const { return lastError_; }
  const std::vector<std::string>& Program() const { return program_; }
  const std::string& SourceText() const { return sourceText_; }
  const std::string& FormulaFile() const { return formulaFile_; }

  // ---- Data ----------------------------------------------------------------
  bool AddSeriesValues(std::string_view name, const double* values, int count);
  bool SetValue(std::string_view name, double value, bool append);
  void ClearData();
  int DataLength() const;
  const std::vector<std::unique_ptr<Tbian>>& RawSeries() const { return raw_->Items(); }
  bool OwnsRawSeries() const { return ownsRaw_; }

  // ---- Run -----------------------------------------------------------------
  // Runs the program over the data: the index of the line it stopped at (the
  // line count when all ran), or -1 when there is no program or no data.
  int Run();
  // Runs the program again after a tick: the data changed only at its end,
  // the last bar of raw series replaced and/or bars appended (Set value).
  // Every result, the output list, the parameters, the last error and the
  // messages shown are exactly those of Run(); the lines are updated from the
  // first bar whose value can change, so a program whose functions look back
  // a bounded way costs the same whatever the history length. Anything else
  // (new program, cleared or reloaded data, a previous run that stopped, a
  // function that depends on the whole series) runs in full.
  int RunIncremental();
  // Raw, computed, alias or derived series; null when the name has none.
  // A run keeps the values of a name that only later lines read bar by bar
  // just while it computes them; asking for it computes its every bar (as
  // the last run saw the data: after a change without a run it has none).
  const Tbian* FindSeries(std::string_view name);
  // The number of an argument text: a series' first value, a parameter, or
  // the text as a decimal number.
  bool NumberOf(std::string_view text, double& value);
  const std::vector<TOutputRecord>& Outputs() const { return outputs_; }
  const std::vector<std::string>& Params() const { return params_; }  // "name=value"
  // The value text of a parameter; empty when there is none.
  std::string ParamValue(std::string_view name) const;
  const std::vector<TParamSlot>& ParamSlots() const { return slots_; }
  // Computed series in the order they were created, every bar computed.
  std::vector<const Tbian*> ComputedSeries();
  const std::string& TechName() const { return techName_; }
  const std::string& TechTitle() const { return techTitle_; }
  TDrawK DrawK() const { return drawK_; }
  double PrevClose = kUnsetPrevClose;

  // ---- Files ---------------------------------------------------------------
  // The raw-data file: magic, source text, raw series, previous close.
  bool SaveRawData(const std::string& path) const;
  bool LoadRawData(const std::string& path);
  // The table of every raw and computed series.
  bool ExportData(const std::string& path);

  // ---- Messages ------------------------------------------------------------
  // Put in front of run-time error messages (the chart's context).
  std::string MessageContext;
  // Shows a message to the user; unset, messages go to ShowInfo.
  std::function<void(const std::string&)> OnShowMessage;

 private:
  friend class TCall;
  struct TSymbol;
  struct TInstr;
  struct TStep;

  bool CompileSource(std::string_view text, const std::string& path);
  void ShowMessage(const std::string& text);
  void ResetComputed();
  bool Translate();
  int SymbolFor(std::string_view lowerName);
  TOperand MakeOperand(const std::string& text);
  // A line's operand, added to the engine's operands; its index there.
  int AddOperand(const std::string& text);
  std::span<TOperand> OperandsOf(const TInstr& in);
  void ClearLines();
  const std::string& OperandText(const TOperand& op) const { return operandTexts_[op.Index]; }
  std::string NextDefaultColourStyle(const std::string& style);
  void BindSymbols();
  const Tbian* SymbolSeries(TSymbol& s);
  const Tbian* DerivedSeries(TSymbol& s);
  void MarkLive(TSymbol& s);
  // The series an operand reads; null when it reads none. A pass reads a
  // line's result where that line left it, and a raw series as it is.
  const double* OperandSeries(TOperand& op) {
    if (op.Symbol < 0) return nullptr;  // a literal
    if (blockPass_ && op.ReadsProducer && !op.Negated)
      if (const double* p = lineOut_[op.Producer]) return p;
    if (op.Raw && !op.Negated && op.Raw->Count() >= dataLength_) return op.Raw->Values.data();
    return OperandSeriesSlow(op);
  }
  const double* OperandSeriesSlow(TOperand& op);
  bool OperandNumber(TOperand& op, double& value) {
    if (op.IsLiteral) {
      value = op.Literal;
      return true;
    }
    // A later pass of a run reads what its pass from bar 0 read: parameters
    // stay as that pass set them, and bar 0 of a series is final.
    if (inRun_ && !rebuild_ && op.NumberKnown) {
      value = op.Number;
      return true;
    }
    return OperandNumberSlow(op, value);
  }
  bool OperandNumberSlow(TOperand& op, double& value);
  bool OperandValue(TOperand& op, TValueRef& value) {
    value.Series = OperandSeries(op);
    return value.Series || OperandNumber(op, value.Constant);
  }
  // Where a line writes its target's bars, and the target taking them.
  void AddOutput(TOutputRecord record);
  double* ResultBuffer(TInstr& in);
  // Line `line` (in) computed its target's bars into `out`.
  void CommitResult(TInstr& in, size_t line, const double* out);
  void CommitLater(TInstr& in, size_t line, const double* out);
  void NameComputed(TInstr& in);  // its target's values are now its result
  // Without a line to commit (kNoCommit), the result stays where it is.
  bool RunBinary(TInstr& in, size_t line);
  bool RunOperand(TInstr& in, size_t line);
  void RunError(size_t line);
  // One pass of the program over bars from..to-1 (see TCall::From). The
  // first pass of a run (from 0) rebuilds the output list, parameters and
  // slots; a later pass keeps them. In place, results are written into the
  // targets (whose earlier bars are kept); otherwise into a fresh buffer.
  int RunPass(int from, int to, bool inPlace);
  // A pass after the one from bar 0: the plan's lines, those it can read
  // directly without RunLine.
  int RunLaterPass();
  void MakePlan();
  bool PlanSide(const TOperand& op, TPlanSide& side) const;
  bool SideValue(const TPlanSide& side, TValueRef& value) const;
  // An operation of the plan; false, with nothing done, when a side is not
  // there to read directly.
  bool RunOperation(const TStep& step);
  bool RunCall(const TStep& step);  // false when the call stops the pass
  // Runs a call's handler with its result buffer (found when it asks, if
  // null); `computed` says it wrote it.
  bool CallHandler(TInstr& in, size_t line, TFormulaHandler handler, double*& out, bool& computed);
  bool RestoreCarry(TInstr& in, double* out);
  void SaveCarry(TInstr& in, const double* out);
  // Runs line i over the pass's bars; false when it stops the pass.
  bool RunLine(size_t i);
  // Passes from `from` to the end in blocks of bars that stay in cache;
  // kRedoInFull when a call asked for it or a line stopped (the run in
  // full then repeats the stop with its messages).
  int RunPassesFrom(int from);
  int RunInFullOnce();
  // The first bar a tick changed, or -1 when the program must run in full;
  // it notes the raw series' counts the update covers.
  int UpdateStart();
  void NoteCompletedRun(int result);
  void AnalyseProgram();
  bool InBlock(const TInstr& in) const;
  double* BlockBuffer(const TInstr& in);
  // Computes in full the results that the last run kept only block by
  // block, for a caller outside a run that asks for them.
  void KeepAllResults();
  void SetParam(int symbol, const std::string& value);
  double* Scratch();

  TFunclist funclist_;
  std::shared_ptr<TRawSeriesList> raw_;
  bool ownsRaw_ = true;

  std::string sourceText_;
  std::string formulaFile_;
  std::vector<std::string> program_;
  std::string lastError_;

  std::vector<TInstr> instrs_;
  std::vector<TOperand> operands_;         // of every line, in program order
  std::vector<std::string> operandTexts_;  // as written (lower case, quoted text verbatim)
  // An operand's series as read, when that differs from the series itself
  // (negated, or padded with 0 past a shorter series' end); kept from run
  // to run.
  std::vector<std::vector<double>> operandCopies_;
  std::deque<TSymbol> symbols_;     // stay in place as names are added
  std::vector<TSymbol*> symbolAt_;  // the same, by index, without the deque's arithmetic
  std::unordered_map<std::string, int> symbolIndex_;
  std::vector<int> computedOrder_;
  uint64_t boundVersion_ = 0;
  uint64_t passCount_ = 0;
  bool inRun_ = false;
  int from_ = 0;  // the current pass: bars from_ .. length_-1
  int length_ = 0;
  int dataLength_ = 0;  // of the current run
  bool inPlace_ = false;
  // In place, lines with a block buffer writing it (not so while every line
  // keeps its own result, KeepAllResults).
  bool blockPass_ = false;
  bool rebuild_ = true;
  bool fullRequested_ = false;

  // Updates: the program computes every name once, after the lines that read
  // it, with no function that depends on later bars (set at translation);
  // and what the last run covered when it completed.
  bool updatable_ = false;
  std::vector<TStep> plan_;  // what a later pass runs (MakePlan)
  bool planStale_ = true;
  bool upToDate_ = false;
  // Results that only later lines of the same bars read (compiler
  // temporaries under bar-by-bar operations) live in one of these buffers
  // of a block's bars while a pass runs in place (blockPass_); `partial_`
  // says the last run left such results behind.
  std::vector<std::vector<double>> blocks_;
  bool partial_ = false;
  uint64_t runVersion_ = 0;
  std::vector<int> runCounts_;
  uint64_t runReplaced_ = 0;  // the raw series' replaced values then
  bool countsNoted_ = false;  // by UpdateStart, for the run under way

  std::vector<TOutputRecord> outputs_;
  size_t outputCount_ = 0;  // records of the list being rebuilt
  std::vector<std::string> params_;
  std::vector<TParamSlot> slots_;
  std::string techName_, techTitle_;
  TDrawK drawK_ = TDrawK::Unset;
  int colourTurn_ = 0;

  std::vector<std::vector<double>> scratch_;
  size_t scratchUsed_ = 0;
  std::vector<double> result_;
  // In a pass in place, each line's result as its readers see it, once the
  // line has run (null before).
  std::vector<const double*> lineOut_;
};

// The argument reads handlers make for every pass, inline.
const double* TCall::Series(size_t k, const char* missingText) {
  if (k < argCount_)
    if (const double* p = engine_.OperandSeries(args_[k])) return p;
  return NoSeries(k, missingText);
}

bool TCall::Value(size_t k, TValueRef& value) {
  return (k < argCount_ && engine_.OperandValue(args_[k], value)) || NoValue(k);
}

bool TCall::Number(size_t k, double& value) {
  return (k < argCount_ && engine_.OperandNumber(args_[k], value)) || NoValue(k);
}
