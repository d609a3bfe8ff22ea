/*
 * Parses the calculator's rate and value texts, converts the value by the row's formula and rounds
 * the result. The two text helpers format numbers for the dialog's fields.
 */
#include "ui/account/UCalcCFD.h"

#include <charconv>
#include <cmath>

#include "Public/UNumbers.h"
#include "Public/UStrings.h"

namespace {
std::string Shortest(double v) {
  char buf[64];
  // to_chars with no format gives the shortest text that reads back to the same double, such as
  // "6.135" rather than a long expansion. 64 characters is more than any double needs.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
}  // namespace

TCalcCFD::TVerdict TCalcCFD::Compute(int row, std::string_view rateText,
                                     std::string_view valueText, double& result) {
  double r = 0, v = 0;
  // A parse giving infinity or NaN is rejected as well. The rate is checked first, so when both
  // texts are bad only BadRate is reported.
  if (!TryStrToFloat(Trim(rateText), r) || !std::isfinite(r)) return TVerdict::BadRate;
  if (!TryStrToFloat(Trim(valueText), v) || !std::isfinite(v)) return TVerdict::BadValue;
  switch (row) {
    case 1: result = r * v; break;
    case 2: result = r == 0 ? 0 : v / r; break;
    // With rate 6.135 and 1 USD/oz: 6.135 × 1000 / 31.103 ≈ 197.2479, which rounds to 197.248
    // CNY/kg.
    case 3: result = r == 0 ? 0 : r * v * kGramsPerKilogram / kGramsPerOunce; break;
    case 4: result = r == 0 ? 0 : v * kGramsPerOunce / r / kGramsPerKilogram; break;
    default: return TVerdict::BadValue;
  }
  result = RoundTo(result, -3);
  return TVerdict::Ok;
}

std::string TCalcCFD::RateText(double rate) {
  // Zero, infinity or NaN falls back to kDefaultRate.
  return rate != 0 && std::isfinite(rate) ? Shortest(rate) : Shortest(kDefaultRate);
}

std::string TCalcCFD::FigureText(double value) {
  return Shortest(RoundTo(value, -3));
}
