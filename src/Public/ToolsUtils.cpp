/*
 * Shared helpers whose only shared state is a few function-local statics. They cover the per-user
 * data folder and its first-run seeding, whole-file reads and atomic writes, an append-only line
 * log, password hashing, a length-prefixed zlib wrapper for memory streams, decimal rounding and
 * number text, a day-count date type with its own format letters, list and text cutting, and
 * finding, stopping and starting processes. The pieces call one another in a loop: Log asks
 * LogFileName, which asks GetAppPath, which may seed the folder, and seeding may log. Dates are
 * doubles counted in days, offset from Unix days by kUnixEpochDays.
 */
#include "Public/ToolsUtils.h"

#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "Public/UAppFolder.h"
#include "Public/UIniFile.h"
#include "Public/UMemoryStream.h"
#include "Public/UPrivateFiles.h"
#include "Public/UTextCodec.h"

#ifndef CORVANTA_VERSION_TEXT
// Used when the build supplies no version, so the embedded marker always holds four numbers.
#define CORVANTA_VERSION_TEXT "0.0.0.0"
#endif

extern char** environ;

namespace fs = std::filesystem;

// The version a binary of this project carries; GetFileVersionText finds it
// by its marker in the file's bytes.
extern const char kCorvantaEmbeddedVersion[];
// The used attribute keeps the array in the binary even though nothing reads it. Its \x01
// delimiters let GetFileVersionText find it among raw bytes.
__attribute__((used)) const char kCorvantaEmbeddedVersion[] =
    "\x01" "CVT-VERSION:" CORVANTA_VERSION_TEXT "\x01";

const char* ProgramVersionText() { return CORVANTA_VERSION_TEXT; }

// ---- Paths and files -------------------------------------------------------

