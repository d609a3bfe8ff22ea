/*
 * Line-based edits of formula source. The text is split at LF with any trailing CR dropped,
 * changed as a list of lines, and joined again with CR LF after every line, the last one included.
 * A header line is matched on its trimmed text, with the key's case ignored and spaces allowed
 * before ":=", and its value runs up to the first ';'.
 */
#include "formula/UFormulaEditing.h"

#include "Public/UStrings.h"

namespace {

// A final LF adds no empty line, and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The value of a header line of `key`, or false when the line is not one.
bool HeaderLine(const std::string& line, std::string_view key, std::string& value) {
  const std::string t = Trim(line);
  // The key is matched as a prefix, so with key N the line "N1:=5;" fails only because "1:=" does
  // not start with ":=". For example, "  n := 5 ; " gives "5".
  if (t.size() < key.size() || !SameText(std::string_view(t).substr(0, key.size()), key))
    return false;
  std::string_view rest = std::string_view(t).substr(key.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.substr(0, 2) == ":=")
    rest.remove_prefix(2);
  else
    return false;
  value = Trim(rest.substr(0, rest.find(';')));
  return true;
}

// A lone "*" is not a comment line.
bool IsComment(const std::string& line) {
  const std::string t = Trim(line);
  return t.size() > 1 && t.front() == '*';
}

}  // namespace

std::string HeaderValue(std::string_view text, std::string_view key) {
  std::string value;
  for (const std::string& line : SplitLines(text))
    if (HeaderLine(line, key, value)) return value;
  return {};
}

std::string WithHeaderValue(std::string_view text, std::string_view key, std::string_view value) {
  std::vector<std::string> lines = SplitLines(text);
  const std::string header = std::string(key) + ":=" + std::string(value) + ";";
  std::string old;
  bool set = false;
  // Only the first header line of the key is replaced; any later ones stay.
  for (std::string& line : lines)
    if (!set && HeaderLine(line, key, old)) {
      line = header;
      set = true;
    }
  if (!set) lines.insert(lines.begin(), header);
  return JoinLines(lines);
}

std::vector<std::string> CommentLines(std::string_view source) {
  std::vector<std::string> notes;
  for (const std::string& line : SplitLines(source))
    if (IsComment(line)) notes.push_back(Trim(line).substr(1));
  return notes;
}

std::string ReplaceCommentLines(std::string_view source, const std::vector<std::string>& notes) {
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(source))
    if (!IsComment(line)) lines.push_back(std::move(line));
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  // Trailing blank lines were dropped just above, so the notes follow the last line of code; blank
  // notes are skipped.
  for (const std::string& note : notes)
    if (!Trim(note).empty()) lines.push_back("*" + note);
  return JoinLines(lines);
}

std::string WithoutEmptyLines(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& line : SplitLines(text))
    if (!Trim(line).empty()) kept.push_back(std::move(line));
  return JoinLines(kept);
}

std::string UpperCaseOutsideQuotes(std::string_view text) {
  std::string result(text);
  bool quoted = false;
  for (char& ch : result) {
    // Each quote mark toggles the state, so an unclosed quote keeps the rest of the text as
    // written.
    if (ch == '\'') quoted = !quoted;
    if (!quoted && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}
