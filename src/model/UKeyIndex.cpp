/*
 * Find answers lookups from a map of upper-cased keys to items, which it rebuilds whenever the
 * list's revision differs from the one the map was built at. Appended extends the map for a single
 * Add without a rebuild. The result of the last lookup is cached by its key.
 */
#include "model/UKeyIndex.h"

#include "Public/USerializer.h"
#include "Public/UStrings.h"

namespace {
const std::vector<TCollectionItemEx*> kNone;

void AssignUpper(std::string& out, std::string_view text) {
  out.assign(text);
  // Only ASCII a-z are folded; every other byte, including those of multibyte text, is kept as it
  // is.
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}
}  // namespace

const std::vector<TCollectionItemEx*>& TKeyIndex::Find(const TCollectionEx& list, std::string_view key) {
  if (!valid_ || revision_ != list.Revision()) Rebuild(list);
  if (lastFound_ && SameText(lastKey_, key)) return *lastFound_;
  AssignUpper(probe_, key);
  auto it = items_.find(probe_);
  lastKey_.assign(key);
  lastFound_ = it == items_.end() ? &kNone : &it->second;
  return *lastFound_;
}

void TKeyIndex::Appended(const TCollectionEx& list, TCollectionItemEx* item) {
  // The item can be taken in only when the list is exactly one revision ahead of the index; any
  // other gap leaves the map stale, for Find to rebuild.
  if (!valid_ || revision_ + 1 != list.Revision()) return;  // the next Find rebuilds
  std::string upper;
  AssignUpper(upper, keyOf_(*item));
  items_[upper].push_back(item);
  // The cached result is dropped because it may be the empty answer for the very key just added.
  lastFound_ = nullptr;
  revision_ = list.Revision();
}

void TKeyIndex::Rebuild(const TCollectionEx& list) {
  items_.clear();
  lastFound_ = nullptr;
  std::string upper;
  for (int i = 0; i < list.Count(); ++i) {
    AssignUpper(upper, keyOf_(*list.GetItem(i)));
    items_[upper].push_back(list.GetItem(i));
  }
  revision_ = list.Revision();
  valid_ = true;
}
