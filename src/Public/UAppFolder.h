#pragma once
// The application folder GetAppPath answers, where settings,
// the log, user.cfg and exports go: $CORVANTA_HOME when set; else the
// executable's folder when it holds "Distribution.dst" and is writable (a
// portable installation); else the per-user folder $XDG_DATA_HOME/corvanta
// (~/.local/share/corvanta), created private to the user (0700; an existing
// one open to others is restricted, with a log line) and, once per process,
// given copies (0600) of the installed shared files (<exe folder>/../share/corvanta)
// it lacks; a user's file is never overwritten. Also the version this build carries.
#include <string>

std::string GetAppFileName();  // full path of the running executable
// The application folder (no trailing "/").
std::string GetAppPath();

// This build's version ("major.minor.release.build"), the one its version marker carries.
const char* ProgramVersionText();
// "%d.%d.%d.%d" of the version a binary of this project embeds; empty when the
// file carries none, "-1" when it cannot be read.
std::string GetFileVersionText(const std::string& file);
// When the only argument is "--version": prints "<program> <version>" to
// standard output and answers true. Every program asks this first, before
// any other rule about its arguments.
bool AnswerVersionRequest(int argc, char** argv, const char* program);

// The rule of GetAppPath on explicit inputs.
struct TAppFolderInputs {
  std::string Home;                // $CORVANTA_HOME
  std::string ExeFolder;           // the executable's folder
  bool ExeFolderPortable = false;  // it holds Distribution.dst and is writable
  std::string XdgDataHome;         // $XDG_DATA_HOME (ignored unless absolute)
  std::string UserHome;            // $HOME
};
enum class TAppFolderKind { Environment, Portable, PerUser };
std::string ResolveAppFolder(const TAppFolderInputs& in, TAppFolderKind* kind = nullptr);

// Copies into `folder` every file of `sharedFolder` (recursively) it lacks,
// each under a temporary name first; false with `error` when the folder
// cannot be made or a copy fails. Existing files are never overwritten.
bool SeedAppFolder(const std::string& folder, const std::string& sharedFolder,
                   std::string* error = nullptr);
