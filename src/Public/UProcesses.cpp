/*
 * Finds processes by scanning /proc, ends them with SIGTERM and then SIGKILL, and starts a program
 * found on PATH as a detached grandchild. Names are compared without regard to case and without a
 * trailing ".exe". FindProcess can narrow matches to the current user's processes running from a
 * given folder, and KillProcessByName uses that with the application folder.
 */
#include "Public/UProcesses.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Public/UAppFolder.h"
#include "Public/UFiles.h"
#include "Public/UStrings.h"

namespace fs = std::filesystem;

namespace {
std::string ProcessBaseName(const std::string& pid) {
  std::error_code ec;
  // The exe link names the real executable; when it cannot be read, the first argument of the
  // command line is used instead.
  fs::path exe = fs::read_symlink("/proc/" + pid + "/exe", ec);
  if (!ec) return exe.filename().string();
  std::string cmdline;
  if (!ReadFileBytes("/proc/" + pid + "/cmdline", cmdline) || cmdline.empty()) return "";
  // c_str stops at the first NUL, so only the first of the NUL-separated cmdline arguments is
  // taken.
  return fs::path(cmdline.c_str()).filename().string();
}

// "Tool.EXE" becomes "Tool"; a name that is just ".exe" is kept as is.
std::string WithoutExe(std::string_view name) {
  std::string n(name);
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
  // The folder is made canonical so it can be compared with the parent of the resolved exe link.
  const fs::path inFolder = folder.empty() ? fs::path() : fs::weakly_canonical(folder);
  std::error_code ec;
  int examined = 0;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string pid = entry.path().filename().string();
    // Only all-digit entries of /proc are processes.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // At most 1025 processes are looked at.
    if (++examined > 1025) break;
    std::string base = ProcessBaseName(pid);
    if (base.empty() || !SameText(WithoutExe(base), wanted)) continue;
    if (!inFolder.empty()) {
      struct stat info {};
      std::error_code linkError;
      const fs::path exe = fs::read_symlink("/proc/" + pid + "/exe", linkError);
      // The owner of /proc/<pid> is the process's user; an unreadable link or another folder
      // excludes the process.
      if (::stat(("/proc/" + pid).c_str(), &info) != 0 || info.st_uid != ::getuid() || linkError ||
          exe.parent_path() != inFolder)
        continue;
    }
    // The first match in directory order wins.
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
  // Fails only when the signal cannot be sent.
  if (::kill(pid, SIGTERM) != 0) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Reaps the process when it is a child of ours, so it does not linger as a zombie.
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;  // our own child ended
    // Signal 0 only probes whether the process still exists.
    if (::kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, WNOHANG);
  // After 5 seconds, in steps of 20 ms, SIGKILL follows without waiting; the result is true either
  // way.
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
  // Empty PATH entries are skipped below.
  SplitString(pathVariable ? pathVariable : "", ":", folders, false);
  // Programs are tried in list order, each through every PATH folder, so an earlier program wins
  // over an earlier folder.
  for (const std::string& program : programs) {
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      const std::string file = folder + "/" + program;
      if (::access(file.c_str(), X_OK) != 0) continue;
      // Twice forked, so the program is nobody's child here and never a zombie.
      const pid_t child = ::fork();
      // A failed fork gives the empty result.
      if (child < 0) return {};
      if (child == 0) {
        ::setsid();
        // The grandchild runs the program; the intermediate child exits at once, and so does the
        // grandchild if execv returns.
        if (::fork() == 0) {
          const char* argv[] = {file.c_str(), nullptr};
          ::execv(file.c_str(), const_cast<char**>(argv));
        }
        ::_exit(0);
      }
      // Reaping the intermediate child leaves the grandchild without a parent here.
      int status = 0;
      ::waitpid(child, &status, 0);
      // The name is returned once the intermediate child has been reaped, without waiting for the
      // program.
      return program;
    }
  }
  return {};
}
