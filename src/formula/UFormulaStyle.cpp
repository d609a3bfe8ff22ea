/*
 * Turns an output record's style suffix and a drawing function's colour arguments into pen
 * settings. ParseStyle splits the suffix at commas, trims each item and picks a setting by its
 * keyword prefix, passing colour items to ColorOfItem. ResolveColorArgument first swaps a bare
 * parameter name for its value through the callback, then uses the same colour lookup.
 */
#include "formula/UFormulaStyle.h"

#include <vector>

#include "Public/UStrings.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint32_t ColorOfItem(std::string_view item) {
  static const std::pair<const char*, uint32_t> kNamed[] = {
      {"COLORBLACK", 0x000000},      {"COLORBLUE", 0xFF0000},       {"COLORGREEN", 0x00FF00},
      {"COLORCYAN", 0xFFFF00},       {"COLORRED", 0x0000FF},        {"COLORMAGENTA", 0xFF00FF},
      {"COLORBROWN", 0x000080},      {"COLORLIGHTGRAY", 0xC0C0C0},  {"COLORGRAY", 0x808080},
      {"COLORLIGHTBLUE", 0x800000},  {"COLORLIGHTGREEN", 0x008000}, {"COLORLIGHTCYAN", 0x808000},
      {"COLORLIGHTRED", 0x000080},   {"COLORLIGHTMAGENTA", 0x800080},
      {"COLORYELLOW", 0x00FFFF},     {"COLORWHITE", 0xFFFFFF}};
  for (const auto& [name, value] : kNamed)
    if (SameText(item, name)) return value;
  // Named colours are tried first because some names, such as "COLORYELLOW", are also 11
  // characters long. Otherwise "COLOR" and six hex digits make 11 characters: "color0000ff" gives
  // 0x0000FF, which is red in BBGGRR.
  if (item.size() == 11 && StartsWithNoCase(item, "COLOR")) {
    uint32_t value = 0;
    for (char c : item.substr(5)) {
      int d = HexDigit(c);
      // A single non-hex digit makes the whole item white, not a partial value.
      if (d < 0) return kColorWhite;
      value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
  }
  return kColorWhite;
}

TPenStyle ParseStyle(std::string_view style) {
  TPenStyle pen;
  std::vector<std::string> items;
  SplitString(style, ",", items, false);
  for (const auto& raw : items) {
    std::string item = Trim(raw);
    // The longest matching dash keyword wins.
    if (StartsWithNoCase(item, "LINEDASHDOTDOT")) pen.Dash = TPenDash::DashDotDot;
    else if (StartsWithNoCase(item, "LINEDASHDOT")) pen.Dash = TPenDash::DashDot;
    else if (StartsWithNoCase(item, "LINEDASH")) pen.Dash = TPenDash::Dash;
    else if (StartsWithNoCase(item, "LINEDOT")) pen.Dash = TPenDash::Dot;
    else if (StartsWithNoCase(item, "LINETHICK")) {
      // "LINETHICK" is nine characters, so only one digit from 1 to 9 at index 9 sets the width.
      // "linethick0" and "linethick12" leave it unchanged.
      if (item.size() == 10 && item[9] >= '1' && item[9] <= '9') pen.Width = item[9] - '0';
    } else if (StartsWithNoCase(item, "COLOR")) {
      pen.Color = ColorOfItem(item);
    }
  }
  // Items that match nothing are ignored, and a later item overrides an earlier one of the same
  // kind. Transparent is never changed here.
  return pen;
}

uint32_t ResolveColorArgument(std::string_view argument,
                              const std::function<std::string(std::string_view)>& paramValue) {
  std::string text = Trim(argument);
  // Text containing "COLOR" anywhere, in any case, is taken as a colour item. Without a callback
  // the text is used as it stands.
  if (UpperCase(text).find("COLOR") == std::string::npos && paramValue) text = paramValue(text);
  if (text.empty()) return kColorWhite;
  return ColorOfItem(text);
}
