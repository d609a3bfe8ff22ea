#pragma once
// Text edits the formula windows make: the header lines "KEY:=value;" the
// editor's boxes mirror, the comment lines the usage notes replace, and the
// empty lines dropped on confirmation. Results join lines with CR LF.
#include <string>
#include <string_view>
#include <vector>

// The value of the first line "KEY:=value;" (up to its ';'); empty when none.
std::string HeaderValue(std::string_view text, std::string_view key);
// The text with that line set to "KEY:=value;" (put in front when missing).
std::string WithHeaderValue(std::string_view text, std::string_view key, std::string_view value);
// The comment lines: longer than one character and starting with '*',
// given without the '*'.
std::vector<std::string> CommentLines(std::string_view source);
// The source without its comment lines, the notes' non-empty lines
// appended, each with a '*' in front.
std::string ReplaceCommentLines(std::string_view source, const std::vector<std::string>& notes);
// ASCII letters upper-cased outside quoted texts (which the compiler keeps
// as written).
std::string UpperCaseOutsideQuotes(std::string_view text);
// The text without its empty lines.
std::string WithoutEmptyLines(std::string_view text);
