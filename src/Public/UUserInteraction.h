#pragma once
// Message boxes and web addresses, through hooks the GUI installs.
#include <functional>
#include <string>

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
