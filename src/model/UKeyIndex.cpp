#include "model/UKeyIndex.h"

#include "Public/ToolsUtils.h"
#include "Public/USerializer.h"

namespace {
const std::vector<int> kNone;

void AssignUpper(std::string& out, std::string_view text) {
  out.assign(text);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}
}  // namespace

const std::vector<int>& TKeyIndex::Find(const TCollectionEx& list, std::string_view key) {
  if (!valid_ || revision_ != list.Revision()) Rebuild(list);
  AssignUpper(probe_, key);
  auto it = positions_.find(probe_);
  return it == positions_.end() ? kNone : it->second;
}

void TKeyIndex::Rebuild(const TCollectionEx& list) {
  positions_.clear();
  std::string upper;
  for (int i = 0; i < list.Count(); ++i) {
    AssignUpper(upper, keyOf_(*list.GetItem(i)));
    positions_[upper].push_back(i);
  }
  revision_ = list.Revision();
  valid_ = true;
}
