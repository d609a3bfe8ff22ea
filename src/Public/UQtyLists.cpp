/*
 * Builds quantity lists as text: integer values are capped by a maximum, then scaled by a
 * multiplier and formatted, and IndexOfValue finds an entry again by its value.
 */
#include "Public/UQtyLists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Public/UNumbers.h"

void FillIntList(const std::vector<int>& values, TStrings& list, int maximum) {
  list.clear();
  for (int v : values) {
    // A maximum of 0 means no cap; the first value over it ends the list, so later smaller values
    // are dropped too.
    if (maximum != 0 && v > maximum) break;
    list.push_back(std::to_string(v));
  }
}

void SplitIntList(std::string_view text, std::string_view separator, TStrings& list, int maximum,
                  bool keepEmpty) {
  TStrings pieces;
  SplitString(text, separator, pieces, keepEmpty);
  if (maximum == 0) {
    list = std::move(pieces);
    return;
  }
  list.clear();
  for (auto& piece : pieces) {
    int64_t v = 0;
    // Pieces that are not integers count as 0 and are kept.
    if (!TryStrToInt(piece, v)) v = 0;
    if (v > maximum) break;
    list.push_back(std::move(piece));
  }
  std::string max = std::to_string(maximum);
  // The maximum goes first when it is missing: "1,5,20" with maximum 10 gives 10, 1, 5.
  if (std::find(list.begin(), list.end(), max) == list.end()) list.insert(list.begin(), max);
}

namespace {
void ScaleQtyList(TStrings& list, double multiplier) {
  for (auto& entry : list) {
    double e = 0;
    if (!TryStrToFloat(entry, e)) e = 0;
    double q = multiplier * e;
    // Under 0.1 gets two decimals, up to 9 one, above that none: with a multiplier of 0.01, 5
    // becomes "0.05" and 500 "5.0"; zero becomes blank.
    int decimals = q < 0.1 ? 2 : q <= 9 ? 1 : 0;
    entry = FormatAmount(decimals, true, "", q);
  }
}
}  // namespace

void FillQtyList(const std::vector<int>& values, TStrings& list, double multiplier, int maximum) {
  FillIntList(values, list, maximum);
  ScaleQtyList(list, multiplier);
}

void FillQtyListFromText(std::string_view text, std::string_view separator, TStrings& list,
                         double multiplier, int maximum, bool keepEmpty) {
  SplitIntList(text, separator, list, maximum, keepEmpty);
  ScaleQtyList(list, multiplier);
}

int IndexOfValue(const TStrings& list, double value) {
  if (list.empty()) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string text;
    // Thousands separators are removed before parsing.
    for (char c : list[i])
      if (c != ',') text += c;
    double v = 0;
    if (!TryStrToFloat(text, v)) continue;
    // The tolerance is relative, 1e-12 of the smaller magnitude, and never below 1e-12.
    double eps = std::max(std::min(std::fabs(v), std::fabs(value)) * 1e-12, 1e-12);
    if (std::fabs(v - value) <= eps) return static_cast<int>(i);
  }
  // -1 for an empty list; with no match, 0, the first entry.
  return 0;
}
