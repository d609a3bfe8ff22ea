/*
 * The function table is a vector of entries in registration order plus a hash map from lower-cased
 * name to vector index. Find folds case the same way before looking up.
 */
#include "formula/UFunclist.h"

#include "formula/UFormulaText.h"

bool TFunclist::Register(std::string_view name, TFormulaHandler handler, TDependence dependence,
                         TGS* owner, std::string* error) {
  std::string key = formula_text::ToLower(name);
  // Duplicates are checked before the limit, so a duplicate reports an error even when the table
  // is full. Refusal at the limit leaves error unset.
  if (index_.count(key)) {
    if (error) *error = "函数表已存在:" + std::string(name);
    return false;
  }
  if (Count() >= kRegistrationLimit) return false;
  index_.emplace(key, entries_.size());
  entries_.push_back({std::move(key), {}, handler, owner, dependence});
  return true;
}

const TFuncEntry* TFunclist::Find(std::string_view name) const {
  auto it = index_.find(formula_text::ToLower(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::vector<std::string> TFunclist::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.Name);
  return names;
}
