#pragma once
// Rounding, comparing and formatting money and prices.
#include <string>
#include <string_view>

// prefix + value with thousands separators and `decimals` (0..7) decimals.
std::string FormatAmount(int decimals, bool blankIfZero, std::string_view prefix, double value);
// As FormatAmount without thousands separators.
std::string FormatPrice(int decimals, bool blankIfZero, std::string_view prefix, double value);
int DigitsOfPip(double pip);
bool SameValue6(double a, double b);
int CompareValue4(double a, double b);
// Rounds to `digits` decimals, ties to even, judged on the decimal value.
double RoundTo(double value, int digits);
