#pragma once
// The formula editor's help: an entry for every name of the function table
// and every style keyword, each a first line "<NAME> <description>", usage
// lines and an empty line.
#include <string>
#include <string_view>
#include <vector>

const std::string& FormulaHelpText();
// The entry of `name` (without regard to case): its lines up to the next
// empty line, at most 101; empty when there is none.
std::string FormulaHelpEntry(std::string_view name);
// The names that have an entry, in the help's order.
std::vector<std::string> FormulaHelpNames();
