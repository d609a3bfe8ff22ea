#pragma once
// Pieces shared by the record classes of the trading data model.
#include <cstdint>
#include <climits>
#include <string>

#include "Public/USerializer.h"

// The six reserved properties most server records carry (a class may also
// declare them itself, where it orders its members for speed).
struct TReservedFields {
  int32_t reserved_1 = 0;
  int32_t reserved_2 = 0;
  std::string reserved_3;
  std::string reserved_4;
  double reserved_5 = 0;
  double reserved_6 = 0;
};

// Adds the reserved properties of class C.
template <class C>
TPropertyTableBuilder<C>& AddReservedFields(TPropertyTableBuilder<C>& builder) {
  return builder.template Add<&C::reserved_1>("reserved_1")
      .template Add<&C::reserved_2>("reserved_2")
      .template Add<&C::reserved_3>("reserved_3")
      .template Add<&C::reserved_4>("reserved_4")
      .template Add<&C::reserved_5>("reserved_5")
      .template Add<&C::reserved_6>("reserved_6");
}

// Sums of 32-bit properties are taken in 64 bits and stored saturated.
inline int32_t SaturatedInt32(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Registers every record class of the data model with the record tool.
void RegisterModelRecords();
