/*
 * Gives record classes a table of typed members and, through it, generic access, copying, binary
 * serialization and loading from datasets and INI files. TSerializer writes a record as its
 * properties back to back in table order, little-endian, with no names or tags, so the table order
 * is the format and a reader must use the same table. Strings travel as GBK with a byte-count
 * prefix, wide strings as UTF-16 with a unit-count prefix, extended values as 80 bits.
 * TCollectionEx owns its items, reads and writes them as concatenated records from files, streams
 * and buffers, and bumps a revision counter on each change to its list.
 */
#include "Public/USerializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Public/UFiles.h"
#include "Public/UCappedRead.h"
#include "Public/UIniFile.h"
#include "Public/ULog.h"
#include "Public/UMemDataSet.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"

// ---- Property tables -------------------------------------------------------

const char* PropKindName(TPropKind kind) {
  // A value outside the listed kinds gives "?".
  switch (kind) {
    case TPropKind::Int8: return "int8";
    case TPropKind::UInt8: return "uint8";
    case TPropKind::Int16: return "int16";
    case TPropKind::UInt16: return "uint16";
    case TPropKind::Int32: return "int32";
    case TPropKind::UInt32: return "uint32";
    case TPropKind::Int64: return "int64";
    case TPropKind::Enum: return "enum";
    case TPropKind::Single: return "single";
    case TPropKind::Double: return "double";
    case TPropKind::Extended: return "extended";
    case TPropKind::Comp: return "comp";
    case TPropKind::Currency: return "currency";
    case TPropKind::DateTime: return "datetime";
    case TPropKind::String: return "string";
    case TPropKind::WideString: return "widestring";
  }
  return "?";
}

// These range tests depend on the declared order of the enumerators; Int64 is not an ordinal kind
// here, so callers such as CopyToCurrentRecord test it on its own.
bool IsOrdinalKind(TPropKind k) { return k <= TPropKind::UInt32 || k == TPropKind::Enum; }
bool IsFloatKind(TPropKind k) { return k >= TPropKind::Single && k <= TPropKind::DateTime; }
bool IsStringKind(TPropKind k) { return k == TPropKind::String || k == TPropKind::WideString; }

// Clearing bit 0x20 folds ASCII lower case onto upper case, so "abc" sorts before "ABD"; other
// bytes with that bit are folded too, '{' onto '['. When one name is a prefix of the other, the
// shorter comes first.
bool WireOrderLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i] & ~0x20);
    auto y = static_cast<unsigned char>(b[i] & ~0x20);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// A name already present, compared without regard to case, is replaced in place and keeps its
// position; a new name is appended.
void AddOrReplaceProperty(std::vector<TPropInfo>& props, TPropInfo info) {
  for (auto& existing : props) {
    if (SameText(existing.Name, info.Name)) {
      existing = std::move(info);
      return;
    }
  }
  props.push_back(std::move(info));
}

// Stable, so names equal under the folding keep the order they were added in.
void SortWireOrder(std::vector<TPropInfo>& props) {
  std::stable_sort(props.begin(), props.end(),
                   [](const TPropInfo& a, const TPropInfo& b) { return WireOrderLess(a.Name, b.Name); });
}

