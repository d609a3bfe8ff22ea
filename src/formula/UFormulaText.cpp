/*
 * Character-level helpers for scanning formula statements, where a single quote opens or closes a
 * quoted span whose contents are skipped. MaskQuotes supports FindAssignment and StyleStart, so
 * quoted text never yields an operator, comma or parenthesis. CountOperators, SplitArguments and
 * LowerOutsideQuotes track the quote state themselves in one pass. The rest check numeric
 * literals, fold ASCII case and validate UTF-8.
 */
#include "formula/UFormulaText.h"

#include <charconv>

namespace formula_text {

bool IsOperatorChar(char c) {
  switch (c) {
    case '&': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>': case '^': case '|':
      return true;
    default:
      return false;
  }
}

std::string MaskQuotes(std::string_view text) {
  std::string out(text);
  bool inQuote = false;
  for (auto& c : out) {
    if (c == '\'') {
      inQuote = !inQuote;
      // The quote characters are masked too, so searches never match them. An unbalanced quote
      // masks the rest of the text.
      c = '\x01';
    } else if (inQuote) {
      c = '\x01';
    }
  }
  return out;
}

int CountOperators(std::string_view text, bool leadingSign) {
  int count = 0;
  bool inQuote = false;
  // Starting as if after '(' makes a leading '-' a sign. For "-a+b", only '+' counts with
  // leadingSign, but two operators count without it.
  char prev = leadingSign ? '(' : '\0';
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'') inQuote = !inQuote;
    if (inQuote || c == '\'') {
      prev = c;
      continue;
    }
    if (IsOperatorChar(c)) {
      bool sign = c == '-' && (prev == '(' || prev == ',');
      // The second character of "<=", ">=" or "&&" is not counted, so "a<=b" gives 1.
      bool second = (c == '=' && (prev == '<' || prev == '>')) || (c == '&' && prev == '&');
      if (!sign && !second) ++count;
      // A sign is part of its operand; what follows it is no second half.
      prev = sign ? 'x' : c;
      continue;
    }
    prev = c;
  }
  return count;
}

TAssignment FindAssignment(std::string_view statement) {
  std::string s = MaskQuotes(statement);
  TAssignment a;
  size_t p = s.find(":=");
  // ":=" is searched before ':' because ':' would match its first character. A length of 2 makes
  // the expression start after the '='.
  if (p != npos) return {p, 2};
  p = s.find(':');
  if (p != npos) return {p, 1};
  p = s.find('=');
  if (p == npos) return a;
  if (p > 0 && (s[p - 1] == '>' || s[p - 1] == '<')) return a;
  // With no '(', find returns npos, which is never less than p. An '=' after a '(' is treated as
  // part of the expression, so the statement is unnamed.
  if (s.find('(') < p) return a;
  return {p, 1};
}

size_t StyleStart(std::string_view expression) {
  std::string s = MaskQuotes(expression);
  size_t style = npos;
  // Scans backward and stops at the last ')'. Each comma seen overwrites style, so the leftmost
  // one wins. For "ma(c,5),colorred,linethick2" the result is the comma before "colorred".
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == ')') break;
    if (s[i] == ',') style = i;
  }
  return style;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  // Starts with one empty part, so empty text gives one empty argument. "a,(b,c)" gives "a" and
  // "(b,c)". Quotes stay in the parts.
  std::vector<std::string> parts(1);
  bool inQuote = false;
  int depth = 0;
  for (char c : text) {
    if (c == '\'') inQuote = !inQuote;
    if (!inQuote) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ',' && depth == 0) {
        parts.emplace_back();
        continue;
      }
    }
    parts.back() += c;
  }
  return parts;
}

bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  // This pre-check rejects text that from_chars would otherwise accept, such as exponents, "inf"
  // and "nan".
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must convert: "1.2.3" stops after "1.2" and fails, and so does a lone "-".
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string LowerOutsideQuotes(std::string_view text) {
  std::string out(text);
  bool inQuote = false;
  for (auto& c : out) {
    if (c == '\'') inQuote = !inQuote;
    else if (!inQuote && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the count of continuation bytes: 110xxxxx gives 1, 1110xxxx gives 2 and
    // 11110xxx gives 3. A stray continuation byte or anything higher gives the marker 9, which
    // fails.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
    // Fails when the sequence would run past the end of the text.
    if (extra == 9 || i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace formula_text
