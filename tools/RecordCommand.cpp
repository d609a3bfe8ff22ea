// corvanta-tool record: inspect the object format of every registered class.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "Public/UDateTime.h"
#include "Public/URecordRegistry.h"
#include "Public/USerializer.h"
#include "formula/UIndicators.h"
#include "model/UModelRecord.h"

void RegisterAllRecords() {
  // Each layer adds its RegisterXxxRecords() call here as it lands.
  RegisterPublicRecords();
  RegisterModelRecords();
  RegisterFormulaRecords();
}

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanta-tool record: %s\n", message.c_str());
  return 1;
}

// Callers treat a null result as an unknown class name and report it.
std::unique_ptr<TCollectionItemEx> CreateRecord(const std::string& className) {
  return TRecordRegistry::Instance().Create(className);
}

std::string JsonEscape(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNumber(long double value) {
  // JSON has no literal for NaN or the infinities, so they come out as quoted strings; finite
  // values are narrowed to double and written by to_chars in the shortest form that reads back the
  // same, so 0.1 prints as 0.1.
  if (!std::isfinite(value)) return std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value));
  return std::string(buf, res.ptr);
}

bool SetFromJson(TCollectionItemEx& record, const TPropInfo& p, const QJsonValue& v,
                 std::string& error) {
  auto bad = [&](const char* what) {
    error = "property " + p.Name + ": " + what;
    return false;
  };
  // The kind decides which JSON types are accepted: strings only for string kinds, a string or a
  // number for DateTime, a bool or a number for Enum, and a number for the rest.
  if (IsStringKind(p.Kind)) {
    if (!v.isString()) return bad("expected a string");
    SetStrProp(record, p, v.toString().toStdString());
    return true;
  }
  if (p.Kind == TPropKind::DateTime && v.isString()) {
    TDateTime dt = 0;
    if (!TryParseDateTime(v.toString().toStdString(), dt))
      return bad("expected days or \"yyyy-mm-dd hh:nn:ss\"");
    SetFloatProp(record, p, dt);
    return true;
  }
  if (p.Kind == TPropKind::Enum && v.isBool()) {
    SetOrdProp(record, p, v.toBool() ? 1 : 0);
    return true;
  }
  if (!v.isDouble()) return bad("expected a number");
  if (IsFloatKind(p.Kind)) {
    SetFloatProp(record, p, v.toDouble());
    return true;
  }
  double d = v.toDouble();
  // Ordinal kinds reject fractions, so 2.5 fails while 3.0 is stored as 3.
  if (d != std::trunc(d)) return bad("expected an integer");
  SetOrdProp(record, p, v.toInteger());
  return true;
}

int Classes() {
  for (const auto& name : TRecordRegistry::Instance().ClassNames()) std::printf("%s\n", name.c_str());
  return 0;
}

int Fields(const std::string& className) {
  auto record = CreateRecord(className);
  if (!record) return Fail("unknown record class \"" + className + "\"");
  for (const auto& p : record->Properties().Properties())
    std::printf("%s %s\n", p.Name.c_str(), PropKindName(p.Kind));
  return 0;
}

int Encode(const std::string& className, const std::string& json) {
  auto record = CreateRecord(className);
  if (!record) return Fail("unknown record class \"" + className + "\"");
  QJsonParseError parseError;
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
  if (!doc.isObject()) return Fail("expected one JSON object: " + parseError.errorString().toStdString());
  const QJsonObject object = doc.object();
  const TPropertyTable& table = record->Properties();
  // Properties the object does not name keep the values of the freshly created record; an unknown
  // key fails the whole encode.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const TPropInfo* p = table.Find(it.key().toStdString());
    if (!p) return Fail(className + " has no property \"" + it.key().toStdString() + "\"");
    std::string error;
    if (!SetFromJson(*record, *p, it.value(), error)) return Fail(error);
  }
  TSerializerObj serializer;
  if (!serializer.WriteObject(*record)) return Fail(serializer.Error());
  // Each byte becomes two lower-case digits, high nibble first, so 0xA5 prints as a5.
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : serializer.Written()) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  std::printf("%s\n", hex.c_str());
  return 0;
}

int Decode(const std::string& className, const std::string& hex) {
  auto record = CreateRecord(className);
  if (!record) return Fail("unknown record class \"" + className + "\"");
  std::vector<uint8_t> bytes;
  std::string digits;
  // Spaces, tabs and line feeds are dropped so hex copied across lines still decodes; any other
  // character must be a hex digit.
  for (char c : hex)
    if (c != ' ' && c != '\n' && c != '\t') digits += c;
  if (digits.size() % 2) return Fail("odd number of hexadecimal digits");
  for (size_t i = 0; i < digits.size(); i += 2) {
    unsigned v = 0;
    auto res = std::from_chars(digits.data() + i, digits.data() + i + 2, v, 16);
    // Checking the end pointer also rejects a pair whose second character is not a digit, for
    // example "1g", where from_chars stops after one character.
    if (res.ec != std::errc() || res.ptr != digits.data() + i + 2)
      return Fail("not hexadecimal: \"" + digits.substr(i, 2) + "\"");
    bytes.push_back(static_cast<uint8_t>(v));
  }
  TSerializerObj serializer;
  size_t position = 0;
  if (!serializer.ReadObject(*record, bytes.data(), bytes.size(), position))
    return Fail(serializer.Error());
  // The input must hold exactly one record; leftover bytes fail instead of being ignored.
  if (position != bytes.size())
    return Fail(std::to_string(bytes.size() - position) + " bytes after the record");
  std::string out = "{";
  bool first = true;
  // Properties are written in the table's order, strings escaped, float kinds through JsonNumber
  // and every other kind as its ordinal integer.
  for (const auto& p : record->Properties().Properties()) {
    out += (first ? "" : ",") + JsonEscape(p.Name) + ":";
    first = false;
    if (IsStringKind(p.Kind))
      out += JsonEscape(GetStrProp(*record, p));
    else if (IsFloatKind(p.Kind))
      out += JsonNumber(GetFloatProp(*record, p));
    else
      out += std::to_string(GetOrdProp(*record, p));
  }
  out += "}";
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace

int RecordCommand(const Args& args) {
  // Each verb needs its exact argument count; anything else prints usage and returns 2, unlike
  // failures, which return 1.
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "classes" && args.size() == 1) return Classes();
  if (verb == "fields" && args.size() == 2) return Fields(args[1]);
  if (verb == "encode" && args.size() == 3) return Encode(args[1], args[2]);
  if (verb == "decode" && args.size() == 3) return Decode(args[1], args[2]);
  std::fputs(
      "usage: corvanta-tool record classes | fields <Class> | encode <Class> '<json>' |"
      " decode <Class> <hex>\n",
      stderr);
  return 2;
}
