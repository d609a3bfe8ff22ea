#pragma once
// The precious-metals calculator's arithmetic: US dollars per ounce and
// yuan per ounce or per kilogram, through one exchange rate.
#include <string>
#include <string_view>

class TCalcCFD {
 public:
  static constexpr double kGramsPerOunce = 31.103;  // troy ounce
  static constexpr double kGramsPerKilogram = 1000;
  static constexpr double kDefaultRate = 6.135;
  static constexpr int kRows = 4;

  enum class TVerdict { Ok, BadRate, BadValue };

  // Row 1: USD/oz -> CNY/oz, 2: CNY/oz -> USD/oz, 3: USD/oz -> CNY/kg,
  // 4: CNY/kg -> USD/oz; rounded to 3 decimals, 0 when a division by a zero
  // rate would be needed. A text that is not a number computes nothing.
  static TVerdict Compute(int row, std::string_view rateText, std::string_view valueText,
                          double& result);
  // The rate field's text: the rate's shortest decimal text, "6.135" for 0.
  static std::string RateText(double rate);
  // A figure with at most 3 decimals and no trailing zeros.
  static std::string FigureText(double value);
};