std::string GetAppFileName() {
  std::error_code ec;
  // Gives the running executable's path, or an empty string when the link cannot be read.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// The first rule that applies wins: an explicit home, then a portable executable folder, then an
// absolute XDG_DATA_HOME, then HOME. Wrapping a single folder in JoinPath normalizes its slashes,
// so "/x//y/" comes back as "/x/y".
std::string ResolveAppFolder(const TAppFolderInputs& in, TAppFolderKind* kind) {
  auto answer = [kind](TAppFolderKind k, const std::string& folder) {
    if (kind) *kind = k;
    return JoinPath({folder});
  };
  if (!in.Home.empty()) return answer(TAppFolderKind::Environment, in.Home);
  if (in.ExeFolderPortable) return answer(TAppFolderKind::Portable, in.ExeFolder);
  if (!in.XdgDataHome.empty() && in.XdgDataHome[0] == '/')  // relative values are ignored
    return answer(TAppFolderKind::PerUser, JoinPath({in.XdgDataHome, "corvanta"}));
  return answer(TAppFolderKind::PerUser, JoinPath({in.UserHome, ".local/share/corvanta"}));
}

// Creates the folder as private, then copies in each file of the shared tree that the folder
// lacks. Files already present are never overwritten. Returns false at the first error.
bool SeedAppFolder(const std::string& folder, const std::string& sharedFolder,
                   std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create \"" + folder + "\": " + ec.message();
    return false;
  }
  MakeFolderPrivate(folder);
  if (!fs::is_directory(sharedFolder, ec)) return true;  // nothing installed to copy
  // increment(ec) ends the loop on a read error, and that error is reported after the loop.
  for (auto it = fs::recursive_directory_iterator(sharedFolder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path target = fs::path(folder) / fs::relative(it->path(), sharedFolder);
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else if (!fs::exists(target)) {
      // Copied under a temporary name first, so a half copy never looks like the file.
      const fs::path partial = target.string() + ".part";
      // Overwriting lets a leftover ".part" from an interrupted earlier run be replaced.
      fs::copy_file(it->path(), partial, fs::copy_options::overwrite_existing, ec);
      if (!ec && !MakeFilePrivate(partial.string())) ec = std::make_error_code(std::errc::permission_denied);
      if (!ec) fs::rename(partial, target, ec);
    }
    if (ec) {
      if (error) *error = "cannot copy \"" + it->path().string() + "\": " + ec.message();
      return false;
    }
  }
  if (ec && error) *error = "cannot read \"" + sharedFolder + "\": " + ec.message();
  return !ec;
}

std::string GetAppPath() {
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  TAppFolderInputs in;
  in.Home = env("CORVANTA_HOME");
  in.ExeFolder = fs::path(GetAppFileName()).parent_path().string();
  // Portable mode needs both the marker file and a writable executable folder, and an explicit
  // home overrides it.
  in.ExeFolderPortable = in.Home.empty() && FileExists(JoinPath({in.ExeFolder, "Distribution.dst"})) &&
                         ::access(in.ExeFolder.c_str(), W_OK) == 0;
  in.XdgDataHome = env("XDG_DATA_HOME");
  in.UserHome = env("HOME");
  TAppFolderKind kind;
  const std::string folder = ResolveAppFolder(in, &kind);
  if (kind == TAppFolderKind::PerUser) {
    static std::recursive_mutex seeding;  // seeding may log, and the log asks for the folder
    static std::set<std::string> seeded;
    std::lock_guard lock(seeding);
    // Seeding runs at most once per folder per process. The shared tree is "../share/..." beside
    // the executable, so an executable in /opt/a/bin is seeded from /opt/a/share.
    if (seeded.insert(folder).second)
      SeedAppFolder(folder, (fs::path(in.ExeFolder) / "../share/corvanta").lexically_normal().string());
  }
  return folder;
}

// Backslashes become slashes and runs of slashes collapse, so "a\\b//c" becomes "a/b/c" and a
// leading "//" becomes "/".
std::string NormalizePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string JoinPath(const std::vector<std::string>& parts) {
  std::string joined;
  // Each part gets a trailing slash before normalizing, so {"/a/", "b"} becomes "/a//b/", then
  // "/a/b/", then "/a/b". Empty parts vanish.
  for (const auto& part : parts) joined += part + "/";
  joined = NormalizePath(joined);
  // A lone "/" keeps its slash.
  if (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  return joined;
}

bool IniReadBool(const std::string& file, const std::string& section, const std::string& key,
                 bool defaultValue) {
  TIniFile ini(file);
  return ini.ReadBool(section, key, defaultValue);
}

// Returns "-1" for an unreadable file and "" when no valid marker is found.
std::string GetFileVersionText(const std::string& file) {
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) return "-1";
  static constexpr std::string_view marker = "\x01" "CVT-VERSION:";
  for (size_t at = bytes.find(marker); at != std::string::npos;
       at = bytes.find(marker, at + 1)) {
    size_t start = at + marker.size();
    size_t end = bytes.find('\x01', start);
    if (end == std::string::npos || end - start > 64) continue;
    int v[4];
    char tail;
    std::string text = bytes.substr(start, end - start);
    // The trailing %c makes sscanf return 5 when anything follows the fourth number, and that text
    // is rejected.
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4) {
      char out[64];
      std::snprintf(out, sizeof out, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
      return out;
    }
  }
  return "";
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open file \"" + path + "\"";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only a real read fault sets bad; reaching end of file is the normal way out.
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
  // The process id in the temporary name keeps two processes from writing the same temporary file.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    if (error) *error = "Cannot create file \"" + tmp + "\": " + std::strerror(errno);
    return false;
  }
  // Every step is attempted even after one fails, and the results are combined. The data is
  // flushed and synced before the rename, so the target name never points at partial contents.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // On any failure the temporary file is removed and the existing target stays as it was.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = "Cannot write file \"" + path + "\": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// ---- Log -------------------------------------------------------------------

namespace {
// Function-local statics exist before any static constructor elsewhere can log.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::string& LogOverride() {
  static std::string name;
  return name;
}
}  // namespace

// An override set with SetLogFileName wins. Otherwise the log is "<app folder>/<executable
// stem>.log".
std::string LogFileName() {
  {
    std::lock_guard lock(LogMutex());
    if (!LogOverride().empty()) return LogOverride();
  }
  std::string exe = fs::path(GetAppFileName()).stem().string();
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
  // Formatting and conversion happen before the lock is taken, and LogFileName takes the same
  // non-recursive mutex itself, so it must run outside the lock.
  std::string bytes = Utf8ToGbk(line);
  std::string file = LogFileName();
  // One line per open/append/close; a lock keeps lines of two threads whole.
  std::lock_guard lock(LogMutex());
  FILE* f = std::fopen(file.c_str(), "ab");
  // Opened and closed for every line, so a log file moved or deleted meanwhile is recreated on the
  // next line.
  if (!f) return;  // a log that cannot be written is skipped
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void LogFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass measures the text on a copy of the list, because a list that has been consumed
  // cannot be reused. The second pass writes into the string, which always has room for the
  // terminator. A format error gives an empty line.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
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

// The first message for a key is logged. Later messages for that key within a minute of the last
// logged one are dropped.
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
    auto [it, added] = keys.last.try_emplace(std::string(key), now);
    if (!added) {
      // The time is updated only when a line is written, so suppressed messages do not extend the
      // quiet minute.
      if (now - it->second < 1min) return;
      it->second = now;
    }
  }
  Log(message);
}

