#pragma once
// The subcommands of corvanta-tool. Each takes the arguments after its own
// name and returns the process exit code.
#include <string>
#include <vector>

using Args = std::vector<std::string>;

int RecordCommand(const Args& args);
int LngCommand(const Args& args);
int DstCommand(const Args& args);
int SessionCommand(const Args& args);
int FormulaCommand(const Args& args);
// Registers the record classes of every layer with the record registry.
void RegisterAllRecords();
