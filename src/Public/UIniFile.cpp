/*
 * An INI store on SimpleIni's CSimpleIniA behind a private Impl: the constructor reads the file
 * with a size cap, converts GBK to UTF-8 and loads it; typed reads and writes all pass through
 * string values; UpdateFile converts back to GBK and replaces the file atomically unless loading
 * was refused.
 */
#include "Public/UIniFile.h"

// Plain bytes: the text is UTF-8 already, converted from GBK on load.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cstdio>

#include "Public/UFiles.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"
#include "Public/UTextCodec.h"

struct TIniFile::Impl {
  // Single-key mode makes SetValue replace an existing value rather than add a second one.
  CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false};
};

TIniFile::TIniFile(std::string fileName)
    : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {
  // An empty name gives an empty store with nothing loaded.
  if (fileName_.empty()) return;
  std::string bytes, error;
  const TCappedRead read = ReadFileCapped(fileName_, file_cap::kConfig, bytes, &error);
  // A missing file stays empty without an error; any other outcome but a read records the error so
  // UpdateFile refuses to write.
  if (read == TCappedRead::Read)
    LoadFromText(GbkToUtf8(bytes));
  else if (read != TCappedRead::Missing)
    loadError_ = error;
}

TIniFile::~TIniFile() = default;

bool TIniFile::LoadFromText(const std::string& utf8) {
  // Reset first so text from an earlier load does not merge with the new one.
  impl_->ini.Reset();
  return impl_->ini.LoadData(utf8) >= 0;
}

std::string TIniFile::ToText() const {
  std::string out;
  impl_->ini.Save(out, /*addSignature=*/false);
  return out;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  // A null from GetValue means absent; an empty value still returns as empty text.
  return v ? std::string(v) : defaultValue;
}

long long TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                long long defaultValue) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  int64_t n = 0;
  return v && TryStrToInt(v, n) ? n : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  // The default goes through ReadInteger as 1 or 0, so a value that is not a number, such as
  // "yes", gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key,
                           double defaultValue) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  double d = 0;
  return v && TryStrToFloat(v, d) ? d : defaultValue;
}

namespace {
// A line break would end the entry and let the rest of the text pose as new
// keys or sections; it is written as a blank instead.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}
}  // namespace

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  impl_->ini.SetValue(OneLine(section).c_str(), OneLine(key).c_str(), OneLine(value).c_str());
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  double back = 0;
  // Shortest text that reads back to the same value.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    // E.g. 0.1 stops at precision 1; NaN never compares equal, so it ends with the 17-digit text.
    if (TryStrToFloat(buf, back) && back == value) break;
  }
  WriteString(section, key, buf);
}

bool TIniFile::SectionExists(const std::string& section) const {
  return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllSections(names);
  // Sorting by load order lists names in file order, then in the order they were added.
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& n : names) out.emplace_back(n.pItem);
  return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (const auto& n : names) out.emplace_back(n.pItem);
  return out;
}

void TIniFile::EraseSection(const std::string& section) {
  // A null key deletes the whole section with its keys.
  impl_->ini.Delete(section.c_str(), nullptr);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  impl_->ini.Delete(section.c_str(), key.c_str());
}

bool TIniFile::UpdateFile(std::string* error) const {
  // The file was refused on load, so writing the in-memory content would replace data that was
  // never read.
  if (!loadError_.empty()) {
    if (error) *error = "not written over the refused file: " + loadError_;
    return false;
  }
  return WriteFileAtomic(fileName_, Utf8ToGbk(ToText()), error);
}
