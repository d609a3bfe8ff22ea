// corvanta-tool lng: build a language file from its readable source, and dump one.
//
// The source is UTF-8 text, one entry a line: ClassId, ResID and the text,
// separated by tabs (ClassId is empty for global keys and result codes).
// Blank lines and lines starting with "#" are skipped. The escapes of
// TextEscape.h stand for a tab, a line feed, a carriage return and a backslash.
#include <cstdio>
#include <set>
#include <vector>

#include "Commands.h"
#include "Public/UFiles.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"
#include "TextEscape.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanta-tool lng: %s\n", message.c_str());
  return 1;
}

using TSeenKeys = std::set<std::pair<std::string, std::string>>;  // upper-cased pairs

// Adds the source's entries to `table`; false with `error` naming the line. A key
// already in `seen` (from this source or an earlier one) is a duplicate.
bool ParseSource(const std::string& text, TSYSResources& table, TSeenKeys& seen,
                 std::string& error) {
  size_t lineNo = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;

    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    std::vector<std::string_view> raw;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      raw.push_back(std::string_view(line).substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (raw.size() != 3) return fail("expected three tab-separated fields: ClassId, ResID, text");
    std::string fields[3];
    for (int i = 0; i < 3; ++i) {
      if (!UnescapeText(raw[i], fields[i])) return fail("a backslash that starts no escape");
      if (!IsGbkText(fields[i])) return fail("not UTF-8 text that GBK can hold");
    }
    const auto& [classId, resId, resource] = fields;
    if (resId.empty()) return fail("empty ResID");
    if (resource.empty()) return fail("empty text");
    if (!seen.insert({UpperCase(classId), UpperCase(resId)}).second)
      return fail("duplicate key \"" + classId + "\" \"" + resId + "\"");
    TResItem* item = table.Add();
    item->ClassId = classId;
    item->ResID = resId;
    item->Resource = resource;
  }
  return true;
}

// One language file from one or more sources (the core texts and each window area's).
int Build(const std::vector<std::string>& sources, const std::string& output) {
  TSYSResources table;
  table.Clear();
  TSeenKeys seen;
  for (const auto& source : sources) {
    std::string text, error;
    if (!ReadFileBytes(source, text, &error)) return Fail(error);
    if (!ParseSource(text, table, seen, error)) return Fail(source + ": " + error);
  }
  for (const auto& builtIn : BuiltInTexts())
    if (!table.Find("", builtIn.ResID))
      std::fprintf(stderr, "corvanta-tool lng: %s: warning: built-in key \"%s\" missing\n",
                   output.c_str(), builtIn.ResID);
  table.Sort();
  table.FileName = output;
  if (!table.SaveToFile()) return Fail("cannot write \"" + output + "\"");
  return 0;
}

int Dump(const std::string& file) {
  if (!FileExists(file)) return Fail("no file \"" + file + "\"");
  TCollectionOf<TResItem> items("TResItems");
  items.FileName = file;
  const bool whole = items.LoadFromFile();
  for (int i = 0; i < items.Count(); ++i) {
    const TResItem& item = *items.Items(i);
    std::printf("%s\t%s\t%s\n", EscapeText(item.ClassId).c_str(), EscapeText(item.ResID).c_str(),
                EscapeText(item.Resource).c_str());
  }
  if (!whole) return Fail(file + ": damaged record after " + std::to_string(items.Count()) + " entries");
  return 0;
}

}  // namespace

int LngCommand(const Args& args) {
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "build" && args.size() >= 3)
    return Build(std::vector<std::string>(args.begin() + 1, args.end() - 1), args.back());
  if (verb == "dump" && args.size() == 2) return Dump(args[1]);
  std::fputs("usage: corvanta-tool lng build <source.tsv>... <out.lng> | dump <file.lng>\n", stderr);
  return 2;
}
