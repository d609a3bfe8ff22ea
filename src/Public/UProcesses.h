#pragma once
// Finding, ending and starting other processes.
#include <string>
#include <string_view>
#include <vector>

// Id of the first process whose executable base name equals `name` without
// regard to case; 0 when none.
int FindProcessByName(std::string_view name);
// Asks the process to end, waits up to 5 s, then kills it.
bool KillProcess(int pid);
bool KillProcessByName(std::string_view name);
// Starts the first of `programs` found on the PATH, detached from this
// process; its name, or empty when none of them is installed.
std::string StartFirstProgram(const std::vector<std::string>& programs);
