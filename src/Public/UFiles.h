#pragma once
// Paths and whole files: joining and normalising paths, reading a file,
// replacing one atomically, and a single flag read from an ini file.
#include <string>
#include <string_view>
#include <vector>

// Folds "\" to "/" and doubled separators to one.
std::string NormalizePath(std::string_view path);
// Joins the parts with "/", normalised, without a trailing separator.
std::string JoinPath(const std::vector<std::string>& parts);
bool IniReadBool(const std::string& file, const std::string& section, const std::string& key,
                 bool defaultValue);
// Writes the bytes to a temporary file beside `path` and renames it over
// `path`, so a crash never leaves half a file. Returns false with `error` set.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr);
bool FileExists(const std::string& path);
