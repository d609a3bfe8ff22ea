#pragma once
// The dealer's data folder holds the accounts' secrets and books: it is its
// owner's alone (0700), and so is every file in it (0600).
#include <string>

// Creates the folder, or tightens an existing one and the files in it that
// others could read, with a log line for each. False with `error` set.
bool SecureDataFolder(const std::string& dir, std::string& error);
