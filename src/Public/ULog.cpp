/*
 * Appends timestamped GBK lines to a log file named after the executable or by an override; one
 * mutex guards both the override and each append, and a keyed table rate-limits repeated messages.
 */
#include "Public/ULog.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "Public/UAppFolder.h"
#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UTextCodec.h"

namespace fs = std::filesystem;

namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::string& LogOverride() {
  static std::string name;
  return name;
}
}  // namespace

std::string LogFileName() {
  {
    std::lock_guard lock(LogMutex());
    if (!LogOverride().empty()) return LogOverride();
  }
  std::string exe = fs::path(GetAppFileName()).stem().string();
  // Without an override, the executable's stem plus ".log" in the application folder; a fixed name
  // is used when the stem is empty.
  return JoinPath({GetAppPath(), (exe.empty() ? "corvanta" : exe) + ".log"});
}

void SetLogFileName(const std::string& file) {
  std::lock_guard lock(LogMutex());
  LogOverride() = file;
}

void Log(std::string_view message) {
  std::string line = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
  line += ';';
  line += message;
  line += "\r\n";
  std::string bytes = Utf8ToGbk(line);
  // Resolved before the lock below is taken, because LogFileName locks the same non-recursive
  // mutex.
  std::string file = LogFileName();
  // One line per open/append/close; a lock keeps lines of two threads whole.
  std::lock_guard lock(LogMutex());
  FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return;  // a log that cannot be written is skipped
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void LogFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Sizes the text on a copy because one vsnprintf uses up a va_list.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error (negative n) logs an empty message.
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  Log(text);
}

namespace {
struct TLoggedKeys {
  std::mutex mutex;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> last;
};
TLoggedKeys& LoggedKeys() {
  static TLoggedKeys keys;
  return keys;
}
}  // namespace

void LogOncePerMinute(std::string_view key, std::string_view message) {
  using namespace std::chrono_literals;
  TLoggedKeys& keys = LoggedKeys();
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(keys.mutex);
    // Keys come from outside (symbols): forget the quiet ones before the
    // table can grow without bound.
    if (keys.last.size() >= 4096)
      std::erase_if(keys.last, [&](const auto& entry) { return now - entry.second >= 1min; });
    // A new key logs at once; a known one logs only when a minute has passed since it last did,
    // and steady_clock keeps wall-clock changes out of that.
    auto [it, added] = keys.last.try_emplace(std::string(key), now);
    if (!added) {
      if (now - it->second < 1min) return;
      it->second = now;
    }
  }
  // Logged after the table's lock is released, so the file write never holds it.
  Log(message);
}

void ForgetLoggedKeys() {
  std::lock_guard lock(LoggedKeys().mutex);
  LoggedKeys().last.clear();
}
