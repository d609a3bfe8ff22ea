#pragma once
// Text pieces: trimming, case, cutting at marks, number parsing, splitting,
// safe "%s" formatting, and the checks of identity-card and phone numbers.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using TStrings = std::vector<std::string>;

std::string Trim(std::string_view text);
std::string UpperCase(std::string_view text);  // ASCII letters only
bool SameText(std::string_view a, std::string_view b);
std::string CutFirst(std::string& text, char separator);
std::string CutBetween(std::string& text, std::string_view startMark, std::string_view endMark);
std::string CutAt(std::string& text, std::string_view mark);
bool TryStrToInt(std::string_view text, int64_t& value);
bool TryStrToFloat(std::string_view text, double& value);
// `format` with each "%s" replaced by the next of `args` (an empty text once
// they run out) and "%%" by "%"; safe for formats read from files.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);
// The shortest decimal text that reads back as the same double.
std::string ShortestText(double value);
inline std::string IfThenStr(bool condition, std::string a, std::string b) {
  return condition ? std::move(a) : std::move(b);
}
void SplitString(std::string_view text, std::string_view separator, TStrings& list,
                 bool keepEmpty);

bool IsIdCardNo(std::string_view text);
bool IsPhoneNo(std::string_view text);
