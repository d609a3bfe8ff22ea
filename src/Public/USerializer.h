#pragma once
// The binary object format: a record is the values of its class's declared
// serialisable properties in wire order, with no names, tags or counts; a
// list is its records back to back.
//
// Every record class declares its properties once, in a static table built
// with TPropertyTableBuilder; serialisation, copies, INI loading, datasets and
// the record tool all walk that table.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Public/UMemoryStream.h"
#include "Public/UTickRecord.h"

class TCollectionItemEx;
class TCollectionEx;
class TMemDataSet;

// ---- Property tables -------------------------------------------------------

enum class TPropKind : uint8_t {
  Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64,
  Enum,  // Boolean included
  Single, Double, Extended, Comp, Currency, DateTime,
  String,      // GBK bytes on the wire, UTF-8 in memory
  WideString,  // UTF-16LE on the wire, UTF-8 in memory
};

// "int8" ... "widestring": the names the record tool prints.
const char* PropKindName(TPropKind kind);
bool IsOrdinalKind(TPropKind kind);  // 8/16/32-bit integers and enumerations
bool IsFloatKind(TPropKind kind);    // single ... date-time
bool IsStringKind(TPropKind kind);

struct TPropInfo {
  std::string Name;
  TPropKind Kind;
  uint8_t MemberSize;  // bytes of the C++ member
  bool MemberIsBool;
  void* (*Address)(TCollectionItemEx&);
};

class TPropertyTable {
 public:
  const std::string& ClassName() const { return className_; }
  // Sorted in wire order: ascending by name, bytes compared with bit 5 cleared.
  const std::vector<TPropInfo>& Properties() const { return props_; }
  // Without regard to case; null when absent.
  const TPropInfo* Find(std::string_view name) const;

 private:
  template <class C>
  friend class TPropertyTableBuilder;
  std::string className_;
  std::vector<TPropInfo> props_;
};

// True when name `a` sorts before `b` in wire order.
bool WireOrderLess(std::string_view a, std::string_view b);

// Appends a property, or replaces the entry of the same name (any case).
void AddOrReplaceProperty(std::vector<TPropInfo>& props, TPropInfo info);
void SortWireOrder(std::vector<TPropInfo>& props);

namespace serializer_detail {
template <class M>
constexpr TPropKind DeduceKind() {
  if constexpr (std::is_same_v<M, bool> || std::is_enum_v<M>) return TPropKind::Enum;
  else if constexpr (std::is_same_v<M, int8_t>) return TPropKind::Int8;
  else if constexpr (std::is_same_v<M, uint8_t>) return TPropKind::UInt8;
  else if constexpr (std::is_same_v<M, int16_t>) return TPropKind::Int16;
  else if constexpr (std::is_same_v<M, uint16_t>) return TPropKind::UInt16;
  else if constexpr (std::is_same_v<M, int32_t>) return TPropKind::Int32;
  else if constexpr (std::is_same_v<M, uint32_t>) return TPropKind::UInt32;
  else if constexpr (std::is_same_v<M, int64_t>) return TPropKind::Int64;
  else if constexpr (std::is_same_v<M, float>) return TPropKind::Single;
  else if constexpr (std::is_same_v<M, double>) return TPropKind::Double;
  else if constexpr (std::is_same_v<M, long double>) return TPropKind::Extended;
  else if constexpr (std::is_same_v<M, std::string>) return TPropKind::String;
  else static_assert(sizeof(M) == 0, "no property kind for this member type");
}

template <class M>
constexpr bool KindFits(TPropKind kind) {
  switch (kind) {
    case TPropKind::DateTime:
    case TPropKind::Comp:
    case TPropKind::Currency:
      return std::is_same_v<M, double>;
    case TPropKind::WideString:
      return std::is_same_v<M, std::string>;
    default:
      return DeduceKind<M>() == kind;
  }
}

template <class T>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
  using Member = M;
};
}  // namespace serializer_detail

// Builds the property table of record class C, starting from its base's
// table. An entry named like a base entry replaces it.
//   TPropertyTableBuilder<TFoo>("TFoo", &TBase::PropertyTable())
//       .Add<&TFoo::Count>("Count")
//       .Add<&TFoo::dtOpen, TPropKind::DateTime>("dtOpen")
//       .Build();
template <class C>
class TPropertyTableBuilder {
 public:
  explicit TPropertyTableBuilder(std::string className, const TPropertyTable* base = nullptr) {
    table_.className_ = std::move(className);
    if (base) table_.props_ = base->Properties();
  }

