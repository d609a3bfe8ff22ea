#pragma once
// Helpers shared by the tests: scratch folders and hex text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A fresh empty folder for one test, removed when it goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ToHex(const uint8_t* data, size_t n);
std::string ToHex(std::string_view bytes);
// "01 00 0a" or "01000a" -> bytes.
std::vector<uint8_t> FromHex(std::string_view hex);
std::string ReadAll(const std::string& file);
void WriteAll(const std::string& file, std::string_view bytes);