// Linear and case-insensitive; the first match wins.
const TPropInfo* TPropertyTable::Find(std::string_view name) const {
  for (const auto& p : props_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

namespace {
inline void* Addr(const TCollectionItemEx& o, const TPropInfo& p) {
  // Address takes a mutable item; the getters only read through the pointer.
  return p.Address(const_cast<TCollectionItemEx&>(o));
}
}  // namespace

// Widens the member to int64 with the sign its kind implies: a UInt32 of 0xFFFFFFFF gives
// 4294967295, a bool-backed enum 0 or 1, and any non-ordinal kind 0.
int64_t GetOrdProp(const TCollectionItemEx& object, const TPropInfo& prop) {
  void* a = Addr(object, prop);
  switch (prop.Kind) {
    case TPropKind::Int8: return *static_cast<int8_t*>(a);
    case TPropKind::UInt8: return *static_cast<uint8_t*>(a);
    case TPropKind::Int16: return *static_cast<int16_t*>(a);
    case TPropKind::UInt16: return *static_cast<uint16_t*>(a);
    case TPropKind::Int32: return *static_cast<int32_t*>(a);
    case TPropKind::UInt32: return *static_cast<uint32_t*>(a);
    case TPropKind::Int64: return *static_cast<int64_t*>(a);
    case TPropKind::Enum: {
      if (prop.MemberIsBool) return *static_cast<bool*>(a) ? 1 : 0;
      uint32_t v = 0;
      // The member's MemberSize bytes land in the low end of a zeroed 32-bit value, so the member
      // must be at most four bytes.
      std::memcpy(&v, a, prop.MemberSize);  // little-endian: the low bytes
      return v;
    }
    default: return 0;
  }
}

// Values are narrowed by the cast, so 300 stored into a UInt8 becomes 44 and -1 into a UInt16
// becomes 65535.
void SetOrdProp(TCollectionItemEx& object, const TPropInfo& prop, int64_t value) {
  void* a = Addr(object, prop);
  switch (prop.Kind) {
    case TPropKind::Int8: *static_cast<int8_t*>(a) = static_cast<int8_t>(value); break;
    case TPropKind::UInt8: *static_cast<uint8_t*>(a) = static_cast<uint8_t>(value); break;
    case TPropKind::Int16: *static_cast<int16_t*>(a) = static_cast<int16_t>(value); break;
    case TPropKind::UInt16: *static_cast<uint16_t*>(a) = static_cast<uint16_t>(value); break;
    case TPropKind::Int32: *static_cast<int32_t*>(a) = static_cast<int32_t>(value); break;
    case TPropKind::UInt32: *static_cast<uint32_t*>(a) = static_cast<uint32_t>(value); break;
    case TPropKind::Int64: *static_cast<int64_t*>(a) = value; break;
    case TPropKind::Enum: {
      // Only the low byte is the ordinal.
      if (prop.MemberIsBool) {
        *static_cast<bool*>(a) = (value & 0xFF) != 0;
      } else {
        // For example 0x1FF stores 255 here, and a bool member given 256 stores false above, its
        // low byte being zero.
        uint32_t v = static_cast<uint32_t>(value & 0xFF);
        std::memcpy(a, &v, prop.MemberSize);
      }
      break;
    }
    default: break;
  }
}

// Comp, Currency and DateTime are held in memory as double; only on the wire do Comp and Currency
// become integers. Non-float kinds read as 0.
long double GetFloatProp(const TCollectionItemEx& object, const TPropInfo& prop) {
  void* a = Addr(object, prop);
  switch (prop.Kind) {
    case TPropKind::Single: return *static_cast<float*>(a);
    case TPropKind::Extended: return *static_cast<long double*>(a);
    case TPropKind::Double:
    case TPropKind::Comp:
    case TPropKind::Currency:
    case TPropKind::DateTime: return *static_cast<double*>(a);
    default: return 0;
  }
}

void SetFloatProp(TCollectionItemEx& object, const TPropInfo& prop, long double value) {
  void* a = Addr(object, prop);
  switch (prop.Kind) {
    case TPropKind::Single: *static_cast<float*>(a) = static_cast<float>(value); break;
    case TPropKind::Extended: *static_cast<long double*>(a) = value; break;
    case TPropKind::Double:
    case TPropKind::Comp:
    case TPropKind::Currency:
    case TPropKind::DateTime: *static_cast<double*>(a) = static_cast<double>(value); break;
    default: break;
  }
}

// The reference points into the object and lives as long as the member; String and WideString
// members are both std::string holding UTF-8 here.
const std::string& GetStrProp(const TCollectionItemEx& object, const TPropInfo& prop) {
  return *static_cast<const std::string*>(Addr(object, prop));
}

void SetStrProp(TCollectionItemEx& object, const TPropInfo& prop, std::string value) {
  *static_cast<std::string*>(Addr(object, prop)) = std::move(value);
}

// ---- 80-bit extended -------------------------------------------------------

void EncodeExtended(long double value, uint8_t out[10]) {
  // Builds the x87 80-bit layout: a 64-bit mantissa with an explicit integer bit, a 15-bit
  // exponent biased by 16383 and a sign bit, stored low byte first in ten bytes. Zero leaves
  // mantissa and exponent at zero, keeping only the sign bit of a negative zero.
  uint64_t mantissa = 0;
  uint16_t signExp = 0;
  if (std::signbit(value)) signExp = 0x8000;
  long double mag = std::fabs(value);
  if (std::isnan(value)) {
    signExp |= 0x7FFF;
    // NaN is written as the quiet pattern with the top two mantissa bits set; infinity below has
    // only the integer bit.
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    signExp |= 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (mag != 0) {
    int exp = 0;
    long double frac = std::frexp(mag, &exp);  // mag = frac * 2^exp, frac in [0.5, 1)
    // mag is (2 * frac) * 2^(exp - 1) with 2 * frac in [1, 2), hence exp - 1; 1.0 gives frac 0.5,
    // exp 1, biased 16383 and mantissa 0x8000000000000000.
    int biased = exp - 1 + 16383;
    if (biased <= 0) {  // denormal: the exponent field stays 0
      // Shifting frac right by 1 - biased makes it a fraction of the smallest normal power, the
      // scale the decoder uses for exponent field 0; at biased 0 it is halved.
      frac = std::ldexp(frac, biased - 1);
      biased = 0;
    }
    // frac is below 1, so scaling by 2^64 stays below 2^64 and fits; for a normal number the top
    // bit is the integer bit.
    mantissa = static_cast<uint64_t>(std::ldexp(frac, 64));
    signExp |= static_cast<uint16_t>(biased & 0x7FFF);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  out[8] = static_cast<uint8_t>(signExp);
  out[9] = static_cast<uint8_t>(signExp >> 8);
}

long double DecodeExtended(const uint8_t in[10]) {
  uint64_t mantissa = 0;
  // Reads back the layout EncodeExtended writes.
  for (int i = 0; i < 8; ++i) mantissa |= uint64_t(in[i]) << (8 * i);
  int signExp = in[8] | (in[9] << 8);
  bool negative = (signExp & 0x8000) != 0;
  int exp = signExp & 0x7FFF;
  long double v;
  if (exp == 0x7FFF) {
    // With the exponent all ones, shifting out the integer bit leaves the fraction: zero means
    // infinity, anything else NaN.
    v = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
  } else if (exp == 0) {
    // Exponent field 0 scales like exponent 1; a normal value is mantissa * 2^(exp - 16383 - 63),
    // so exponent 16383 with mantissa 2^63 gives 1.0.
    v = std::ldexp(static_cast<long double>(mantissa), 1 - 16383 - 63);
  } else {
    v = std::ldexp(static_cast<long double>(mantissa), exp - 16383 - 63);
  }
  // The sign is applied last, so a negative zero comes back negative.
  return negative ? -v : v;
}

// ---- TSerializer primitives ------------------------------------------------

namespace {
template <class T>
void StoreLE(uint8_t* p, T v) {
  // Bytes go out low first; a negative value is sign-extended through uint64_t and only the low
  // sizeof(T) bytes are kept.
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}
template <class T>
T LoadLE(const uint8_t* p) {
  // The bytes are assembled unsigned and then cast to T, so a single 0xFF read as int8_t gives -1.
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(p[i]) << (8 * i);
  return static_cast<T>(v);
}
template <class T, class Bits>
T LoadBits(const uint8_t* p) {
  Bits bits = LoadLE<Bits>(p);
  T value;
  // memcpy moves the bit pattern into the float type without breaking aliasing rules; StoreBits
  // does the reverse.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
template <class Bits, class T>
void StoreBits(uint8_t* p, T value) {
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoreLE(p, bits);
}
std::string InvalidLength(int64_t n) {
  return "Stream read error: Invalid string length \"" + std::to_string(n) + "\"";
}
}  // namespace

// Grows to at least twice the old capacity, so many small writes cost amortised constant time. The
// bytes written so far are copied into a fresh heap block and data_ points there, so any pointer
// into the old block is dead afterwards.
void TSerializer::Reserve(size_t needed) {
  size_t capacity = std::max(2 * capacity_, needed);
  auto bigger = std::make_unique<uint8_t[]>(capacity);
  std::memcpy(bigger.get(), data_, used_);
  heap_ = std::move(bigger);
  data_ = heap_.get();
  capacity_ = capacity;
}

void TSerializer::ThrowReadError() { throw ESerializerError("Stream read error"); }

// The name is ignored on the wire. A width other than 1 or 2 writes four bytes, and the value is
// truncated to the width.
void TSerializer::WriteOrdinal(const std::string&, int width, int64_t value) {
  switch (width) {
    case 1: StoreLE(Grow(1), static_cast<uint8_t>(value)); break;
    case 2: StoreLE(Grow(2), static_cast<uint16_t>(value)); break;
    default: StoreLE(Grow(4), static_cast<uint32_t>(value)); break;
  }
}

void TSerializer::WriteInt64(const std::string&, int64_t value) {
  StoreLE(Grow(8), static_cast<uint64_t>(value));
}

// One ordinal byte fills a four-byte field; ReadEnum keeps only the first byte.
void TSerializer::WriteEnum(const std::string&, uint8_t ordinal) {
  StoreLE(Grow(4), static_cast<uint32_t>(ordinal));
}

void TSerializer::WriteWideString(const std::string&, const std::string& value, int) {
  // The prefix counts UTF-16 units, not bytes: "ab" writes 2 followed by four bytes, and a
  // character outside the BMP counts as two.
  std::string units = Utf8ToUtf16Le(value);
  StoreLE(Grow(4), static_cast<uint32_t>(units.size() / 2));
  if (!units.empty()) std::memcpy(Grow(units.size()), units.data(), units.size());
}

void TSerializer::WriteString(const std::string&, const std::string& value, int) {
  // ASCII text is written as it is, being the same in GBK; anything else goes through Utf8ToGbk
  // and the prefix is the GBK byte count, so two CJK ideographs, six bytes of UTF-8, write a
  // prefix of 4.
  if (IsAsciiText(value) && value.size() <= INT32_MAX) {
    StoreLE(Grow(4), static_cast<uint32_t>(value.size()));
    if (!value.empty()) std::memcpy(Grow(value.size()), value.data(), value.size());
    return;
  }
  std::string bytes = Utf8ToGbk(value);
  if (bytes.size() > INT32_MAX) throw ESerializerError("String too long");
  StoreLE(Grow(4), static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(Grow(bytes.size()), bytes.data(), bytes.size());
}

void TSerializer::WriteDateTime(const std::string&, double value) {
  StoreBits<uint64_t>(Grow(8), value);
}

void TSerializer::WriteFloat(const std::string&, TFloatKind kind, long double value) {
  switch (kind) {
    case TFloatKind::Single: StoreBits<uint32_t>(Grow(4), static_cast<float>(value)); break;
    case TFloatKind::Double: StoreBits<uint64_t>(Grow(8), static_cast<double>(value)); break;
    case TFloatKind::Extended: EncodeExtended(value, Grow(10)); break;
    case TFloatKind::Comp:
      // Comp is rounded to the nearest integer.
      StoreLE(Grow(8), static_cast<uint64_t>(std::llrint(value)));
      break;
    case TFloatKind::Currency:
      // Currency is fixed point with four decimals: 12.34567 is written as 123457.
      StoreLE(Grow(8), static_cast<uint64_t>(std::llrint(value * 10000.0L)));
      break;
  }
}

// The sign comes from isSigned, not the width: a byte 0xFF reads as -1 signed and 255 unsigned;
// widths other than 1 and 2 read four bytes.
int64_t TSerializer::ReadOrdinal(const std::string&, int width, bool isSigned) {
  switch (width) {
    case 1: return isSigned ? LoadLE<int8_t>(Take(1)) : LoadLE<uint8_t>(Take(1));
    case 2: return isSigned ? LoadLE<int16_t>(Take(2)) : LoadLE<uint16_t>(Take(2));
    default: return isSigned ? LoadLE<int32_t>(Take(4)) : LoadLE<uint32_t>(Take(4));
  }
}

int64_t TSerializer::ReadInt64(const std::string&) { return LoadLE<int64_t>(Take(8)); }

// Consumes the whole four-byte field and keeps its first, low byte.
uint8_t TSerializer::ReadEnum(const std::string&) { return Take(4)[0]; }

std::string TSerializer::ReadWideString(const std::string& name, int) {
  // The length is measured against the whole buffer, not the bytes left: a claim of 0x7FFFFFFF
  // units over a 100-byte buffer throws with the length in the message, and the doubling is done
  // in 64 bits so it cannot overflow. A zero or negative length gives an empty string and consumes
  // nothing more.
  int32_t n = static_cast<int32_t>(ReadOrdinal(name, 4, true));
  if (2 * static_cast<int64_t>(n) > static_cast<int64_t>(readSize_))
    throw ESerializerError(InvalidLength(n));
  if (n <= 0) return {};
  const uint8_t* p = Take(2 * static_cast<size_t>(n));
  return Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(p), 2 * static_cast<size_t>(n)));
}

std::string TSerializer::ReadString(const std::string& name, int) {
  // The same check on a byte count; the bytes are taken as GBK and returned as UTF-8.
  int32_t n = static_cast<int32_t>(ReadOrdinal(name, 4, true));
  if (static_cast<int64_t>(n) > static_cast<int64_t>(readSize_))
    throw ESerializerError(InvalidLength(n));
  if (n <= 0) return {};
  const uint8_t* p = Take(static_cast<size_t>(n));
  return GbkToUtf8(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
}

// The raw bits of a double, as WriteDateTime stores them.
double TSerializer::ReadDateTime(const std::string&) { return LoadBits<double, uint64_t>(Take(8)); }

long double TSerializer::ReadFloat(const std::string&, TFloatKind kind) {
  switch (kind) {
    case TFloatKind::Single: return LoadBits<float, uint32_t>(Take(4));
    case TFloatKind::Double: return LoadBits<double, uint64_t>(Take(8));
    case TFloatKind::Extended: return DecodeExtended(Take(10));
    case TFloatKind::Comp: return static_cast<long double>(LoadLE<int64_t>(Take(8)));
    case TFloatKind::Currency:
      return static_cast<long double>(LoadLE<int64_t>(Take(8))) / 10000.0L;
  }
  return 0;
}

// ---- TSerializer record operations -----------------------------------------

namespace {
// Double, DateTime and any other kind map to Double; the record loops call this only with Single,
// Extended, Comp and Currency.
TFloatKind FloatKindOf(TPropKind k) {
  switch (k) {
    case TPropKind::Single: return TFloatKind::Single;
    case TPropKind::Extended: return TFloatKind::Extended;
    case TPropKind::Comp: return TFloatKind::Comp;
    case TPropKind::Currency: return TFloatKind::Currency;
    default: return TFloatKind::Double;
  }
}
// Int32 and UInt32 take the default four bytes.
int WidthOf(TPropKind k) {
  switch (k) {
    case TPropKind::Int8:
    case TPropKind::UInt8: return 1;
    case TPropKind::Int16:
    case TPropKind::UInt16: return 2;
    default: return 4;
  }
}
// Unsigned kinds read zero-extended; Int64 has its own path.
bool IsSignedKind(TPropKind k) {
  return k == TPropKind::Int8 || k == TPropKind::Int16 || k == TPropKind::Int32;
}
}  // namespace

// Walks the table in order and appends each property; the commonest kinds are read straight from
// the member, the rest through the Get*Prop functions. An exception, such as an over-long GBK
// string, is caught into error_ and gives false, and the bytes of properties already written stay
// in the buffer.
bool TSerializer::WriteObject(const TCollectionItemEx& object) {
  auto& target = const_cast<TCollectionItemEx&>(object);
  try {
    for (const TPropInfo& p : object.Properties().Properties()) {
      void* a = p.Address(target);
      switch (p.Kind) {
        case TPropKind::Int32: WriteOrdinal(p.Name, 4, *static_cast<int32_t*>(a)); break;
        case TPropKind::Double: WriteFloat(p.Name, TFloatKind::Double, *static_cast<double*>(a)); break;
        case TPropKind::DateTime: WriteDateTime(p.Name, *static_cast<double*>(a)); break;
        case TPropKind::String: WriteString(p.Name, *static_cast<std::string*>(a), -1); break;
        case TPropKind::Int8: case TPropKind::UInt8: case TPropKind::Int16:
        case TPropKind::UInt16: case TPropKind::UInt32:
          WriteOrdinal(p.Name, WidthOf(p.Kind), GetOrdProp(object, p));
          break;
        case TPropKind::Int64: WriteInt64(p.Name, GetOrdProp(object, p)); break;
        // The ordinal is narrowed to its low byte, as SetOrdProp does on reading.
        case TPropKind::Enum: WriteEnum(p.Name, static_cast<uint8_t>(GetOrdProp(object, p))); break;
        case TPropKind::Single: case TPropKind::Extended: case TPropKind::Comp:
        case TPropKind::Currency:
          WriteFloat(p.Name, FloatKindOf(p.Kind), GetFloatProp(object, p));
          break;
        case TPropKind::WideString: WriteWideString(p.Name, *static_cast<std::string*>(a), -1); break;
      }
    }
  } catch (const std::exception& e) {
    error_ = e.what();
    return false;
  }
  return true;
}

// Reads the properties in the same order starting at position and leaves position after the bytes
// consumed, so consecutive calls walk a buffer of records. On failure the properties read so far
// keep their new values and position is still updated; the read state is reset either way, so no
// pointer to the caller's buffer outlives the call.
bool TSerializer::ReadObject(TCollectionItemEx& object, const uint8_t* data, size_t size,
                             size_t& position) {
  readData_ = data;
  readSize_ = size;
  readPos_ = position;
  bool ok = true;
  try {
    for (const TPropInfo& p : object.Properties().Properties()) {
      void* a = p.Address(object);
      switch (p.Kind) {
        case TPropKind::Int32:
          *static_cast<int32_t*>(a) = static_cast<int32_t>(ReadOrdinal(p.Name, 4, true));
          break;
        case TPropKind::Double:
          *static_cast<double*>(a) = static_cast<double>(ReadFloat(p.Name, TFloatKind::Double));
          break;
        case TPropKind::DateTime: *static_cast<double*>(a) = ReadDateTime(p.Name); break;
        case TPropKind::String: *static_cast<std::string*>(a) = ReadString(p.Name, -1); break;
        case TPropKind::Int8: case TPropKind::UInt8: case TPropKind::Int16:
        case TPropKind::UInt16: case TPropKind::UInt32:
          SetOrdProp(object, p, ReadOrdinal(p.Name, WidthOf(p.Kind), IsSignedKind(p.Kind)));
          break;
        case TPropKind::Int64: SetOrdProp(object, p, ReadInt64(p.Name)); break;
        case TPropKind::Enum: SetOrdProp(object, p, ReadEnum(p.Name)); break;
        case TPropKind::Single: case TPropKind::Extended: case TPropKind::Comp:
        case TPropKind::Currency:
          SetFloatProp(object, p, ReadFloat(p.Name, FloatKindOf(p.Kind)));
          break;
        case TPropKind::WideString:
          *static_cast<std::string*>(a) = ReadWideString(p.Name, -1);
          break;
      }
    }
  } catch (const std::exception& e) {
    error_ = e.what();
    ok = false;
  }
  position = readPos_;
  readData_ = nullptr;
  readSize_ = readPos_ = 0;
  return ok;
}

// ---- TCollectionItemEx -----------------------------------------------------

const TPropertyTable& TCollectionItemEx::PropertyTable() {
  // The root table has no properties; derived tables start from it.
  static const TPropertyTable table =
      TPropertyTableBuilder<TCollectionItemEx>("TCollectionItemEx").Build();
  return table;
}

namespace {
// Strings copy only into string kinds, and a number never goes into a string. A float going into
// an ordinal is rounded with llrint, which in the default rounding mode sends 2.5 to 2 and 3.5 to
// 4; an ordinal going into a float is converted.
void CopyProperty(const TCollectionItemEx& src, const TPropInfo& sp, TCollectionItemEx& dst,
                  const TPropInfo& dp) {
  if (IsStringKind(sp.Kind)) {
    if (IsStringKind(dp.Kind)) SetStrProp(dst, dp, GetStrProp(src, sp));
    return;
  }
  bool srcFloat = IsFloatKind(sp.Kind);
  if (IsStringKind(dp.Kind)) return;
  if (IsFloatKind(dp.Kind)) {
    SetFloatProp(dst, dp, srcFloat ? GetFloatProp(src, sp)
                                   : static_cast<long double>(GetOrdProp(src, sp)));
  } else {
    SetOrdProp(dst, dp, srcFloat ? static_cast<int64_t>(std::llrint(GetFloatProp(src, sp)))
                                 : GetOrdProp(src, sp));
  }
}

void CopyProperties(const TCollectionItemEx& src, TCollectionItemEx& dst,
                    const std::vector<std::string>* excluded) {
  const TPropertyTable& st = src.Properties();
  const TPropertyTable& dt = dst.Properties();
  // The same table means the same layout, so the destination property is taken by index; across
  // classes it is found by name, case-insensitively, and names the destination lacks are skipped.
  // Excluded names are compared the same way.
  const bool sameClass = &st == &dt;
  const auto& props = st.Properties();
  for (size_t i = 0; i < props.size(); ++i) {
    const TPropInfo& sp = props[i];
    if (excluded &&
        std::any_of(excluded->begin(), excluded->end(),
                    [&](const std::string& name) { return SameText(name, sp.Name); }))
      continue;
    const TPropInfo* dp = sameClass ? &dt.Properties()[i] : dt.Find(sp.Name);
    if (dp) CopyProperty(src, sp, dst, *dp);
  }
}
}  // namespace

void TCollectionItemEx::AssignTo(TCollectionItemEx& destination) const {
  // Copying onto itself is a no-op; AssignExcept also ignores a null source.
  if (&destination == this) return;
  CopyProperties(*this, destination, nullptr);
}

void TCollectionItemEx::AssignExcept(const TCollectionItemEx* source,
                                     const std::vector<std::string>& excluded) {
  if (!source || source == this) return;
  CopyProperties(*source, *this, &excluded);
}

bool TCollectionItemEx::ReadObjectFromBuf(const uint8_t* buffer, size_t length, size_t& used) {
  // An empty buffer fails quietly and leaves used as it was; a null buffer with a length is
  // logged. After a read, used is set even on failure.
  if (length == 0) return false;
  if (!buffer) {
    Log("TCollectionItemEx.ReadObjectFromBuf Failed");
    return false;
  }
  TSerializerObj serializer;
  size_t position = 0;
  bool ok = serializer.ReadObject(*this, buffer, length, position);
  used = position;
  return ok;
}

bool TCollectionItemEx::WriteObjectToBuf(uint8_t* buffer, size_t maxLength, size_t& length) const {
  // Serializes into the serializer's own buffer first and copies only when it fits, so a too-small
  // buffer is left untouched and length keeps its old value.
  TSerializerObj serializer;
  if (!serializer.WriteObject(*this)) return false;
  size_t n = serializer.Written().size();
  if (n > maxLength) return false;
  if (n) std::memcpy(buffer, serializer.Written().data(), n);
  length = n;
  return true;
}

bool TCollectionItemEx::Validate(std::string& reason) const {
  // Only float kinds are checked: a NaN or infinity fails, named by the first such property in
  // table order.
  if (const TPropInfo* p = FirstNonFiniteProperty(*this)) {
    reason = p->Name + " is not a finite number";
    return false;
  }
  return true;
}

const TPropInfo* FirstNonFiniteProperty(const TCollectionItemEx& record) {
  for (const TPropInfo& p : record.Properties().Properties())
    if (IsFloatKind(p.Kind) && !std::isfinite(GetFloatProp(record, p))) return &p;
  return nullptr;
}

bool TCollectionItemEx::WriteObjectToStream(TMemoryStream& stream) const {
  // Serialization finishes before the write, so a failing record adds nothing to the stream.
  TSerializerObj serializer;
  if (!serializer.WriteObject(*this)) return false;
  stream.Write(serializer.Written().data(), serializer.Written().size());
  return true;
}

// ---- TCollectionDBItem -----------------------------------------------------

const TPropertyTable& TCollectionDBItem::PropertyTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TCollectionDBItem>("TCollectionDBItem", &TCollectionItemEx::PropertyTable())
          .Build();
  return table;
}

bool TCollectionDBItem::CopyToCurrentRecord(TMemDataSet* dataSet) const {
  // Needs an active dataset in a state other than Browse. Properties go to fields of the same
  // name; missing and read-only fields are skipped. An enum becomes a boolean, true for any
  // nonzero ordinal, so ordinal 2 is stored as true; Int64 goes in as an integer.
  if (!dataSet || !dataSet->Active() || dataSet->State() == TDataSetState::Browse) return false;
  for (const TPropInfo& p : Properties().Properties()) {
    TField* field = dataSet->FindField(p.Name);
    if (!field || field->ReadOnly) continue;
    if (p.Kind == TPropKind::Enum)
      field->SetAsBoolean(GetOrdProp(*this, p) != 0);
    else if (IsOrdinalKind(p.Kind) || p.Kind == TPropKind::Int64)
      field->SetAsInteger(GetOrdProp(*this, p));
    else if (IsFloatKind(p.Kind))
      field->SetAsFloat(static_cast<double>(GetFloatProp(*this, p)));
    else
      field->SetAsString(GetStrProp(*this, p));
  }
  return true;
}

// ---- TCollectionEx ---------------------------------------------------------

TCollectionEx::TCollectionEx(std::string className, ItemFactory itemFactory)
    : className_(std::move(className)), itemFactory_(std::move(itemFactory)) {}

TCollectionEx::~TCollectionEx() = default;

std::unique_ptr<TCollectionItemEx> TCollectionEx::NewItem() {
  // Every item gets its back-pointer to the owning collection here.
  auto item = itemFactory_();
  item->collection_ = this;
  return item;
}

TCollectionItemEx* TCollectionEx::Add() {
  // Each function here that changes the list bumps revision_.
  ++revision_;
  items_.push_back(NewItem());
  return items_.back().get();
}

TCollectionItemEx* TCollectionEx::Insert(int index) {
  // Out-of-range indexes are clamped: -5 inserts at the front, Count() + 3 at the end.
  index = std::clamp(index, 0, Count());
  ++revision_;
  auto it = items_.insert(items_.begin() + index, NewItem());
  return it->get();
}

void TCollectionEx::Delete(int index) {
  // index must lie in [0, Count()).
  ++revision_;
  items_.erase(items_.begin() + index);
}

void TCollectionEx::Clear() {
  ++revision_;
  items_.clear();
}

void TCollectionEx::TakeItemsOf(TCollectionEx& source) {
  // std::scoped_lock takes both mutexes without deadlock whatever order two threads name them in.
  // This list's own items are destroyed and replaced, and source is cleared explicitly since a
  // moved-from vector is only left valid.
  std::scoped_lock lock(mutex_, source.mutex_);
  ++revision_;
  ++source.revision_;
  items_ = std::move(source.items_);
  source.items_.clear();
  // The moved items still point at source until re-pointed here.
  for (auto& item : items_) item->collection_ = this;
}

void TCollectionEx::DeleteWhere(const std::function<bool(const TCollectionItemEx&)>& doomed) {
  ++revision_;
  // The revision is bumped even when nothing matches.
  std::erase_if(items_, [&](const auto& item) { return doomed(*item); });
}

int TCollectionEx::IndexOf(const TCollectionItemEx* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

bool TCollectionEx::ReadListFile(size_t cap, std::string& bytes) {
  // Read and Missing both count as success, a missing file being an empty list. Any other result
  // marks FileName as refused, so SaveToFile will not overwrite a file it could not load; a later
  // good read of the same name lifts the mark.
  const TCappedRead read = ReadFileCapped(FileName, cap, bytes);
  if (read == TCappedRead::Read || read == TCappedRead::Missing) {
    if (refusedFile_ == FileName) refusedFile_.clear();
    return true;
  }
  refusedFile_ = FileName;
  return false;
}

bool TCollectionEx::LoadFromFile() {
  std::string bytes;
  // Items are appended to those already present; a missing file gives no bytes and true.
  if (!ReadListFile(file_cap::kConfig, bytes)) return false;
  TMemoryStream stream(bytes);
  return LoadFromStream(stream);
}

bool TCollectionEx::LoadFromStream(TMemoryStream& stream) {
  TSerializerCollection serializer;
  const uint8_t* data = stream.Memory();
  const size_t size = stream.Size();
  size_t position = 0;
  // Each record goes into an item appended first; one that fails is removed, the records before it
  // are kept and the error is logged with the class name. The revision is bumped for each attempt.
  while (position < size) {
    ++revision_;
    items_.push_back(NewItem());
    if (!serializer.ReadObject(*items_.back(), data, size, position)) {
      LogFmt("%s.LoadFromStream %s", className_.c_str(), serializer.Error().c_str());
      items_.pop_back();
      return false;
    }
  }
  return true;
}

bool TCollectionEx::SaveToFile() {
  // A refused file is left on disk as it is.
  if (FileRefused()) {
    LogFmt("%s.SaveToFile \"%s\" was refused on loading: left as it is", className_.c_str(),
           FileName.c_str());
    return false;
  }
  TSerializerCollection serializer;
  // A record that fails to serialize ends the save with nothing written; the file is replaced only
  // through WriteFileAtomic.
  for (const auto& item : items_)
    if (!serializer.WriteObject(*item)) return false;
  std::string error;
  if (!WriteFileAtomic(FileName, serializer.Written(), &error)) {
    LogFmt("%s.SaveToFile %s", className_.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool TCollectionEx::ReadFromBuf(const uint8_t* buffer, size_t length, bool clearFirst,
                                bool insertAtFront) {
  std::lock_guard lock(mutex_);
  // Read into a batch and splice it in once; inserting each at the front
  // yields the batch reversed. The batch never grows beyond what the list
  // may hold, whatever the buffer claims.
  const size_t kept = clearFirst ? 0 : items_.size();
  std::vector<std::unique_ptr<TCollectionItemEx>> batch;
  bool parsed = true;
  size_t offset = 0;
  std::string reason;
  while (offset < length) {
    // kept is 0 with clearFirst because the old items will be dropped. With MaxCount 100 and 98
    // items kept, a buffer of two records is taken, but a third refuses the whole call and leaves
    // the list unchanged; a MaxCount of 0 sets no limit.
    if (MaxCount && kept + batch.size() >= MaxCount) {
      LogOncePerMinute(className_, className_ + ".ReadFromBuf refused: more than " +
                                       std::to_string(MaxCount) + " records");
      return false;
    }
    batch.push_back(NewItem());
    size_t used = 0;
    const bool whole = batch.back()->ReadObjectFromBuf(buffer + offset, length - offset, used);
    // The item that failed stays in the list, so it too must keep the rules.
    if (!batch.back()->Validate(reason)) {
      const std::string& kind = batch.back()->ClassName();
      LogOncePerMinute(kind, className_ + ".ReadFromBuf refused a " + kind + " record: " + reason);
      return false;
    }
    // A record cut short by the end of the buffer has passed Validate and is kept; reading stops,
    // the batch is still spliced in and the call returns false.
    if (!whole) {
      parsed = false;
      break;
    }
    offset += used;
  }
  ++revision_;
  if (clearFirst) items_.clear();
  if (insertAtFront) {
    // Buffer order A, B, C ends up as C, B, A ahead of the old items.
    std::reverse(batch.begin(), batch.end());
    items_.insert(items_.begin(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
  } else {
    items_.insert(items_.end(), std::make_move_iterator(batch.begin()),
                  std::make_move_iterator(batch.end()));
  }
  return parsed;
}

// Stops at the first record that does not fit, so length covers only whole records and the buffer
// holds a prefix of the list that reads back cleanly. offset never exceeds maxLength, since every
// record written fitted.
bool TCollectionEx::WriteToBuf(uint8_t* buffer, size_t maxLength, size_t& length) {
  std::lock_guard lock(mutex_);
  size_t offset = 0;
  bool ok = true;
  for (const auto& item : items_) {
    size_t n = 0;
    if (!item->WriteObjectToBuf(buffer + offset, maxLength - offset, n)) {
      ok = false;
      LogFmt("%s  %s  Not enough buf  Count: %d  maxlen: %d)", className_.c_str(), "WriteToBuf",
             Count(), static_cast<int>(maxLength));
      break;
    }
    offset += n;
  }
  length = offset;
  return ok;
}

// The base collection ignores ticks.
void TCollectionEx::UpdateTick(const TTickRecord&) {}

// ---- TCollectionDBEx -------------------------------------------------------

bool TCollectionDBEx::SaveToDataSet(TMemDataSet* dataSet) {
  // Holds the collection's lock for the whole copy. An item that is not a TCollectionDBItem ends
  // the copy with false; a record CopyToCurrentRecord refuses is cancelled, and the records posted
  // before it stay in the dataset.
  std::lock_guard lock(Mutex());
  if (!dataSet) return false;
  for (int i = 0; i < Count(); ++i) {
    auto* item = dynamic_cast<TCollectionDBItem*>(GetItem(i));
    if (!item) return false;
    dataSet->Append();
    if (!item->CopyToCurrentRecord(dataSet)) {
      dataSet->Cancel();
      return false;
    }
    dataSet->Post();
  }
  return true;
}

// ---- TIniSerializer --------------------------------------------------------

bool TIniSerializer::LoadObjectFromIni(const std::string& fileName, TCollectionItemEx* object,
                                       const std::string& section, std::string* error) {
  // Every property is overwritten: a key absent from the section gives false, 0 or an empty
  // string, not the old value. Enum properties are read as booleans. An empty property table
  // returns false without setting error.
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (fileName.empty()) return fail("FileName is null");
  if (section.empty()) return fail("Section is null");
  if (!object) return fail("obj is null");
  const auto& props = object->Properties().Properties();
  if (props.empty()) return false;
  TIniFile ini(fileName);
  for (const TPropInfo& p : props) {
    if (p.Kind == TPropKind::Enum)
      SetOrdProp(*object, p, ini.ReadBool(section, p.Name, false) ? 1 : 0);
    else if (IsOrdinalKind(p.Kind) || p.Kind == TPropKind::Int64)
      SetOrdProp(*object, p, ini.ReadInteger(section, p.Name, 0));
    else if (IsFloatKind(p.Kind))
      SetFloatProp(*object, p, ini.ReadFloat(section, p.Name, 0));
    else
      SetStrProp(*object, p, ini.ReadString(section, p.Name, ""));
  }
  return true;
}
