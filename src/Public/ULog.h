#pragma once
// The program's log file in the application folder.
#include <string>
#include <string_view>

// Appends "<local date time>;<message>\r\n" in GBK to <exe name>.log in the
// application folder. A log that cannot be written is skipped.
void Log(std::string_view message);
void LogFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string LogFileName();
// Log, but at most once a minute for each key (a symbol, a record kind), so
// a server repeating the same bad data cannot flood the log.
void LogOncePerMinute(std::string_view key, std::string_view message);
// Test seam: every key may log again.
void ForgetLoggedKeys();
// Test seam: log to this file instead (empty restores the default).
void SetLogFileName(const std::string& file);