// After this, the next message for every key is logged at once.
void ForgetLoggedKeys() {
  std::lock_guard lock(LoggedKeys().mutex);
  LoggedKeys().last.clear();
}

// ---- Security and streams --------------------------------------------------

std::string Md5Hex(std::string_view bytes) {
  // Returns the digest as lowercase hex, two characters per byte.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string HashPassword(std::string_view text) {
  // The text is trimmed, ASCII letters are uppercased and it is converted to GBK before hashing,
  // so " abc " and "ABC" give the same 16 hex characters.
  return Md5Hex(Utf8ToGbk(UpperCase(Trim(text)))).substr(0, 16);
}

// The output layout is a 4-byte little-endian original length followed by zlib data. Levels 0 to 3
// map to zlib 0, 1, default and 9; any other level uses the default. Returns compressed size over
// original size, so 1000 bytes becoming 296 gives (4+296)/1000 = 0.3. Returns -1 with the stream
// untouched when it is empty or compression fails.
double CompressStream(TMemoryStream& stream, int level) {
  if (stream.Size() == 0) return -1;
  static constexpr int kLevels[] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
  int zlevel = level >= 0 && level <= 3 ? kLevels[level] : Z_DEFAULT_COMPRESSION;
  uLongf bound = compressBound(static_cast<uLong>(stream.Size()));
  std::vector<uint8_t> out(4 + bound);
  uint32_t n = static_cast<uint32_t>(stream.Size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
  if (compress2(out.data() + 4, &bound, stream.Memory(), n, zlevel) != Z_OK) return -1;
  out.resize(4 + bound);
  double ratio = static_cast<double>(out.size()) / n;
  stream.Bytes() = std::move(out);
  stream.Seek(0);
  return ratio;
}

bool DecompressStream(TMemoryStream& stream, std::string* error, uint32_t maxSize) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (stream.Size() < 4) return fail("Compressed stream too short");
  const uint8_t* p = stream.Memory();
  uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  // A stated length above maxSize is refused before any buffer is made.
  if (n > maxSize)
    return fail("Compressed stream length " + std::to_string(n) + " exceeds the limit");
  // The output grows with what really inflates, so a stated length alone
  // never makes us allocate; one byte beyond n tells "more than stated".
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return fail("zlib cannot start");
  size_t limit = size_t{n} + 1;
  // The first buffer is n+1 bytes, or max(64 KiB, four times the input) if that is smaller. It
  // then doubles, never beyond n+1.
  std::vector<uint8_t> out(std::min(limit, std::max<size_t>(64 * 1024, 4 * stream.Size())));
  z.next_in = const_cast<Bytef*>(p + 4);
  z.avail_in = static_cast<uInt>(stream.Size() - 4);
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    if (z.avail_out != 0 || out.size() == limit) break;  // input used up, or too much output
    out.resize(std::min(limit, out.size() * 2));
  }
  inflateEnd(&z);
  // The output must match the stated length exactly; any extra output fills the spare byte, so
  // produced becomes n+1 and the check fails.
  if (rc != Z_STREAM_END || produced != n)
    return fail("Compressed stream does not inflate to its stated length " + std::to_string(n));
  out.resize(n);
  stream.Bytes() = std::move(out);
  stream.Seek(0);
  return true;
}

// ---- Numbers ---------------------------------------------------------------

namespace {

// Rounds the decimal text of `value` (its shortest round-trip form) to
// `decimals` places, ties to even.
double RoundDecimalHalfEven(double value, int decimals) {
  char buf[64];
  // Fixed notation gives the shortest text that reads back as the same double, so 2.675 prints as
  // "2.675" and not as its longer binary expansion.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string s(buf, res.ptr);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t dot = s.find('.');
  std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  // A value that already has no more than `decimals` places is returned unchanged.
  if (static_cast<int>(frac.size()) <= decimals) return value;
  std::string kept = intPart + frac.substr(0, decimals);
  std::string rest = frac.substr(decimals);
  bool up;
  if (rest[0] > '5') {
    up = true;
  } else if (rest[0] < '5') {
    up = false;
  } else {
    bool beyond = rest.find_first_not_of('0', 1) != std::string::npos;
    // An exact tie rounds toward an even last kept digit. For 2.675 at 2 places, kept is "267" and
    // rest is "5"; 7 is odd, so the result is 2.68.
    up = beyond || ((kept.back() - '0') % 2 == 1);
  }
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i];
  }
  std::string text = kept.substr(0, kept.size() - decimals) + "." +
                     kept.substr(kept.size() - decimals) + "";
  double r = 0;
  std::from_chars(text.data(), text.data() + text.size(), r);
  return negative ? -r : r;
}

