/*
 * Rounds doubles to a number of decimals or to a power of ten, and formats them as fixed-point
 * text with an optional prefix, thousands separators and blanking of zero. FormatAmount and
 * FormatPrice both go through FormatFixed, which rounds with RoundTo first. RoundTo multiplies by
 * an exact power of ten and uses nearbyint, and falls back to RoundDecimalHalfEven, which works on
 * the decimal text, only when the scaled value lies within 1e-6 of a tie. The comparison helpers
 * scale by 10^6 or 10^4 and compare the rounded integers.
 */
#include "Public/UNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Rounds the decimal text of `value` (its shortest round-trip form) to
// `decimals` places, ties to even.
double RoundDecimalHalfEven(double value, int decimals) {
  // Fixed format without a precision gives the shortest text that reads back to the same double,
  // so 2.675, stored just below that value, yields "2.675" and is judged as written.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string s(buf, res.ptr);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t dot = s.find('.');
  std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  // Nothing is rounded when the text has no more than `decimals` fraction digits.
  if (static_cast<int>(frac.size()) <= decimals) return value;
  std::string kept = intPart + frac.substr(0, decimals);
  std::string rest = frac.substr(decimals);
  bool up;
  if (rest[0] > '5') {
    up = true;
  } else if (rest[0] < '5') {
    up = false;
  } else {
    bool beyond = rest.find_first_not_of('0', 1) != std::string::npos;
    up = beyond || ((kept.back() - '0') % 2 == 1);
  }
  // The carry runs through trailing nines, so "0999" becomes "1000"; if every digit is a nine, a
  // leading 1 is added.
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i];
  }
  // Puts the point back `decimals` digits from the end of the kept digits.
  std::string text = kept.substr(0, kept.size() - decimals) + "." +
                     kept.substr(kept.size() - decimals) + "";
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r);
  return negative ? -r : r;
}

std::string GroupThousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes before each group of three counted from the right: "1234567" gives "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormatFixed(int decimals, bool blankIfZero, std::string_view prefix, double value,
                        bool separators) {
  decimals = std::clamp(decimals, 0, 7);
  if (value == 0 && blankIfZero) return "";
  double rounded = RoundTo(value, -decimals);
  if (!std::isfinite(rounded)) return std::string(prefix) + (std::isnan(rounded) ? "NAN" : "INF");
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(rounded));
  std::string text = buf;
  // Text of only zeros and a point gets no minus sign, so a tiny negative value never shows as
  // "-0.00".
  bool negative = rounded < 0 && text.find_first_not_of("0.") != std::string::npos;
  if (separators) {
    size_t dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    text = GroupThousands(intPart) + (dot == std::string::npos ? "" : text.substr(dot));
  }
  return std::string(prefix) + (negative ? "-" : "") + text;
}

}  // namespace

double RoundTo(double value, int digit) {
  if (!std::isfinite(value)) return value;
  // A non-negative digit rounds to a multiple of 10^digit: RoundTo(1234, 2) gives 1200.
  if (digit >= 0) {
    double factor = std::pow(10.0, digit);
    return std::nearbyint(value / factor) * factor;
  }
  // Beyond the table of powers the value is returned unchanged.
  if (digit < -15) return value;
  const int decimals = -digit;
  // Exact powers of ten; this runs for every price of every tick.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double factor = kPowersOfTen[decimals];
  double scaled = value * factor;
  // At or above 2^53 a double holds no fraction, so there is nothing to round.
  if (std::fabs(scaled) >= 9007199254740992.0) return value;
  // frac is the distance of the scaled fraction from one half.
  double frac = std::fabs(scaled - std::floor(scaled) - 0.5);
  // Far from a tie the binary product decides; near one, the decimal value does.
  if (frac > 1e-6) return std::nearbyint(scaled) / factor;
  return RoundDecimalHalfEven(value, decimals);
}

std::string FormatAmount(int decimals, bool blankIfZero, std::string_view prefix, double value) {
  return FormatFixed(decimals, blankIfZero, prefix, value, true);
}

std::string FormatPrice(int decimals, bool blankIfZero, std::string_view prefix, double value) {
  return FormatFixed(decimals, blankIfZero, prefix, value, false);
}

// Decimal places of a pip size: 0.0001 gives 4, 0.01 gives 2, and 1 or more gives 0.
int DigitsOfPip(double pip) {
  double v = pip * 10000;
  if (v >= 10000) return 0;
  if (v >= 1000) return 1;
  if (v >= 100) return 2;
  if (v >= 10) return 3;
  return 4;
}

// Equal when both round to the same integer at six decimals.
bool SameValue6(double a, double b) { return std::llround(a * 1e6) == std::llround(b * 1e6); }

// Three-way comparison at four decimals: 1.00004 and 1.00001 both become 10000 and compare equal.
int CompareValue4(double a, double b) {
  long long x = std::llround(a * 1e4), y = std::llround(b * 1e4);
  return x < y ? -1 : x > y ? 1 : 0;
}
