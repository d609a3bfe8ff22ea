/*
 * Small text helpers over string views. Case handling touches ASCII letters only, and Trim treats
 * every byte up to the space character as blank. The Cut functions consume their argument from the
 * front: each returns a trimmed head and leaves the trimmed rest in the argument, or clears it
 * when the mark is absent.
 */
#include "Public/UStrings.h"

#include <charconv>
#include <cstdint>

// Example: "a,,b," split on "," gives a and b; with keepEmpty it gives a, "" and b. A trailing
// empty piece is never added, even with keepEmpty. An empty separator yields the whole text as a
// single item.
void SplitString(std::string_view text, std::string_view separator, TStrings& list,
                 bool keepEmpty) {
  list.clear();
  if (separator.empty()) {
    if (!text.empty()) list.emplace_back(text);
    return;
  }
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    std::string_view piece = text.substr(start, at - start);
    if (!piece.empty() || keepEmpty) list.emplace_back(piece);
    start = at + separator.size();
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

std::string Trim(std::string_view text) {
  // Control bytes also count as blank. Bytes of 0x80 and above are kept, so UTF-8 text is never
  // cut.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Example: "a , b,c" with ',' returns "a" and leaves "b,c". Without the separator, it returns the
// whole trimmed text and empties the argument.
std::string CutFirst(std::string& text, char separator) {
  size_t at = text.find(separator);
  std::string head;
  if (at == std::string::npos) {
    head = Trim(text);
    text.clear();
  } else {
    head = Trim(std::string_view(text).substr(0, at));
    text = Trim(std::string_view(text).substr(at + 1));
  }
  return head;
}

// When startMark is absent, the search starts at the beginning. Example: "x[1]y" with "[" and "]"
// returns "1" and leaves "y". When there is no end mark, it returns the rest and clears the text.
std::string CutBetween(std::string& text, std::string_view startMark, std::string_view endMark) {
  size_t start = text.find(startMark);
  std::string_view rest = text;
  if (start != std::string::npos) rest = rest.substr(start + startMark.size());
  size_t end = rest.find(endMark);
  std::string piece;
  if (end == std::string_view::npos) {
    piece = Trim(rest);
    text.clear();
  } else {
    piece = Trim(rest.substr(0, end));
    text = Trim(rest.substr(end + endMark.size()));
  }
  return piece;
}

std::string CutAt(std::string& text, std::string_view mark) {
  size_t at = text.find(mark);
  std::string head;
  if (at == std::string::npos) {
    head = Trim(text);
    text.clear();
    return head;
  }
  head = Trim(std::string_view(text).substr(0, at));
  std::string rest = Trim(std::string_view(text).substr(at + mark.size()));
  // When nothing precedes the mark, the part after it is returned instead and the text is cleared:
  // " =v" with "=" returns "v" and leaves the text empty.
  if (head.empty()) {
    head = rest;
    text.clear();
  } else {
    text = rest;
  }
  return head;
}

// Accepts an optional '+', then '-', then a "$" or "0x" hex prefix; for example, "$FF" gives 255
// and "-0x10" gives -16. The magnitude is parsed unsigned so that "-9223372036854775808" fits,
// while the same digits without the minus are rejected.
bool TryStrToInt(std::string_view text, int64_t& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  int base = 10;
  bool negative = false;
  if (b < e && *b == '-') {
    negative = true;
    ++b;
  }
  if (b < e && *b == '$') {
    base = 16;
    ++b;
  } else if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    base = 16;
    b += 2;
  }
  if (b == e) return false;
  uint64_t v = 0;
  auto res = std::from_chars(b, e, v, base);
  if (res.ec != std::errc() || res.ptr != e) return false;
  if (v > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return false;
  // The unsigned 0 - v wraps to the two's-complement value of -v.
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  // from_chars rejects a leading '+', so it is skipped here. Any trailing characters make the
  // parse fail.
  if (*b == '+') ++b;
  auto res = std::from_chars(b, t.data() + t.size(), value);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A '%' at the very end or before any other character is copied as it stands, and arguments
    // beyond the number of "%s" are ignored. Example: "%s=%d%%" with {"a"} gives "a=%d%".
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string ShortestText(double value) {
  char buffer[64];
  // 64 characters cover the shortest round-trip form of any double.
  auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, res.ptr);
}

// Checks only length and characters: 18 digits or letters A to X in either case. There is no
// checksum or date check.
bool IsIdCardNo(std::string_view text) {
  if (text.size() != 18) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x');
    if (!ok) return false;
  }
  return true;
}

bool IsPhoneNo(std::string_view text) {
  // Needs at least seven characters, each a digit or '-'.
  if (text.size() <= 6) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}
