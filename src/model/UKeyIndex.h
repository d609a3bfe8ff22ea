#pragma once
// A list's items by a text key (a symbol), without regard to
// case, so a price tick reaches the items of its product without walking the
// whole list. The index rebuilds itself when the list's revision moves; a
// change of an item's key in place needs Invalidate().
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TCollectionEx;
class TCollectionItemEx;

class TKeyIndex {
 public:
  using KeyOf = const std::string& (*)(const TCollectionItemEx& item);
  explicit TKeyIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  // The items whose key equals `key` without regard to case, in list order.
  // Call under the list's lock; valid until the list changes.
  const std::vector<TCollectionItemEx*>& Find(const TCollectionEx& list, std::string_view key);
  void Invalidate() { valid_ = false; }
  // The list has just gained `item` at its end (one Add): the index takes it
  // in without a rebuild, so building a list one item at a time stays linear.
  void Appended(const TCollectionEx& list, TCollectionItemEx* item);

 private:
  void Rebuild(const TCollectionEx& list);

  KeyOf keyOf_;
  bool valid_ = false;
  uint64_t revision_ = 0;
  std::unordered_map<std::string, std::vector<TCollectionItemEx*>> items_;
  std::string probe_;  // upper-cased key being looked up
  // The last lookup: a tick asks for the same symbol several times in a row.
  std::string lastKey_;
  const std::vector<TCollectionItemEx*>* lastFound_ = nullptr;
};
