#pragma once
// The record classes the record tool knows. Each layer registers its own
// classes through one function (RegisterModelRecords, ...).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Public/USerializer.h"

class TRecordRegistry {
 public:
  using Factory = std::function<std::unique_ptr<TCollectionItemEx>()>;

  static TRecordRegistry& Instance();

  template <class T>
  void Register() {
    Add(T::PropertyTable().ClassName(), [] { return std::make_unique<T>(); });
  }
  void Add(const std::string& className, Factory factory);
  // Null when the class is not registered; the name matches without regard to case.
  std::unique_ptr<TCollectionItemEx> Create(const std::string& className) const;
  std::vector<std::string> ClassNames() const;  // sorted

 private:
  std::map<std::string, Factory> factories_;
};

// The foundation's record classes: TClientConfig, TSoftDistribution, TResItem.
void RegisterPublicRecords();
