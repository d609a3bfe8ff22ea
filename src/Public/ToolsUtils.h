#pragma once
// Free functions the whole terminal relies on: the application folder, the
// log, the password digest, compressed streams, number and date formatting,
// quantity lists, text pieces, message boxes, URLs and processes.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream;

// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;
using TStrings = std::vector<std::string>;

// ---- Paths and files -------------------------------------------------------

std::string GetAppFileName();  // full path of the running executable
// The application folder (no trailing "/"); its rule: Public/UAppFolder.h.
std::string GetAppPath();
// Folds "\" to "/" and doubled separators to one.
std::string NormalizePath(std::string_view path);
// Joins the parts with "/", normalised, without a trailing separator.
std::string JoinPath(const std::vector<std::string>& parts);
bool IniReadBool(const std::string& file, const std::string& section, const std::string& key,
                 bool defaultValue);
// "%d.%d.%d.%d" of the version a binary of this project embeds; empty when the
// file carries none, "-1" when it cannot be read.
std::string GetFileVersionText(const std::string& file);
// Writes the bytes to a temporary file beside `path` and renames it over
// `path`, so a crash never leaves half a file. Returns false with `error` set.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error = nullptr);
bool FileExists(const std::string& path);

// ---- Log -------------------------------------------------------------------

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

// ---- Security and streams --------------------------------------------------

// Trim, upper-case, MD5 of the GBK bytes, first 16 lowercase hex digits.
std::string HashPassword(std::string_view text);
std::string Md5Hex(std::string_view bytes);  // 32 lowercase hex digits

constexpr uint32_t kMaxDecompressedSize = 64u << 20;  // 64 MiB
// Replaces the stream's content by [uint32 LE length][zlib stream]; returns
// compressed/uncompressed size, or -1 (stream unchanged) when it is empty.
// Level 0..3 maps to zlib 0, 1, default, 9.
double CompressStream(TMemoryStream& stream, int level);
// Inverse of CompressStream; rewinds. Refuses a stated length above
// `maxSize` and a body that does not inflate to exactly that length: returns
// false with `error` set and leaves the stream unchanged.
bool DecompressStream(TMemoryStream& stream, std::string* error = nullptr,
                      uint32_t maxSize = kMaxDecompressedSize);

// ---- Numbers ---------------------------------------------------------------

// prefix + value with thousands separators and `decimals` (0..7) decimals.
std::string FormatAmount(int decimals, bool blankIfZero, std::string_view prefix, double value);
// As FormatAmount without thousands separators.
std::string FormatPrice(int decimals, bool blankIfZero, std::string_view prefix, double value);
int DigitsOfPip(double pip);
bool SameValue6(double a, double b);
int CompareValue4(double a, double b);
inline std::string IfThenStr(bool condition, std::string a, std::string b) {
  return condition ? std::move(a) : std::move(b);
}
// Rounds to `digits` decimals, ties to even, judged on the decimal value.
double RoundTo(double value, int digits);

// ---- Dates and times -------------------------------------------------------

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a TDateTime
int64_t UnixNow();                          // local wall clock, Unix seconds
TDateTime Now();                            // local wall clock
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);  // rounded to the second
// Days since 1970-01-01 of a proleptic Gregorian date. Month and day values
// out of range are folded in arithmetically, so no input can overflow.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int msec = 0);
struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, MSec, DayOfWeek;  // DayOfWeek 1 = Sunday
};
TDateTimeParts DecodeDateTime(TDateTime dt);
// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss".
bool TryParseDateTime(std::string_view text, TDateTime& dt);
std::string UnixTimeToStr(int64_t seconds);  // "hh:nn:ss"
int LocalTimeZoneHours();
TDateTime ShiftHours(int fromZone, int toZone, TDateTime dt);
// Formats with the date-time pattern letters y m d h n s z, "/" (the date
// separator), ":" and quoted literals.
std::string FormatDateTime(std::string_view format, TDateTime dt, char dateSeparator = '-');
std::string DateTimeToText(std::string_view format, char dateSeparator, TDateTime dt);
std::string DateTimeToTextShort(std::string_view format, char dateSeparator, TDateTime dt);
std::string UnixTimeToText(int64_t seconds, std::string_view format, char dateSeparator);

// ---- Lists of quantities ---------------------------------------------------

void SplitString(std::string_view text, std::string_view separator, TStrings& list,
                 bool keepEmpty);
void FillIntList(const std::vector<int>& values, TStrings& list, int maximum);
void SplitIntList(std::string_view text, std::string_view separator, TStrings& list, int maximum,
                  bool keepEmpty);
void FillQtyList(const std::vector<int>& values, TStrings& list, double multiplier, int maximum);
void FillQtyListFromText(std::string_view text, std::string_view separator, TStrings& list,
                         double multiplier, int maximum, bool keepEmpty);
int IndexOfValue(const TStrings& list, double value);

// ---- Text pieces -----------------------------------------------------------

std::string Trim(std::string_view text);
std::string UpperCase(std::string_view text);  // ASCII letters only
bool SameText(std::string_view a, std::string_view b);
std::string CutFirst(std::string& text, char separator);
std::string CutBetween(std::string& text, std::string_view startMark, std::string_view endMark);
std::string CutAt(std::string& text, std::string_view mark);
bool TryStrToInt(std::string_view text, int64_t& value);
bool TryStrToFloat(std::string_view text, double& value);
// `format` with each "%s" replaced by the next of `args` (an empty text once
// they run out) and "%%" by "%"; safe for formats read from files.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);
// The shortest decimal text that reads back as the same double.
std::string ShortestText(double value);

// ---- Input checks ----------------------------------------------------------

bool IsIdCardNo(std::string_view text);
bool IsPhoneNo(std::string_view text);

// ---- User interaction ------------------------------------------------------

// The GUI installs these; the headless defaults log the text and answer No.
struct TUserInteraction {
  std::function<void(void* owner, const std::string& text)> ShowInfo;
  std::function<bool(void* owner, const std::string& text)> AskYesNo;
  // Hands an address to the desktop's URL handler; never through a shell.
  std::function<bool(const std::string& url)> OpenUrl;
};
void SetUserInteraction(TUserInteraction hooks);  // empty members keep the defaults
void ShowInfo(void* owner, const std::string& text);  // caption "信息"
bool AskYesNo(void* owner, const std::string& text);  // caption "询问"
// Puts "http://" in front unless the text contains "http"; empty does nothing.
void OpenUrl(const std::string& url);

// ---- Processes -------------------------------------------------------------

// Id of the first process whose executable base name equals `name` without
// regard to case; 0 when none.
int FindProcessByName(std::string_view name);
// Asks the process to end, waits up to 5 s, then kills it.
bool KillProcess(int pid);
bool KillProcessByName(std::string_view name);
// Starts the first of `programs` found on the PATH, detached from this
// process; its name, or empty when none of them is installed.
std::string StartFirstProgram(const std::vector<std::string>& programs);