// Puts a comma before every group of three counted from the right, so "1234567" becomes
// "1,234,567".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormatFixed(int decimals, bool blankIfZero, std::string_view prefix, double value,
                        bool separators) {
  // Decimals are clamped to 0..7 and rounding goes through RoundTo. The sign is written separately
  // so that it comes before the grouped digits and after the prefix.
  decimals = std::clamp(decimals, 0, 7);
  if (value == 0 && blankIfZero) return "";
  double rounded = RoundTo(value, -decimals);
  if (!std::isfinite(rounded)) return std::string(prefix) + (std::isnan(rounded) ? "NAN" : "INF");
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(rounded));
  std::string text = buf;
  // A result that prints as all zeros gets no minus sign.
  bool negative = rounded < 0 && text.find_first_not_of("0.") != std::string::npos;
  if (separators) {
    size_t dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    text = GroupThousands(intPart) + (dot == std::string::npos ? "" : text.substr(dot));
  }
  return std::string(prefix) + (negative ? "-" : "") + text;
}

}  // namespace

double RoundTo(double value, int digit) {
  if (!std::isfinite(value)) return value;
  // A non-negative digit rounds to a multiple of 10^digit, so RoundTo(1250, 2) gives
  // nearbyint(12.5) × 100 = 1200.
  if (digit >= 0) {
    double factor = std::pow(10.0, digit);
    return std::nearbyint(value / factor) * factor;
  }
  // More than 15 decimals is beyond the table and leaves the value as it is.
  if (digit < -15) return value;
  const int decimals = -digit;
  // Exact powers of ten; this runs for every price of every tick.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double factor = kPowersOfTen[decimals];
  double scaled = value * factor;
  // At 2^53 and above, the scaled double has no fractional part left to round.
  if (std::fabs(scaled) >= 9007199254740992.0) return value;
  // This is the distance of the fractional part from one half. For 2.675 × 100 =
  // 267.49999999999997 it is about 3e-14, so the decimal path rounds to 2.68 where nearbyint would
  // give 2.67.
  double frac = std::fabs(scaled - std::floor(scaled) - 0.5);
  // Far from a tie the binary product decides; near one, the decimal value does.
  if (frac > 1e-6) return std::nearbyint(scaled) / factor;
  return RoundDecimalHalfEven(value, decimals);
}

std::string FormatAmount(int decimals, bool blankIfZero, std::string_view prefix, double value) {
  return FormatFixed(decimals, blankIfZero, prefix, value, true);
}

std::string FormatPrice(int decimals, bool blankIfZero, std::string_view prefix, double value) {
  return FormatFixed(decimals, blankIfZero, prefix, value, false);
}

// Gives the number of decimals a pip implies: 0.0001 gives 4, 0.01 gives 2, 0.5 gives 1, and 1 or
// more gives 0.
int DigitsOfPip(double pip) {
  double v = pip * 10000;
  if (v >= 10000) return 0;
  if (v >= 1000) return 1;
  if (v >= 100) return 2;
  if (v >= 10) return 3;
  return 4;
}

bool SameValue6(double a, double b) { return std::llround(a * 1e6) == std::llround(b * 1e6); }

int CompareValue4(double a, double b) {
  long long x = std::llround(a * 1e4), y = std::llround(b * 1e4);
  return x < y ? -1 : x > y ? 1 : 0;
}

// ---- Dates and times -------------------------------------------------------

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts days since 1970-01-01 in the proleptic Gregorian calendar. The year is shifted to start
  // in March, so a leap day falls at the end of the year. Tracing (1970, 1, 1): era 4, doe 135080,
  // and 584388 + 135080 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

namespace {

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Inverse of DaysFromCivil, also using the year that starts in March.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

double LocalUnixSecondsNow() {
  auto now = std::chrono::system_clock::now();
  double utc = std::chrono::duration<double>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Adding the current offset from UTC gives local wall-clock seconds, not UTC.
  return utc + static_cast<double>(tm.tm_gmtoff);
}

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

}  // namespace

// Local wall-clock seconds since the epoch, rounded to whole seconds.
int64_t UnixNow() { return std::llround(LocalUnixSecondsNow()); }

TDateTime Now() { return LocalUnixSecondsNow() / 86400.0 + kUnixEpochDays; }

TDateTime UnixToDateTime(int64_t seconds) {
  return static_cast<double>(seconds) / 86400.0 + kUnixEpochDays;
}

