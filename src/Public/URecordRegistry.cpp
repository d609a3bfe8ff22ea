/*
 * Holds a single map from class name to a factory that makes a new record of that class, for
 * lookup by name without regard to case.
 */
#include "Public/URecordRegistry.h"

#include "Public/UStrings.h"

TRecordRegistry& TRecordRegistry::Instance() {
  // Built on first call.
  static TRecordRegistry registry;
  return registry;
}

void TRecordRegistry::Add(const std::string& className, Factory factory) {
  // A factory registered under the same exact name replaces the earlier one.
  factories_[className] = std::move(factory);
}

std::unique_ptr<TCollectionItemEx> TRecordRegistry::Create(const std::string& className) const {
  // A linear scan, since the map's own lookup is case-sensitive; the first match in map order
  // wins.
  for (const auto& [name, factory] : factories_)
    if (SameText(name, className)) return factory();
  return nullptr;
}

std::vector<std::string> TRecordRegistry::ClassNames() const {
  std::vector<std::string> names;
  // The map keeps the names sorted by byte order.
  for (const auto& entry : factories_) names.push_back(entry.first);
  return names;
}