  template <auto Member,
            TPropKind Kind = serializer_detail::DeduceKind<
                typename serializer_detail::MemberTraits<decltype(Member)>::Member>()>
  TPropertyTableBuilder& Add(std::string name) {
    using M = typename serializer_detail::MemberTraits<decltype(Member)>::Member;
    static_assert(serializer_detail::KindFits<M>(Kind), "member type does not fit the kind");
    static_assert(!std::is_enum_v<M> || sizeof(M) <= 4, "enumerations are at most 4 bytes");
    TPropInfo info{std::move(name), Kind, static_cast<uint8_t>(sizeof(M)),
                   std::is_same_v<M, bool>, &AddressOf<Member>};
    AddOrReplaceProperty(table_.props_, std::move(info));
    return *this;
  }

  TPropertyTable Build();

 private:
  template <auto Member>
  static void* AddressOf(TCollectionItemEx& object) {
    return &(static_cast<C&>(object).*Member);
  }
  TPropertyTable table_;
};

// Typed access to one property of an object, by its table entry.
int64_t GetOrdProp(const TCollectionItemEx& object, const TPropInfo& prop);  // integers, enums
void SetOrdProp(TCollectionItemEx& object, const TPropInfo& prop, int64_t value);
long double GetFloatProp(const TCollectionItemEx& object, const TPropInfo& prop);
void SetFloatProp(TCollectionItemEx& object, const TPropInfo& prop, long double value);
const std::string& GetStrProp(const TCollectionItemEx& object, const TPropInfo& prop);
void SetStrProp(TCollectionItemEx& object, const TPropInfo& prop, std::string value);

// ---- Serializers -----------------------------------------------------------

// A failure inside a serializer; the record and list operations turn it into
// a false result and never let it escape.
class ESerializerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TFloatKind : uint8_t { Single, Double, Extended, Comp, Currency };

class TSerializer {
 public:
  TSerializer() = default;
  virtual ~TSerializer() = default;
  TSerializer(const TSerializer&) = delete;
  TSerializer& operator=(const TSerializer&) = delete;

  // The fourteen primitives. Writers append to the working buffer; readers
  // decode from the read view and throw ESerializerError past its end.
  virtual void WriteOrdinal(const std::string& name, int width, int64_t value);
  virtual void WriteInt64(const std::string& name, int64_t value);
  virtual void WriteEnum(const std::string& name, uint8_t ordinal);
  virtual void WriteWideString(const std::string& name, const std::string& value, int maxLength);
  virtual void WriteString(const std::string& name, const std::string& value, int maxLength);
  virtual void WriteDateTime(const std::string& name, double value);
  virtual void WriteFloat(const std::string& name, TFloatKind kind, long double value);
  virtual int64_t ReadOrdinal(const std::string& name, int width, bool isSigned);
  virtual int64_t ReadInt64(const std::string& name);
  virtual uint8_t ReadEnum(const std::string& name);
  virtual std::string ReadWideString(const std::string& name, int maxLength);
  virtual std::string ReadString(const std::string& name, int maxLength);
  virtual double ReadDateTime(const std::string& name);
  virtual long double ReadFloat(const std::string& name, TFloatKind kind);

  // Appends the object's record to the working buffer.
  bool WriteObject(const TCollectionItemEx& object);
  // Reads one record from `data` (the read view is `size` bytes, reading
  // starts at `position`) into the object; the position advances past it.
  // On failure the object keeps the properties assigned before it.
  bool ReadObject(TCollectionItemEx& object, const uint8_t* data, size_t size, size_t& position);

  // What the writers have appended so far.
  std::string_view Written() const {
    return {reinterpret_cast<const char*>(data_), used_};
  }
  void ClearWritten() { used_ = 0; }
  const std::string& Error() const { return error_; }

 protected:
  // The next n bytes of the read view; throws past its end.
  const uint8_t* Take(size_t n) {
    if (n > readSize_ - readPos_) ThrowReadError();
    const uint8_t* p = readData_ + readPos_;
    readPos_ += n;
    return p;
  }
  // Room for n more bytes at the end of the working buffer.
  uint8_t* Grow(size_t n) {
    if (n > capacity_ - used_) Reserve(used_ + n);
    uint8_t* p = data_ + used_;
    used_ += n;
    return p;
  }

