/*
 * Chooses the application folder from environment variables and the executable's location, fills a
 * per-user folder with the installed shared files, and handles the program's version text.
 * GetAppPath gathers its inputs from the process (environment, /proc/self/exe, a check for
 * Distribution.dst) into TAppFolderInputs, and ResolveAppFolder applies a fixed order of
 * precedence to them. Only a per-user answer leads to SeedAppFolder, and a static set guards it so
 * each folder is seeded at most once per process. The version sits between \x01 bytes in
 * kCorvantaEmbeddedVersion, so GetFileVersionText can find it by scanning the raw bytes of another
 * binary.
 */
#include "Public/UAppFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "Public/UFiles.h"
#include "Public/UPrivateFiles.h"

#ifndef CORVANTA_VERSION_TEXT
#define CORVANTA_VERSION_TEXT "0.0.0.0"
#endif

namespace fs = std::filesystem;

// The version a binary of this project carries; GetFileVersionText finds it
// by its marker in the file's bytes.
extern const char kCorvantaEmbeddedVersion[];
// The used attribute keeps the array in the binary even when nothing references it, so the marker
// stays findable.
__attribute__((used)) const char kCorvantaEmbeddedVersion[] =
    "\x01" "CVT-VERSION:" CORVANTA_VERSION_TEXT "\x01";

const char* ProgramVersionText() { return CORVANTA_VERSION_TEXT; }

bool AnswerVersionRequest(int argc, char** argv, const char* program) {
  // There must be exactly one argument: "--version" followed by anything else returns false and
  // leaves the arguments to the caller.
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
  std::printf("%s %s\n", program, ProgramVersionText());
  return true;
}

std::string GetAppFileName() {
  std::error_code ec;
  // On Linux, /proc/self/exe is a link to the running binary. If reading it fails, the empty
  // result gives GetAppPath an empty ExeFolder.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string ResolveAppFolder(const TAppFolderInputs& in, TAppFolderKind* kind) {
  // The kind is set only when a pointer was given. JoinPath with one part is applied to every
  // answer, so none of them ends in a trailing slash.
  auto answer = [kind](TAppFolderKind k, const std::string& folder) {
    if (kind) *kind = k;
    return JoinPath({folder});
  };
  // The first rule that applies wins, in this order: the Home input, a portable executable folder,
  // an absolute XDG_DATA_HOME, then HOME.
  if (!in.Home.empty()) return answer(TAppFolderKind::Environment, in.Home);
  if (in.ExeFolderPortable) return answer(TAppFolderKind::Portable, in.ExeFolder);
  // A relative value such as "data" falls through to the HOME-based folder.
  if (!in.XdgDataHome.empty() && in.XdgDataHome[0] == '/')  // relative values are ignored
    return answer(TAppFolderKind::PerUser, JoinPath({in.XdgDataHome, "corvanta"}));
  return answer(TAppFolderKind::PerUser, JoinPath({in.UserHome, ".local/share/corvanta"}));
}

bool SeedAppFolder(const std::string& folder, const std::string& sharedFolder,
                   std::string* error) {
  std::error_code ec;
  // create_directories succeeds when the folder already exists, so only a real failure stops here.
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create \"" + folder + "\": " + ec.message();
    return false;
  }
  // The folder is restricted before any file is copied into it.
  MakeFolderPrivate(folder);
  // A missing shared folder is not an error: the per-user folder has been made, so the call still
  // returns true.
  if (!fs::is_directory(sharedFolder, ec)) return true;  // nothing installed to copy
  for (auto it = fs::recursive_directory_iterator(sharedFolder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // This mirrors the shared tree: shared/a/b.ini lands at folder/a/b.ini.
    const fs::path target = fs::path(folder) / fs::relative(it->path(), sharedFolder);
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else if (!fs::exists(target)) {
      // Copied under a temporary name first, so a half copy never looks like the file.
      const fs::path partial = target.string() + ".part";
      // overwrite_existing replaces a .part file left behind by an interrupted earlier run.
      fs::copy_file(it->path(), partial, fs::copy_options::overwrite_existing, ec);
      // A copy that cannot be made private is reported as permission denied and is never renamed
      // into place.
      if (!ec && !MakeFilePrivate(partial.string())) ec = std::make_error_code(std::errc::permission_denied);
      if (!ec) fs::rename(partial, target, ec);
    }
    // Seeding stops at the first failure; files already copied stay where they are.
    if (ec) {
      if (error) *error = "cannot copy \"" + it->path().string() + "\": " + ec.message();
      return false;
    }
  }
  // Here the loop ended on an iterator error raised by increment, so it is reported as a read
  // failure of the shared folder.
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
  // The folder counts as portable only when Home is empty, the marker file exists, and this
  // process can write to the folder.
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
    // The folder is recorded before seeding, so a failed seed is not retried in this process. The
    // shared folder is <exe folder>/../share/... with the ".." folded away by lexically_normal.
    if (seeded.insert(folder).second)
      SeedAppFolder(folder, (fs::path(in.ExeFolder) / "../share/corvanta").lexically_normal().string());
  }
  return folder;
}

std::string GetFileVersionText(const std::string& file) {
  std::string bytes;
  // "-1" tells an unreadable file apart from one that carries no marker, which returns empty.
  if (!ReadFileBytes(file, bytes)) return "-1";
  static constexpr std::string_view marker = "\x01" "CVT-VERSION:";
  // The search resumes one byte past each hit, so a bad marker is skipped rather than ending the
  // search.
  for (size_t at = bytes.find(marker); at != std::string::npos;
       at = bytes.find(marker, at + 1)) {
    size_t start = at + marker.size();
    size_t end = bytes.find('\x01', start);
    // A hit is skipped when no closing \x01 follows, or when the closing byte lies more than 64
    // bytes on.
    if (end == std::string::npos || end - start > 64) continue;
    int v[4];
    char tail;
    std::string text = bytes.substr(start, end - start);
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4) {
      char out[64];
      std::snprintf(out, sizeof out, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
      return out;
    }
  }
  return "";
}
