#pragma once
// Lexical rules of the formula language shared by the compiler and the run:
// operator characters, quotes, the assignment operator, the style suffix and
// numeric literals.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formula_text {

constexpr size_t npos = std::string_view::npos;

// & * + - / < = > ^ |
bool IsOperatorChar(char c);
// A copy of `text` in which every character inside single quotes (the
// quotes included) is replaced by '\x01', so searches skip quoted text.
std::string MaskQuotes(std::string_view text);

// Counts the operators outside quotes; "<=" and ">=" count once, "&&" once,
// and a '-' directly after '(' or ',' is a sign. With `leadingSign` a '-'
// at the very start (or after another operator) is a sign too.
int CountOperators(std::string_view text, bool leadingSign);

// The statement's assignment operator: the first ":=", else the first ':',
// else the first '=' unless it belongs to ">=" / "<=" or a '(' precedes it.
// Quoted text is skipped. Length 0 when the statement is unnamed.
struct TAssignment {
  size_t Pos = npos;
  size_t Length = 0;
  bool IsOutput() const { return Length == 1 && Pos != npos; }  // caller checks the char
};
TAssignment FindAssignment(std::string_view statement);

// Start of the style suffix: the leftmost ',' after the last ')' (outside
// quotes); npos when there is none.
size_t StyleStart(std::string_view expression);

// Splits at commas outside quotes and parentheses.
std::vector<std::string> SplitArguments(std::string_view text);

// A numeric literal: only 0-9 '.' '-', converting completely as a decimal.
bool ParseNumber(std::string_view text, double& value);

// True for letters A-Z / a-z (the letters of a function name).
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
std::string ToLower(std::string_view text);  // ASCII letters, outside quotes too
// Lower-cases the letters outside single quotes.
std::string LowerOutsideQuotes(std::string_view text);

// Truncates toward zero, saturating instead of overflowing; NaN gives 0.
inline int64_t TruncToInt64(double x) {
  if (!(x == x)) return 0;
  if (x >= 9.2e18) return INT64_C(9200000000000000000);
  if (x <= -9.2e18) return -INT64_C(9200000000000000000);
  return static_cast<int64_t>(x);
}
bool IsValidUtf8(std::string_view text);

}  // namespace formula_text