// Inverse of UnixToDateTime, rounded to whole seconds.
int64_t DateTimeToUnix(TDateTime dt) { return std::llround((dt - kUnixEpochDays) * 86400.0); }

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  double days = static_cast<double>(DaysFromCivil(year, month, day)) + kUnixEpochDays;
  double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
  // For a negative day count, the time is subtracted, so the fraction takes the sign of the day.
  // Day −1 at 06:00 gives −1.25, and DecodeDateTime reads it back using trunc and fabs.
  return days >= 0 ? days + time : days - time;
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
  double whole = std::trunc(dt);
  double frac = std::fabs(dt - whole);
  int64_t ms = std::llround(frac * 86400000.0);
  int64_t days = static_cast<int64_t>(whole);
  // For example, a fraction of 0.99999999999 rounds to 86400000 ms, which is a full day.
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    days += dt >= 0 ? 1 : -1;
  }
  TDateTimeParts p{};
  CivilFromDays(days - static_cast<int64_t>(kUnixEpochDays), p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  int64_t dow = (days + 6) % 7;  // 1899-12-30 was a Saturday
  if (dow < 0) dow += 7;
  // DayOfWeek runs from 1 for Sunday to 7 for Saturday; day 0 gives (0+6) % 7 + 1 = 7.
  p.DayOfWeek = static_cast<int>(dow) + 1;
  return p;
}

bool TryParseDateTime(std::string_view text, TDateTime& dt) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  std::string t(Trim(text));
  char tail;
  // Accepts "y-m-d", "y-m-d h:m" and "y-m-d h:m:s". Any trailing character makes the count 7 and
  // the text is refused.
  int n = std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  if (n != 3 && n != 5 && n != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return false;
  dt = EncodeDateTime(y, mo, d, h, mi, s);
  return true;
}

std::string UnixTimeToStr(int64_t seconds) {
  return FormatDateTime("hh:nn:ss", UnixToDateTime(seconds));
}

int LocalTimeZoneHours() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The offset is truncated toward zero, so a zone of +5:30 gives 5.
  return static_cast<int>(tm.tm_gmtoff / 60 / 60);
}

TDateTime ShiftHours(int fromZone, int toZone, TDateTime dt) {
  return dt + (toZone - fromZone) / 24.0;
}

