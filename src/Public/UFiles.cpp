/*
 * Whole-file helpers: path folding and joining, binary reads, existence checks, atomic
 * replacement, and a one-shot ini flag read through TIniFile.
 */
#include "Public/UFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Public/UIniFile.h"

namespace fs = std::filesystem;

std::string NormalizePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    // Skips a separator right after another, so "a\\\\b//c" becomes "a/b/c" and a leading "//"
    // becomes "/".
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string JoinPath(const std::vector<std::string>& parts) {
  std::string joined;
  // Each part is followed by "/" so empty parts collapse in NormalizePath: {"a", "", "b"} gives
  // "a//b/", then "a/b".
  for (const auto& part : parts) joined += part + "/";
  joined = NormalizePath(joined);
  // Keeps a lone "/" as the root; an empty list yields "".
  if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  return joined;
}

bool IniReadBool(const std::string& file, const std::string& section, const std::string& key,
                 bool defaultValue) {
  TIniFile ini(file);
  return ini.ReadBool(section, key, defaultValue);
}
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open file \"" + path + "\"";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching end of file sets eof and fail; only bad() marks a read error.
  if (in.bad()) {
    if (error) *error = "Cannot read file \"" + path + "\"";
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  // The process id keeps temporary names of concurrent processes apart.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    if (error) *error = "Cannot create file \"" + tmp + "\": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Every step runs even after a failure so the file is always closed; fsync puts the bytes on
  // disk before the rename publishes them.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = "Cannot write file \"" + path + "\": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}
