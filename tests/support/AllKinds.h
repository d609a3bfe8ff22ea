/*
 * Declares a test record holding one field of each property kind, registers every field under its
 * own name in a property table that extends TCollectionDBItem's, and names a collection type of
 * such records.
 */
#pragma once
// A record class with one property of every kind the object format knows.
#include <string>

#include "Public/USerializer.h"

enum class TTestColour : uint8_t { Red, Green, Blue };

class TAllKindsItem : public TRecord<TAllKindsItem, TCollectionDBItem> {
 public:
  int8_t I8 = 0;
  uint8_t U8 = 0;
  int16_t I16 = 0;
  uint16_t U16 = 0;
  int32_t I32 = 0;
  uint32_t U32 = 0;
  int64_t I64 = 0;
  bool Flag = false;
  TTestColour Colour = TTestColour::Red;
  float F32 = 0;
  double F64 = 0;
  long double F80 = 0;
  // CompValue, Money and dtWhen are plain doubles and WideText is a std::string, so their Add
  // calls name the kind explicitly; the member type alone cannot tell them apart from F64 and
  // Text.
  double CompValue = 0;
  double Money = 0;
  double dtWhen = 0;
  std::string Text;
  std::string WideText;

  static const TPropertyTable& PropertyTable() {
    // A function-local static is built on the first call, and C++ guarantees that happens once
    // even with concurrent callers.
    static const TPropertyTable table =
        TPropertyTableBuilder<TAllKindsItem>("TAllKindsItem", &TCollectionDBItem::PropertyTable())
            .Add<&TAllKindsItem::I8>("I8")
            .Add<&TAllKindsItem::U8>("U8")
            .Add<&TAllKindsItem::I16>("I16")
            .Add<&TAllKindsItem::U16>("U16")
            .Add<&TAllKindsItem::I32>("I32")
            .Add<&TAllKindsItem::U32>("U32")
            .Add<&TAllKindsItem::I64>("I64")
            .Add<&TAllKindsItem::Flag>("Flag")
            .Add<&TAllKindsItem::Colour>("Colour")
            .Add<&TAllKindsItem::F32>("F32")
            .Add<&TAllKindsItem::F64>("F64")
            .Add<&TAllKindsItem::F80>("F80")
            .Add<&TAllKindsItem::CompValue, TPropKind::Comp>("CompValue")
            .Add<&TAllKindsItem::Money, TPropKind::Currency>("Money")
            .Add<&TAllKindsItem::dtWhen, TPropKind::DateTime>("dtWhen")
            .Add<&TAllKindsItem::Text>("Text")
            .Add<&TAllKindsItem::WideText, TPropKind::WideString>("WideText")
            .Build();
    return table;
  }
};

using TAllKindsList = TCollectionOf<TAllKindsItem, TCollectionDBEx>;
