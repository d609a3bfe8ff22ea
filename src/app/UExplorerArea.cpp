/*
 * Registrations append area factories to a shared list while static objects are being initialised,
 * and ExplorerAreas hands out a copy of that list sorted by order.
 */
#include "app/UExplorerArea.h"

#include <algorithm>

namespace {
std::vector<TExplorerAreaEntry>& Registry() {
  static std::vector<TExplorerAreaEntry> entries;
  return entries;
}
}  // namespace

TExplorerAreaRegistration::TExplorerAreaRegistration(const char* name, int order,
                                                     TExplorerAreaFactory create) {
  Registry().push_back({name, order, std::move(create)});
}

std::vector<TExplorerAreaEntry> ExplorerAreas() {
  auto entries = Registry();
  // The sort is stable, so areas with equal Order keep registration order, and that order across
  // source files follows static initialisation order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.Order < b.Order; });
  return entries;
}
