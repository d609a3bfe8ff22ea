/*
 * Turns formula source into the one-operation program, one line at a time. Each line is trimmed,
 * its spaced or bracketed AND/OR become & and |, spaces outside quotes are dropped, letters are
 * upper-cased, and the line is split into statements at ';'. A statement has its first quoted text
 * hidden behind a placeholder and its innermost parenthesised groups folded, one at a time, into
 * temporaries or into an earlier line holding the same value. What is left is broken into binary
 * steps by operator precedence. The first failing statement stops compilation, with its message in
 * Error.
 */
#include "formula/UFormulaCompiler.h"

#include <algorithm>
#include <array>

#include "Public/UStrings.h"
#include "formula/UFormulaText.h"

using namespace formula_text;

namespace {

const std::string kQuotePlaceholder = "@@@@_s";

// Searching resumes after the inserted text, so a replacement that contains `from` is not replaced
// again; an empty `from` returns at once.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t p = s.find(from); p != npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// Matches are found in a lower-cased copy and the text between them is copied from the original,
// so unmatched text keeps its case; the positions carry over only while ToLower keeps the length.
void ReplaceAllNoCase(std::string& s, std::string_view from, std::string_view to) {
  std::string folded = ToLower(s);
  std::string key = ToLower(from);
  std::string out;
  size_t last = 0;
  for (size_t p = folded.find(key); p != npos; p = folded.find(key, p + key.size())) {
    out.append(s, last, p - last);
    out.append(to);
    last = p + key.size();
  }
  out.append(s, last, npos);
  s = std::move(out);
}

bool IsIdentChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Runs of identifier characters, numbers included: "A+12*B1" gives A, 12 and B1.
std::vector<std::string> Identifiers(std::string_view text) {
  std::vector<std::string> names;
  std::string cur;
  for (char c : MaskQuotes(text)) {
    if (IsIdentChar(c)) {
      cur += c;
    } else if (!cur.empty()) {
      names.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) names.push_back(cur);
  return names;
}

class TCompiler {
 public:
  // Keeps a reference to `isFunction`, which must outlive the compiler; Run moves the result out,
  // so each compiler serves one text.
  explicit TCompiler(const std::function<bool(std::string_view)>& isFunction)
      : isFunction_(isFunction) {}

  TCompileResult Run(std::string_view text) {
    std::vector<std::string> lines;
    SplitString(text, "\n", lines, true);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!CompileLine(lines[i], static_cast<int>(i))) {
        result_.Ok = false;
        return std::move(result_);
      }
    }
    result_.Ok = true;
    return std::move(result_);
  }

 private:
  std::vector<std::string>& Program() { return result_.Program; }