 private:
  [[noreturn]] static void ThrowReadError();
  void Reserve(size_t needed);
  // The working buffer: a typical record fits the inline bytes, so a record
  // operation allocates nothing.
  uint8_t inline_[512];
  std::unique_ptr<uint8_t[]> heap_;
  uint8_t* data_ = inline_;
  size_t capacity_ = sizeof inline_;
  size_t used_ = 0;
  const uint8_t* readData_ = nullptr;
  size_t readSize_ = 0;
  size_t readPos_ = 0;
  std::string error_;
};

// Used by the record operations of TCollectionItemEx.
class TSerializerObj : public TSerializer {};
// Used by the file and stream operations of TCollectionEx.
class TSerializerCollection : public TSerializer {};

// 80-bit x87 extended precision, as ten little-endian bytes.
void EncodeExtended(long double value, uint8_t out[10]);
long double DecodeExtended(const uint8_t in[10]);

// ---- Records ---------------------------------------------------------------

class TCollectionItemEx {
 public:
  TCollectionItemEx() = default;
  virtual ~TCollectionItemEx() = default;
  TCollectionItemEx(const TCollectionItemEx&) = delete;
  TCollectionItemEx& operator=(const TCollectionItemEx&) = delete;

  // The table of this class (no properties); derived classes have their own.
  static const TPropertyTable& PropertyTable();
  virtual const TPropertyTable& Properties() const { return PropertyTable(); }
  const std::string& ClassName() const { return Properties().ClassName(); }

  // The list that owns this item, if any.
  TCollectionEx* Collection() const { return collection_; }

  // Copies every property to the same-named property of `destination`.
  virtual void AssignTo(TCollectionItemEx& destination) const;
  void Assign(const TCollectionItemEx& source) { source.AssignTo(*this); }
  // Copies every property of `source` except the named ones (any case).
  virtual void AssignExcept(const TCollectionItemEx* source,
                            const std::vector<std::string>& excluded);
  // One record from the first `length` bytes; `used` gets its length.
  // False at once for length 0.
  virtual bool ReadObjectFromBuf(const uint8_t* buffer, size_t length, size_t& used);
  // False, buffer untouched, when the record is longer than `maxLength`.
  virtual bool WriteObjectToBuf(uint8_t* buffer, size_t maxLength, size_t& length) const;
  virtual bool WriteObjectToStream(TMemoryStream& stream) const;
  // What a record from outside may hold beyond what parses: false, with
  // `reason`, for a record to be refused as malformed. Every record's
  // floating-point properties must be finite numbers; a class adds its own
  // rules beside its declaration.
  virtual bool Validate(std::string& reason) const;

 private:
  friend class TCollectionEx;
  TCollectionEx* collection_ = nullptr;
};

// The first floating-point property of the record holding NaN or an
// infinity; null when there is none.
const TPropInfo* FirstNonFiniteProperty(const TCollectionItemEx& record);

// Gives a record class its Properties() override: derive from
// TRecord<TSelf, TBase> and define `static const TPropertyTable& PropertyTable()`.
template <class Self, class Base>
class TRecord : public Base {
 public:
  using Base::Base;
  const TPropertyTable& Properties() const override { return Self::PropertyTable(); }
};

class TCollectionDBItem : public TCollectionItemEx {
 public:
  static const TPropertyTable& PropertyTable();
  const TPropertyTable& Properties() const override { return PropertyTable(); }
  // Copies the properties into the dataset's current record (insert or edit
  // state): each into the field of the same name, without regard to case,
  // unless the field is read-only. False without an open dataset in insert
  // or edit state.
  virtual bool CopyToCurrentRecord(TMemDataSet* dataSet) const;
};

// ---- Lists -----------------------------------------------------------------

class TCollectionEx {
 public:
  using ItemFactory = std::function<std::unique_ptr<TCollectionItemEx>()>;

  TCollectionEx(std::string className, ItemFactory itemFactory);
  virtual ~TCollectionEx();
  TCollectionEx(const TCollectionEx&) = delete;
  TCollectionEx& operator=(const TCollectionEx&) = delete;

