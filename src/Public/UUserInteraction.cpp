#include "Public/UUserInteraction.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

#include "Public/ULog.h"
#include "Public/UStrings.h"

extern char** environ;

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