  bool CompileLine(const std::string& raw, int lineIndex) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '*' || line[0] == '#') return true;
    // Case is ignored here, and this runs before spaces are removed: "A>1 AND B<2" becomes
    // "A>1&B<2".
    static const std::array<std::pair<const char*, const char*>, 6> kWords = {{
        {")and ", ")&"}, {")and( ", ")&("}, {" and ", "&"},
        {")or ", ")|"}, {")or(", ")|("}, {" or ", "|"}}};
    for (const auto& [from, to] : kWords) ReplaceAllNoCase(line, from, to);

    std::string folded;
    bool inQuote = false;
    for (char c : line) {
      if (c == '\'') inQuote = !inQuote;
      if (inQuote || c == '\'') {
        folded += c;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      }
    }
    if (!folded.empty() && folded.back() == ';') folded.pop_back();

    // Statements, split at ';' outside quotes.
    std::vector<std::string> statements(1);
    inQuote = false;
    for (char c : folded) {
      if (c == '\'') inQuote = !inQuote;
      if (c == ';' && !inQuote) {
        statements.emplace_back();
        continue;
      }
      statements.back() += c;
    }
    // An empty statement ends the line, so "A:=1;;B:=2" compiles only A:=1; statements past
    // kMaxStatementsPerLine are ignored.
    int compiled = 0;
    for (const auto& statement : statements) {
      if (statement.empty() || compiled == kMaxStatementsPerLine) break;
      if (!CompileStatement(statement, lineIndex)) return false;
      ++compiled;
    }
    return true;
  }

  void Fail(int n, const char* what) {
    result_.Error += "第 " + std::to_string(n) + " 行:" + what;
  }

  std::string MakeTemp(bool atForm, int lineIndex) {
    return std::string(atForm ? "@_" : "L_") + std::to_string(lineIndex) + "_" +
           std::to_string(Program().size());
  }

  // An earlier line "X:=rhs" whose X and whose operands were not assigned
  // again after it: X holds that value still.
  std::string FindReusable(const std::string& rhs) {
    auto& program = Program();
    for (size_t k = program.size(); k-- > 0;) {
      const std::string& line = program[k];
      TAssignment a = FindAssignment(line);
      // Candidates are lines whose assignment FindAssignment reports as two characters long and
      // whose right side equals `rhs` exactly; the latest is tried first.
      if (a.Length != 2 || line.compare(a.Pos + 2, npos, rhs) != 0) continue;
      std::string target = line.substr(0, a.Pos);
      std::vector<std::string> names = Identifiers(rhs);
      names.push_back(target);
      bool stale = false;
      // A later assignment to the target, or to any name the right side reads, makes that saved
      // value out of date.
      for (size_t later = k + 1; later < program.size() && !stale; ++later) {
        TAssignment b = FindAssignment(program[later]);
        if (b.Pos == npos) continue;
        std::string assigned = program[later].substr(0, b.Pos);
        stale = std::find(names.begin(), names.end(), assigned) != names.end();
      }
      if (!stale) return target;
    }
    return {};
  }

  // A name for `text` (a sub-expression): an earlier line holding it, or a
  // new temporary compiled from it.
  bool NameFor(const std::string& text, bool atForm, int lineIndex, std::string& name) {
    name = FindReusable(text);
    if (!name.empty()) return true;
    name = MakeTemp(atForm, lineIndex);
    return CompileExpression(name + ":=", text, "", lineIndex);
  }

  bool CompileStatement(std::string s, int lineIndex) {
    const int n = lineIndex + 1;
    const size_t firstNewLine = Program().size();
    std::string quoted;
    // Only the first quoted text is hidden (up to the end when its closing quote is missing), so
    // brackets and operators inside it are not parsed; every copy of it becomes the placeholder,
    // and it is put back only in lines this statement adds.
    if (size_t q0 = s.find('\''); q0 != npos) {
      size_t q1 = s.find('\'', q0 + 1);
      quoted = q1 == npos ? s.substr(q0) : s.substr(q0, q1 - q0 + 1);
      ReplaceAll(s, quoted, kQuotePlaceholder);
    }

    TAssignment a = FindAssignment(s);
    std::string prefix = a.Pos == npos ? std::string() : s.substr(0, a.Pos + a.Length);
    std::string e = s.substr(prefix.size());

    // Unequal counts of '(' and ')' fail here; a ')' that comes before its '(' passes this count
    // and fails in the loop below.
    int depth = 0;
    for (char c : MaskQuotes(e)) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth != 0) {
      Fail(n, "括号不配匹");
      return false;
    }

    std::string style;
    // The style part is held back and appended to the statement's last line.
    if (size_t st = StyleStart(e); st != npos) {
      style = e.substr(st);
      e.erase(st);
    }

    while (true) {
      std::string masked = MaskQuotes(e);
      size_t close = masked.find(')');
      if (close == npos) break;
      size_t open = masked.rfind('(', close);
      if (open == npos) {
        Fail(n, "括号不配匹");
        return false;
      }
      size_t start = open;
      while (start > 0 && e[start - 1] >= 'A' && e[start - 1] <= 'Z') --start;
      std::string func = e.substr(start, open - start);
      std::string inside = e.substr(open + 1, close - open - 1);
      const bool spansAll = start == 0 && close == e.size() - 1;
      const bool hasOperator = CountOperators(inside, true) > 0;
      // An unknown function overwrites Error instead of appending to it, and Shown gets the same
      // text.
      if (!func.empty() && !isFunction_(func)) {
        result_.Shown = "第" + std::to_string(n) + "行 函数:" + func + " 尚不支持!";
        result_.Error = result_.Shown;
        return false;
      }
      // A call or bracket that spans everything and has no operator inside, such as "MA(C,5)", is
      // already one step.
      if (!hasOperator && spansAll) break;
      std::string group;
      if (func.empty()) {
        group = inside;
      } else if (hasOperator) {
        std::vector<std::string> args = SplitArguments(inside);
        for (auto& arg : args) {
          if (CountOperators(arg, true) == 0) continue;
          std::string name;
          if (!NameFor(arg, start > 0 || !prefix.empty(), lineIndex, name)) return false;
          arg = name;
        }
        group = func + "(";
        for (size_t k = 0; k < args.size(); ++k) group += (k ? "," : "") + args[k];
        group += ")";
      } else {
        group = e.substr(start, close - start + 1);
      }
      if (spansAll) {
        e = group;
        break;
      }
      // With no assignment prefix, a group at the start of the expression or followed by ',' gets
      // an "L_" temporary; any other group gets "@_".
      const bool followedByComma = close + 1 < e.size() && e[close + 1] == ',';
      std::string name;
      if (!NameFor(group, (start > 0 && !followedByComma) || !prefix.empty(), lineIndex, name))
        return false;
      e.replace(start, close - start + 1, name);
    }

    if (!CompileExpression(prefix, e, style, lineIndex)) return false;
    if (!quoted.empty())
      for (size_t k = firstNewLine; k < Program().size(); ++k)
        ReplaceAll(Program()[k], kQuotePlaceholder, quoted);
    return true;
  }

  static bool IsOperatorToken(const std::string& t) {
    return !t.empty() && IsOperatorChar(t[0]) && !(t.size() > 1 && t[0] == '-');
  }

  // Splits into operand, operator, operand, ...; false when they do not
  // alternate.
  static bool Tokenise(const std::string& e, std::vector<std::string>& tokens) {
    std::string operand;
    bool inQuote = false;
    for (size_t i = 0; i < e.size(); ++i) {
      char c = e[i];
      if (c == '\'') inQuote = !inQuote;
      if (inQuote || c == '\'' || !IsOperatorChar(c)) {
        operand += c;
        continue;
      }
      // A '-' where an operand should begin is that operand's sign.
      if (c == '-' && operand.empty() && (tokens.empty() || IsOperatorToken(tokens.back()))) {
        operand += c;
        continue;
      }
      if (!operand.empty()) tokens.push_back(std::move(operand));
      operand.clear();
      std::string op(1, c);
      // "<=" and ">=" make one token and "&&" is read as "&": "A*-2+B" gives A, *, -2, +, B.
      if ((c == '<' || c == '>') && i + 1 < e.size() && e[i + 1] == '=') op += e[++i];
      else if (c == '&' && i + 1 < e.size() && e[i + 1] == '&') ++i;
      tokens.push_back(op);
    }
    if (!operand.empty()) tokens.push_back(std::move(operand));
    // Operands and operators must alternate, beginning and ending with an operand, which gives an
    // odd count: "A+" and "A+*B" fail.
    if (tokens.size() % 2 == 0) return false;
    for (size_t k = 0; k < tokens.size(); ++k)
      if (IsOperatorToken(tokens[k]) != (k % 2 == 1)) return false;
    return true;
  }

  static std::string Join(const std::vector<std::string>& tokens) {
    std::string s;
    for (const auto& t : tokens) s += t;
    return s;
  }

  bool CompileExpression(const std::string& prefix, const std::string& e,
                         const std::string& style, int lineIndex) {
    if (CountOperators(e, false) <= 1) {
      Program().push_back(prefix + e + style);
      return true;
    }
    std::vector<std::string> tokens;
    if (!Tokenise(e, tokens)) {
      Fail(lineIndex + 1, "运算符不配匹!");
      return false;
    }
    // Emits "temp:=left op right" and puts the temporary in place of those three tokens; the
    // temporaries made here are always "@_".
    auto reduce = [&](size_t j) {
      std::string temp = MakeTemp(true, lineIndex);
      Program().push_back(temp + ":=" + tokens[j - 1] + tokens[j] + tokens[j + 1]);
      tokens.erase(tokens.begin() + static_cast<long>(j), tokens.begin() + static_cast<long>(j) + 2);
      tokens[j - 1] = temp;
    };
    auto pass = [&](const char* a, const char* b) {
      for (size_t j = 1; j < tokens.size() && tokens.size() > 3;) {
        if (tokens[j] == a || tokens[j] == b) reduce(j);
        else j += 2;
      }
    };
    pass("*", "/");
    pass("+", "-");
    // The remaining operators are reduced one at a time in this order, leftmost first, so in
    // "A|B&C" the '|' is taken before the '&'.
    static const std::array<const char*, 12> kLevels = {"*", "/",  "+", "-", "^", "<",
                                                       "<=", ">=", ">", "=", "|", "&"};
    for (const char* op : kLevels) {
      while (tokens.size() > 3) {
        size_t j = 1;
        while (j < tokens.size() && tokens[j] != op) j += 2;
        if (j >= tokens.size()) break;
        reduce(j);
      }
    }
    Program().push_back(prefix + Join(tokens) + style);
    return true;
  }

  const std::function<bool(std::string_view)>& isFunction_;
  TCompileResult result_;
};

}  // namespace

TCompileResult CompileFormula(std::string_view text,
                              const std::function<bool(std::string_view)>& isFunction) {
  return TCompiler(isFunction).Run(text);
}