  const std::string& ClassName() const { return className_; }

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItemEx* GetItem(int index) const { return items_.at(index).get(); }
  TCollectionItemEx* Add();
  TCollectionItemEx* Insert(int index);
  void Delete(int index);
  void Clear();
  int IndexOf(const TCollectionItemEx* item) const;
  // Replaces the items by those of `source` (a list of the same item class),
  // which is left empty: a list read aside replaces this one only when whole.
  void TakeItemsOf(TCollectionEx& source);
  // Deletes every item `doomed` picks, in one pass over the list.
  void DeleteWhere(const std::function<bool(const TCollectionItemEx&)>& doomed);

  // The most items a read from a buffer may leave in the list; 0 for no
  // limit. No real dealer comes near the limits the model's lists set.
  size_t MaxCount = 0;

  std::string FileName;  // the file of LoadFromFile and SaveToFile

  // Appends the records of FileName; nothing when the file does not exist.
  // A file above file_cap::kConfig is refused (false) and never written over.
  virtual bool LoadFromFile();
  // Appends records from the whole stream; a failed record is deleted.
  virtual bool LoadFromStream(TMemoryStream& stream);
  // Replaces FileName atomically with every item's record; false when
  // FileName is a file the last load refused.
  virtual bool SaveToFile();
  // The last load refused FileName (too large or unreadable).
  bool FileRefused() const { return !refusedFile_.empty() && refusedFile_ == FileName; }
  // Reads records back to back, cleared first when asked, at the front or the
  // end. A record that does not parse stays in the list and ends the read
  // (false). A read that would take the list beyond MaxCount, or meets a
  // record that Validate refuses, changes nothing and logs why (false).
  virtual bool ReadFromBuf(const uint8_t* buffer, size_t length, bool clearFirst,
                           bool insertAtFront);
  // `length` gets the length of the items written completely.
  virtual bool WriteToBuf(uint8_t* buffer, size_t maxLength, size_t& length);
  // Called with every accepted price tick; nothing here.
  virtual void UpdateTick(const TTickRecord& tick);

  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  std::recursive_mutex& Mutex() { return mutex_; }

  // Moves whenever items are added, inserted, deleted or cleared, so indexes
  // over the items know when to rebuild.
  uint64_t Revision() const { return revision_; }

 protected:
  std::unique_ptr<TCollectionItemEx> NewItem();
  // Reads FileName whole when it holds at most `cap` bytes (empty when it is
  // missing). A refused file is logged and remembered, so SaveToFile leaves it.
  bool ReadListFile(size_t cap, std::string& bytes);

 private:
  std::string refusedFile_;
  std::string className_;
  ItemFactory itemFactory_;
  std::vector<std::unique_ptr<TCollectionItemEx>> items_;
  std::recursive_mutex mutex_;
  uint64_t revision_ = 0;
};

class TCollectionDBEx : public TCollectionEx {
 public:
  using TCollectionEx::TCollectionEx;
  // Appends, fills and posts one dataset record per item.
  virtual bool SaveToDataSet(TMemDataSet* dataSet);
};

// A list whose items are all of class Item.
template <class Item, class Base = TCollectionEx>
class TCollectionOf : public Base {
 public:
  explicit TCollectionOf(std::string className)
      : Base(std::move(className), [] { return std::make_unique<Item>(); }) {}
  Item* Items(int index) const { return static_cast<Item*>(this->GetItem(index)); }
  Item* Add() { return static_cast<Item*>(Base::Add()); }
  Item* Insert(int index) { return static_cast<Item*>(Base::Insert(index)); }
};

// ---- INI -------------------------------------------------------------------

class TIniSerializer {
 public:
  // Sets the object's properties from the keys of the section; an absent key
  // sets 0, False or empty. False with `error` ("FileName is null", "Section
  // is null", "obj is null") on a missing argument, and false for a class
  // without properties.
  static bool LoadObjectFromIni(const std::string& fileName, TCollectionItemEx* object,
                                const std::string& section, std::string* error = nullptr);
};

// ---- Builder implementation ------------------------------------------------

template <class C>
TPropertyTable TPropertyTableBuilder<C>::Build() {
  SortWireOrder(table_.props_);
  return std::move(table_);
}