// Letters are taken in runs of the same letter, ignoring case, and the run length picks the form.
// Quoted text is copied as is, "/" becomes dateSeparator, and "am/pm" or "a/p" anywhere in the
// format switches hours to 12-hour. With "yyyy-mm-dd hh:nn:ss", the months come from "mm" and the
// minutes from "nn".
std::string FormatDateTime(std::string_view format, TDateTime dt, char dateSeparator) {
  const TDateTimeParts p = DecodeDateTime(dt);
  std::string out;
  bool lastWasHour = false;
  char buf[16];
  auto num = [&](int v, int width) {
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out += buf;
  };
  bool twelveHour = false;
  {
    std::string lower(format);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    twelveHour = lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos;
  }
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + run])) == lc)
      ++run;
    if (c == '"' || c == '\'') {
      size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (format.substr(i, 5) == "am/pm" || format.substr(i, 5) == "AM/PM") {
      // The case of the marker's first letter decides the case of the output.
      out += p.Hour < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
      i += 5;
      continue;
    }
    if (format.substr(i, 3) == "a/p" || format.substr(i, 3) == "A/P") {
      out += p.Hour < 12 ? (c == 'a' ? "a" : "A") : (c == 'a' ? "p" : "P");
      i += 3;
      continue;
    }
    switch (lc) {
      case 'y':
        if (run <= 2)
          num(p.Year % 100, 2);
        else
          num(p.Year, 4);
        lastWasHour = false;
        break;
      case 'm':
        // Separators and literals do not clear lastWasHour, so in "hh:mm" the "mm" after the colon
        // still prints minutes.
        if (lastWasHour && run <= 2) {
          num(p.Minute, static_cast<int>(run));
        } else if (run <= 2) {
          num(p.Month, static_cast<int>(run));
        } else {
          out += run == 3 ? kShortMonths[p.Month - 1] : kLongMonths[p.Month - 1];
        }
        lastWasHour = false;
        break;
      case 'd':
        if (run <= 2)
          num(p.Day, static_cast<int>(run));
        else if (run == 3)
          out += kShortDays[p.DayOfWeek - 1];
        else
          out += kLongDays[p.DayOfWeek - 1];
        lastWasHour = false;
        break;
      case 'h': {
        int h = p.Hour;
        if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
        num(h, run >= 2 ? 2 : 1);
        lastWasHour = true;
        break;
      }
      case 'n':
        num(p.Minute, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 's':
        num(p.Second, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'z':
        num(p.MSec, run >= 3 ? 3 : 1);
        lastWasHour = false;
        break;
      case '/':
        out.append(run, dateSeparator);
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

std::string DateTimeToText(std::string_view format, char dateSeparator, TDateTime dt) {
  // Zero gives empty text, and a value under one day is treated as a time only.
  if (dt == 0) return "";
  if (dt < 1) return FormatDateTime("hh:nn:ss", dt, dateSeparator);
  return FormatDateTime(format, dt, dateSeparator);
}

std::string DateTimeToTextShort(std::string_view format, char dateSeparator, TDateTime dt) {
  if (dt == 0) return "";
  if (dt < 1) return FormatDateTime("hh:nn", dt, dateSeparator);
  return FormatDateTime(format, dt, dateSeparator);
}

std::string UnixTimeToText(int64_t seconds, std::string_view format, char dateSeparator) {
  return DateTimeToText(format, dateSeparator, UnixToDateTime(seconds));
}

// ---- Lists of quantities ---------------------------------------------------

void SplitString(std::string_view text, std::string_view separator, TStrings& list,
                 bool keepEmpty) {
  // Empty pieces are dropped unless keepEmpty is set. Text after the last separator is added only
  // if it is non-empty, so "a,,b," with keepEmpty gives "a", "", "b".
  list.clear();
  if (separator.empty()) {
    if (!text.empty()) list.emplace_back(text);
    return;
  }
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    std::string_view piece = text.substr(start, at - start);
    if (!piece.empty() || keepEmpty) list.emplace_back(piece);
    start = at + separator.size();
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

void FillIntList(const std::vector<int>& values, TStrings& list, int maximum) {
  list.clear();
  for (int v : values) {
    // A maximum of 0 means no limit. Otherwise the list stops at the first value above the
    // maximum.
    if (maximum != 0 && v > maximum) break;
    list.push_back(std::to_string(v));
  }
}

void SplitIntList(std::string_view text, std::string_view separator, TStrings& list, int maximum,
                  bool keepEmpty) {
  TStrings pieces;
  SplitString(text, separator, pieces, keepEmpty);
  // With maximum 0 the pieces are kept exactly as split.
  if (maximum == 0) {
    list = std::move(pieces);
    return;
  }
  list.clear();
  for (auto& piece : pieces) {
    int64_t v = 0;
    // A piece that is not a number counts as 0 and is kept.
    if (!TryStrToInt(piece, v)) v = 0;
    if (v > maximum) break;
    list.push_back(std::move(piece));
  }
  std::string max = std::to_string(maximum);
  // The maximum itself is placed first when it is missing, so "1,5,10,50" with maximum 20 gives
  // "20", "1", "5", "10".
  if (std::find(list.begin(), list.end(), max) == list.end()) list.insert(list.begin(), max);
}

namespace {
void ScaleQtyList(TStrings& list, double multiplier) {
  for (auto& entry : list) {
    double e = 0;
    if (!TryStrToFloat(entry, e)) e = 0;
    double q = multiplier * e;
    // The number of decimals depends on size: 0.05 gives "0.05", 2.5 gives "2.5" and 12.4 gives
    // "12". A zero quantity comes out blank.
    int decimals = q < 0.1 ? 2 : q <= 9 ? 1 : 0;
    entry = FormatAmount(decimals, true, "", q);
  }
}
}  // namespace

void FillQtyList(const std::vector<int>& values, TStrings& list, double multiplier, int maximum) {
  FillIntList(values, list, maximum);
  ScaleQtyList(list, multiplier);
}

void FillQtyListFromText(std::string_view text, std::string_view separator, TStrings& list,
                         double multiplier, int maximum, bool keepEmpty) {
  SplitIntList(text, separator, list, maximum, keepEmpty);
  ScaleQtyList(list, multiplier);
}

int IndexOfValue(const TStrings& list, double value) {
  if (list.empty()) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string text;
    for (char c : list[i])
      if (c != ',') text += c;
    double v = 0;
    if (!TryStrToFloat(text, v)) continue;
    // The tolerance is relative, 1e-12 of the smaller magnitude, with a floor of 1e-12.
    double eps = std::max(std::min(std::fabs(v), std::fabs(value)) * 1e-12, 1e-12);
    if (std::fabs(v - value) <= eps) return static_cast<int>(i);
  }
  return 0;
}

// ---- Text pieces -----------------------------------------------------------

std::string Trim(std::string_view text) {
  // Every byte at or below the space character is stripped, control characters included.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  // Only ASCII letters change; multibyte GBK bytes are all above 0x7F and stay as they are.
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string CutFirst(std::string& text, char separator) {
  // Returns the trimmed text before the first separator and leaves the trimmed rest in text. "a, b
  // ,c" with ',' returns "a" and leaves "b ,c". Without a separator the whole text is taken.
  size_t at = text.find(separator);
  std::string head;
  if (at == std::string::npos) {
    head = Trim(text);
    text.clear();
  } else {
    head = Trim(std::string_view(text).substr(0, at));
    text = Trim(std::string_view(text).substr(at + 1));
  }
  return head;
}

std::string CutBetween(std::string& text, std::string_view startMark, std::string_view endMark) {
  size_t start = text.find(startMark);
  std::string_view rest = text;
  // If the start mark is missing, the search for the end mark begins at the start of the text.
  if (start != std::string::npos) rest = rest.substr(start + startMark.size());
  size_t end = rest.find(endMark);
  std::string piece;
  if (end == std::string_view::npos) {
    piece = Trim(rest);
    text.clear();
  } else {
    piece = Trim(rest.substr(0, end));
    text = Trim(rest.substr(end + endMark.size()));
  }
  return piece;
}

std::string CutAt(std::string& text, std::string_view mark) {
  size_t at = text.find(mark);
  std::string head;
  if (at == std::string::npos) {
    head = Trim(text);
    text.clear();
    return head;
  }
  head = Trim(std::string_view(text).substr(0, at));
  std::string rest = Trim(std::string_view(text).substr(at + mark.size()));
  // An empty head hands back the rest instead, so " :x" cut at ":" returns "x" and leaves text
  // empty.
  if (head.empty()) {
    head = rest;
    text.clear();
  } else {
    text = rest;
  }
  return head;
}

bool TryStrToInt(std::string_view text, int64_t& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  // "+" is allowed only before the sign; "$" or "0x" marks hex after the sign, so "-$FF" gives
  // −255. "0x" on its own is not treated as a hex prefix and is refused.
  if (*b == '+') ++b;
  int base = 10;
  bool negative = false;
  if (b < e && *b == '-') {
    negative = true;
    ++b;
  }
  if (b < e && *b == '$') {
    base = 16;
    ++b;
  } else if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    base = 16;
    b += 2;
  }
  if (b == e) return false;
  uint64_t v = 0;
  auto res = std::from_chars(b, e, v, base);
  if (res.ec != std::errc() || res.ptr != e) return false;
  // The limit is INT64_MAX, or one more when negative. Unsigned 0 − 2^63 then becomes INT64_MIN.
  if (v > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return false;
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  // A leading "+" is skipped because from_chars does not accept it. The whole trimmed text must be
  // consumed.
  if (*b == '+') ++b;
  auto res = std::from_chars(b, t.data() + t.size(), value);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 's') {
        // A "%s" beyond the supplied arguments prints nothing, "%%" prints "%", and any other
        // character is copied.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string ShortestText(double value) {
  char buffer[64];
  // Gives the shortest text that parses back to the same double.
  auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, res.ptr);
}

// ---- Input checks ----------------------------------------------------------

bool IsIdCardNo(std::string_view text) {
  if (text.size() != 18) return false;
  for (char c : text) {
    // Checks only the shape: 18 characters, each a digit or a letter from A to X in either case.
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x');
    if (!ok) return false;
  }
  return true;
}

bool IsPhoneNo(std::string_view text) {
  // Needs more than six characters, and only digits and hyphens.
  if (text.size() <= 6) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// ---- User interaction ------------------------------------------------------

namespace {

bool SpawnUrlHandler(const std::string& url) {
  // The address goes to the handler as one argument; no shell ever sees it.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  // A thread of its own waits for exactly this child, so none is left a
  // zombie and no other child's status is taken.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

TUserInteraction& Hooks() {
  // The defaults log information, log questions and answer No, and open addresses through
  // SpawnUrlHandler.
  static TUserInteraction hooks{
      [](void*, const std::string& text) { Log("信息: " + text); },
      [](void*, const std::string& text) {
        Log("询问: " + text + " (no window, answered No)");
        return false;
      },
      SpawnUrlHandler,
  };
  return hooks;
}

}  // namespace

void SetUserInteraction(TUserInteraction hooks) {
  // Only hooks that are set replace the current ones; empty hooks leave them as they were.
  if (hooks.ShowInfo) Hooks().ShowInfo = std::move(hooks.ShowInfo);
  if (hooks.AskYesNo) Hooks().AskYesNo = std::move(hooks.AskYesNo);
  if (hooks.OpenUrl) Hooks().OpenUrl = std::move(hooks.OpenUrl);
}

void ShowInfo(void* owner, const std::string& text) { Hooks().ShowInfo(owner, text); }

bool AskYesNo(void* owner, const std::string& text) { return Hooks().AskYesNo(owner, text); }

void OpenUrl(const std::string& url) {
  if (url.empty()) return;
  // An address without its scheme gets one; any other text (a path, another
  // scheme) is opened as a web address too, never handed to the desktop as is.
  auto starts = [&](std::string_view scheme) { return SameText(url.substr(0, scheme.size()), scheme); };
  const bool web = starts("http://") || starts("https://");
  const std::string target = web ? url : "http://" + url;
  if (!Hooks().OpenUrl(target)) LogFmt("OpenUrl failed: %s", target.c_str());
}

// ---- Processes -------------------------------------------------------------

namespace {
std::string ProcessBaseName(const std::string& pid) {
  std::error_code ec;
  // Falls back to the first word of cmdline when the exe link cannot be read. cmdline is split by
  // NUL bytes, so c_str stops at the first one.
  fs::path exe = fs::read_symlink("/proc/" + pid + "/exe", ec);
  if (!ec) return exe.filename().string();
  std::string cmdline;
  if (!ReadFileBytes("/proc/" + pid + "/cmdline", cmdline) || cmdline.empty()) return "";
  return fs::path(cmdline.c_str()).filename().string();
}

std::string WithoutExe(std::string_view name) {
  std::string n(name);
  // "Tool.EXE" becomes "Tool"; a name that is just ".exe" is left as it is.
  if (n.size() > 4 && SameText(std::string_view(n).substr(n.size() - 4), ".exe"))
    n.resize(n.size() - 4);
  return n;
}
}  // namespace

namespace {
// The first process of that name; with a `folder`, only one of the current
// user whose executable lies in that folder.
int FindProcess(std::string_view name, const std::string& folder) {
  std::string wanted = WithoutExe(name);
  const fs::path inFolder = folder.empty() ? fs::path() : fs::weakly_canonical(folder);
  std::error_code ec;
  int examined = 0;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // At most 1025 numbered entries are looked at; a process listed after them is not found.
    if (++examined > 1025) break;
    std::string base = ProcessBaseName(pid);
    if (base.empty() || !SameText(WithoutExe(base), wanted)) continue;
    if (!inFolder.empty()) {
      struct stat info {};
      std::error_code linkError;
      const fs::path exe = fs::read_symlink("/proc/" + pid + "/exe", linkError);
      // The owner of /proc/<pid> is taken as the process's owner.
      if (::stat(("/proc/" + pid).c_str(), &info) != 0 || info.st_uid != ::getuid() || linkError ||
          exe.parent_path() != inFolder)
        continue;
    }
    return std::stoi(pid);
  }
  return 0;
}
}  // namespace

int FindProcessByName(std::string_view name) {
  return FindProcess(name, {});
}

bool KillProcess(int pid) {
  if (pid <= 0) return false;
  // Sends SIGTERM and then polls every 20 ms for up to 5 s. It reaps the process if it is our
  // child and stops early once the existence probe fails. Otherwise it sends SIGKILL. It returns
  // true whenever the first signal was delivered.
  if (::kill(pid, SIGTERM) != 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;  // our own child ended
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, WNOHANG);
  return true;
}

bool KillProcessByName(std::string_view name) {
  // Only what runs from the application folder: never another user's
  // process, nor one of the same name installed elsewhere.
  int pid = FindProcess(name, GetAppPath());
  return pid != 0 && KillProcess(pid);
}

std::string StartFirstProgram(const std::vector<std::string>& programs) {
  const char* pathVariable = std::getenv("PATH");
  TStrings folders;
  SplitString(pathVariable ? pathVariable : "", ":", folders, false);
  // Programs are tried in the order given and folders in PATH order. The first executable found is
  // started, its name is returned, and empty text means nothing was found or the fork failed.
  for (const std::string& program : programs) {
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      const std::string file = folder + "/" + program;
      if (::access(file.c_str(), X_OK) != 0) continue;
      // Twice forked, so the program is nobody's child here and never a zombie.
      const pid_t child = ::fork();
      if (child < 0) return {};
      if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
          const char* argv[] = {file.c_str(), nullptr};
          ::execv(file.c_str(), const_cast<char**>(argv));
        }
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      return program;
    }
  }
  return {};
}
