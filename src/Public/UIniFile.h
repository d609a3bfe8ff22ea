#pragma once
// An INI file read and written in GBK, held in memory as UTF-8. Sections and
// keys compare without regard to case; saving keeps every section, key and
// comment in place and replaces the file atomically.
#include <memory>
#include <string>
#include <vector>

class TIniFile {
 public:
  // Loads the file when it exists; a missing file reads as empty, and so
  // does one above file_cap::kConfig or unreadable, which LoadError() then
  // names and UpdateFile never writes over.
  explicit TIniFile(std::string fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Why the file was refused; empty when it was read or is missing.
  const std::string& LoadError() const { return loadError_; }
  // Replaces the content by INI text (UTF-8).
  bool LoadFromText(const std::string& utf8);
  std::string ToText() const;  // UTF-8

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // Decimal or "$"/"0x" hexadecimal; the default when absent or malformed.
  long long ReadInteger(const std::string& section, const std::string& key,
                        long long defaultValue) const;
  // A number: non-zero is true; the default when absent or malformed.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
  double ReadFloat(const std::string& section, const std::string& key,
                   double defaultValue) const;

  // Line breaks in the section, key or value are written as blanks.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes the file (GBK) atomically; false with `error` set on failure or
  // when the file was refused on loading (it is left as it is).
  bool UpdateFile(std::string* error = nullptr) const;

 private:
  struct Impl;
  std::string fileName_;
  std::string loadError_;
  std::unique_ptr<Impl> impl_;
};
