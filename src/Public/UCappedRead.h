#pragma once
// Every file the terminal reads goes through ReadFileCapped with the cap of
// its kind, so a huge or growing file can never make the terminal allocate
// what it likes. A file above its cap is refused whole, with a log line; the
// reader goes on with its defaults and must not write over the refused file.
#include <cstddef>
#include <string>

// The caps, by what a file is for.
namespace file_cap {
inline constexpr size_t kConfig = 4u << 20;        // CntConfig.ini, user.cfg, other INI files
inline constexpr size_t kLanguage = 4u << 20;      // Simplified/Traditional/English.lng
inline constexpr size_t kIndicators = 4u << 20;    // Chart.ind, chartind.dat, formula files
inline constexpr size_t kReportLayout = 4u << 20;  // cvt_Rpt*_cs.dat
inline constexpr size_t kAgreement = 4u << 20;     // confirm.rtf
inline constexpr size_t kPicture = 8u << 20;       // login.png, cvt.ico
// Distribution.dst: its record of at most 8192 bytes and two title pictures
// of at most kProfilePicture bytes, each after its 4-byte length.
inline constexpr size_t kProfilePicture = 2u << 20;
inline constexpr size_t kProfile = 8192 + 2 * (4 + kProfilePicture);
inline constexpr size_t kRawData = 64u << 20;   // chart raw-data files (.bin)
inline constexpr size_t kProgram = 256u << 20;  // the updater's replacement
}  // namespace file_cap

enum class TCappedRead {
  Read,        // `bytes` holds the whole file
  Missing,     // no such file; not logged
  TooLarge,    // above the cap: refused, logged
  Unreadable,  // cannot be opened or read: logged
};

// Reads the whole file into `bytes` when it holds at most `cap` bytes; never
// allocates more than the cap, even for a file that grows while it is read.
// Anything but Read leaves `bytes` empty and, but for Missing, logs a line and
// sets `error` to a text that names the file (and its size and the cap).
TCappedRead ReadFileCapped(const std::string& path, size_t cap, std::string& bytes,
                           std::string* error = nullptr);

// "4 MB", "438.2 MB", "900 KB", "12 bytes": a size as a person reads it.
std::string ByteSizeText(unsigned long long bytes);
