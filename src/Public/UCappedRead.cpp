/*
 * Reads a whole file into memory under a size cap, and formats byte sizes for the messages it
 * produces. ReadFileCapped opens the file and uses fstat to check that it is a regular file within
 * the cap. It then reads into a buffer one byte larger than the reported size, growing it only up
 * to cap+1. Every refusal other than a missing file goes through Refuse, which empties the output,
 * logs a line and sets the error.
 */
#include "Public/UCappedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Public/ULog.h"

namespace {

// Clearing the caller's bytes here means no partial content ever escapes a refusal.
TCappedRead Refuse(TCappedRead result, const std::string& why, std::string& bytes,
                   std::string* error) {
  bytes.clear();
  Log("ReadFileCapped " + why);
  if (error) *error = why;
  return result;
}

std::string TooLargeText(const std::string& path, unsigned long long size, size_t cap) {
  return "\"" + path + "\" is " + ByteSizeText(size) + ", above the limit of " +
         ByteSizeText(cap) + " for this file: not read";
}

}  // namespace

std::string ByteSizeText(unsigned long long bytes) {
  char text[48];
  auto scaled = [&](double unit, const char* name) {
    const double value = static_cast<double>(bytes) / unit;
    // A whole quotient prints without decimals: 4194304 bytes gives "4 MB", while 1536 gives "1.5
    // KB".
    if (value == static_cast<double>(static_cast<unsigned long long>(value)))
      std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(value), name);
    else
      std::snprintf(text, sizeof text, "%.1f %s", value, name);
  };
  // The units are powers of 1024; below 1024 the exact count is printed, as in "12 bytes".
  if (bytes >= (1ull << 30))
    scaled(double(1ull << 30), "GB");
  else if (bytes >= (1ull << 20))
    scaled(double(1ull << 20), "MB");
  else if (bytes >= (1ull << 10))
    scaled(double(1ull << 10), "KB");
  else
    std::snprintf(text, sizeof text, "%llu bytes", bytes);
  return text;
}

TCappedRead ReadFileCapped(const std::string& path, size_t cap, std::string& bytes,
                           std::string* error) {
  bytes.clear();
  // O_CLOEXEC keeps the descriptor from passing to any child process started with exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is the quiet case: the error is set, nothing is logged, and bytes stay empty.
    if (errno == ENOENT) {
      if (error) *error = "\"" + path + "\" does not exist";
      return TCappedRead::Missing;
    }
    return Refuse(TCappedRead::Unreadable,
                  "cannot open \"" + path + "\": " + std::strerror(errno), bytes, error);
  }
  // The destructor closes the descriptor on every return path below.
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  // Directories, pipes and devices are refused, because their reported size does not bound what
  // reading them yields.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return Refuse(TCappedRead::Unreadable, "\"" + path + "\" is not a regular file", bytes, error);
  if (static_cast<unsigned long long>(info.st_size) > cap)
    return Refuse(TCappedRead::TooLarge, TooLargeText(path, info.st_size, cap), bytes, error);

  // One byte more than the cap tells a file that grew past it meanwhile.
  std::string read(static_cast<size_t>(info.st_size) + 1, '\0');
  // For a 100-byte file with a 4 MB cap, the buffer starts at 101 bytes. Filling it means the file
  // grew, so the buffer doubles, but never past cap+1.
  size_t have = 0;
  for (;;) {
    if (have == read.size()) {
      // Only a full buffer already at cap+1 proves the file exceeds the cap.
      if (read.size() > cap)
        return Refuse(TCappedRead::TooLarge, TooLargeText(path, have, cap), bytes, error);
      read.resize(std::min(cap + 1, read.size() * 2));
    }
    const ssize_t n = ::read(fd, read.data() + have, read.size() - have);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return Refuse(TCappedRead::Unreadable,
                    "cannot read \"" + path + "\": " + std::strerror(errno), bytes, error);
    // End of file. The spare byte normally stays unused and is trimmed off below.
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  read.resize(have);
  bytes = std::move(read);
  return TCappedRead::Read;
}
