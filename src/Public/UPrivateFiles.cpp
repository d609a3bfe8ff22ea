/*
 * Keeps the program's files and folders to their owner: a process-wide umask covers what it
 * creates later, and mode changes cover folders and files that already exist.
 */
#include "Public/UPrivateFiles.h"

#include <sys/stat.h>

#include <filesystem>

#include "Public/ULog.h"

namespace fs = std::filesystem;

// The 077 mask clears every group and other bit on later creations.
void UsePrivateFileModes() { ::umask(077); }

bool MakeFolderPrivate(const std::string& folder) {
  std::error_code ec;
  const fs::perms mode = fs::status(folder, ec).permissions();
  if (ec) return false;
  // A folder that is already private is left as it is, with nothing logged.
  if ((mode & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none) return true;
  // Replaces the mode with 0700; the log line reports the old mode in octal.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) {
    Log("MakeFolderPrivate cannot restrict \"" + folder + "\": " + ec.message());
    return false;
  }
  LogFmt("MakeFolderPrivate \"%s\" was open to other users (mode %03o): now 0700", folder.c_str(),
         static_cast<unsigned>(mode) & 0777u);
  return true;
}

bool MakeFilePrivate(const std::string& file) {
  std::error_code ec;
  // Sets exactly 0600 whatever the file had; false when the change fails.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  ec);
  return !ec;
}
