/*
 * Creates a data folder if needed and strips group and other rights from it and from each of its
 * direct entries. SecureDataFolder hands each path to Tighten, which logs every mode it changes;
 * the first failure stops the walk with `error` set.
 */
#include "server/UDataFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Public/ULog.h"

namespace {
// Takes the rights of group and others from `path` when it has any.
bool Tighten(const std::string& path, mode_t ownerMode, std::string& error) {
  struct stat st {};
  // A path lstat cannot read, or a symbolic link, is left alone and counts as success.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return true;
  const mode_t mode = st.st_mode & 07777;
  if ((mode & 077) == 0) return true;
  // Directories become 0700; files keep only owner bits also in ownerMode, so 0755 with 0600 gives
  // 0600.
  const mode_t tight = S_ISDIR(st.st_mode) ? 0700 : (mode & ownerMode & 0700);
  if (::chmod(path.c_str(), tight) != 0) {
    error = "cannot restrict " + path + ": " + std::strerror(errno);
    return false;
  }
  LogFmt("corvanta-dealer %s was open to others (mode %04o), now %04o", path.c_str(),
         static_cast<unsigned>(mode), static_cast<unsigned>(tight));
  return true;
}
}  // namespace

bool SecureDataFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  const std::filesystem::path path(dir);
  if (!std::filesystem::exists(path, ec) && path.has_parent_path())
    std::filesystem::create_directories(path.parent_path(), ec);
  ::mkdir(dir.c_str(), 0700);  // a new folder is born private
  if (!std::filesystem::is_directory(path, ec)) {
    error = "cannot create the data folder " + dir;
    return false;
  }
  if (!Tighten(dir, 0700, error)) return false;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (!Tighten(entry.path().string(), 0600, error)) return false;
  return !ec || (error = "cannot read the data folder " + dir + ": " + ec.message(), false);
}
