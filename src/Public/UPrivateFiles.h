#pragma once
// The terminal's files are its user's alone: the user.cfg it keeps may hold
// the proxy password, the log and the exports tell about the account.
// Folders it creates are 0700 and files 0600.
#include <string>

// Sets the process's file-mode mask so that every file and folder it creates
// from now on is private (077); the program body calls it first thing.
void UsePrivateFileModes();

// Takes group and other access away from an existing folder that grants
// any, with a log line; false when its mode cannot be changed.
bool MakeFolderPrivate(const std::string& folder);
// Gives a file mode 0600.
bool MakeFilePrivate(const std::string& file);
