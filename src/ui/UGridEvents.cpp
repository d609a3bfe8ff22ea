/*
 * Recognises the reference-rate symbols case-insensitively, so "usdcny" matches too.
 */
#include "ui/UGridEvents.h"

#include "Public/UStrings.h"

bool IsReferenceRate(const std::string& symbol) {
  return SameText(symbol, "USDCNY") || SameText(symbol, "USDX");
}
