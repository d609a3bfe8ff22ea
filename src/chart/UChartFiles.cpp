/*
 * Builds the paths of the chart's image, raw-data and table files. Each name part goes through
 * SafeFileNamePart, the parts are joined with "_" and an extension, and Join puts the result under
 * the folder. SafeFileNamePart walks the text one UTF-8 sequence at a time using Utf8Length, turns
 * invalid sequences and unsafe ASCII into "_", and then clears runs of dots and any dot or blank
 * at either end.
 */
#include "chart/UChartFiles.h"

namespace {

// Length of the valid UTF-8 sequence at `s`, or 0.
size_t Utf8Length(std::string_view s) {
  // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
  // 11110xxx gives 4. Any other lead, such as a stray continuation byte, gives 0. The caller
  // always passes a non-empty view.
  const auto b = static_cast<unsigned char>(s[0]);
  size_t n = b < 0x80             ? 1
             : (b & 0xE0) == 0xC0 ? 2
             : (b & 0xF0) == 0xE0 ? 3
             : (b & 0xF8) == 0xF0 ? 4
                                  : 0;
  // A sequence cut short by the end of the text is invalid.
  if (n == 0 || n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
  if (n == 2 && b < 0xC2) return 0;  // overlong
  // C1 control characters (U+0080..U+009F).
  if (n == 2 && b == 0xC2 && static_cast<unsigned char>(s[1]) < 0xA0) return 0;
  return n;
}

bool UnsafeAscii(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x20 || b == 0x7F) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

std::string Join(const std::string& folder, const std::string& file) {
  if (folder.empty()) return file;
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace

std::string SafeFileNamePart(std::string_view part) {
  std::string out;
  for (size_t i = 0; i < part.size();) {
    const size_t n = Utf8Length(part.substr(i));
    // An invalid byte becomes one "_" and is skipped alone, so the scan picks up again at the next
    // byte.
    if (n == 0 || (n == 1 && UnsafeAscii(part[i]))) {
      out += '_';
      i += n == 0 ? 1 : n;
      continue;
    }
    out.append(part.substr(i, n));
    i += n;
  }
  // No run of dots (".." climbs a folder), and no dot or blank at either end
  // (hidden files; names some systems trim).
  const std::string read = out;
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i] == '.' &&
        ((i > 0 && read[i - 1] == '.') || (i + 1 < read.size() && read[i + 1] == '.')))
      out[i] = '_';
  if (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.front() = '_';
  if (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.back() = '_';
  // Empty input gives "_", so a joined name never has an empty part.
  return out.empty() ? "_" : out;
}

std::string PaneImagePath(const std::string& folder, std::string_view name,
                          std::string_view symbol) {
  return Join(folder, SafeFileNamePart(name) + "_" + SafeFileNamePart(symbol) + ".BMP");
}

std::string ChartImagePath(const std::string& folder, std::string_view name,
                           std::string_view symbol) {
  return Join(folder, SafeFileNamePart(name) + "_" + SafeFileNamePart(symbol) + "_ALL.BMP");
}

std::string RawDataPath(const std::string& folder, std::string_view symbol,
                        std::string_view period) {
  return Join(folder, SafeFileNamePart(symbol) + "_" + SafeFileNamePart(period) + ".bin");
}

std::string DataTablePath(const std::string& folder, std::string_view symbol,
                          std::string_view period, std::string_view techName) {
  return Join(folder, SafeFileNamePart(symbol) + "_" + SafeFileNamePart(period) + "_" +
                          SafeFileNamePart(techName) + ".txt");
}
