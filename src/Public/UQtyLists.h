#pragma once
// The lists of quantities the order windows offer, from configured values
// or a separated text, capped at a maximum and scaled to lots.
#include <string_view>
#include <vector>

#include "Public/UStrings.h"

void FillIntList(const std::vector<int>& values, TStrings& list, int maximum);
void SplitIntList(std::string_view text, std::string_view separator, TStrings& list, int maximum,
                  bool keepEmpty);
void FillQtyList(const std::vector<int>& values, TStrings& list, double multiplier, int maximum);
void FillQtyListFromText(std::string_view text, std::string_view separator, TStrings& list,
                         double multiplier, int maximum, bool keepEmpty);
int IndexOfValue(const TStrings& list, double value);
