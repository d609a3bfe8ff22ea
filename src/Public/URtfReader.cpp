/*
 * Reads rich text into paragraphs of formatted runs and renders them as HTML. TRtfParser walks the
 * input once and keeps a stack of group states, copied on each '{', so that formatting and
 * destination changes end with their group. Control words change that state or add characters.
 * Plain and \'hh bytes gather in a buffer that is decoded through the current font's code page
 * whenever formatting or the group changes. The font table maps font numbers to code pages, and
 * the colour table collects packed RGB values that runs look up by index.
 */
#include "Public/URtfReader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "Public/UTextCodec.h"

namespace {

// Letters of a control word beyond this count are read but dropped.
constexpr size_t kMaxControlWordLength = 32;
// Digits beyond ten are consumed but ignored; ten digits fit in a long long before the clamp to
// int.
constexpr int kMaxParameterDigits = 10;
constexpr size_t kMaxTableEntries = 4096;  // fonts and colours
// Used when neither the font's charset nor \ansicpg gives a code page.
constexpr int kDefaultCodePage = 936;

// Text is gathered; Skip drops its content; the two tables parse their entries.
enum class TDestination { Text, Skip, FontTable, ColorTable };

// Copied into each nested group, so a change made inside a group is undone at its '}'.
struct TGroupState {
  TDestination Destination = TDestination::Text;
  bool Bold = false, Italic = false, Underline = false;
  int FontSize = 0;
  int ColorIndex = 0;
  int Font = -1;
  int UnicodeSkip = 1;  // \ucN: bytes that stand for one \uN character
};

// Destinations whose content is not part of the text.
bool IsSkippedDestination(std::string_view word) {
  static const char* const kSkipped[] = {
      "stylesheet", "info",     "pict",        "object",     "header",     "headerl",
      "headerr",    "headerf",  "footer",      "footerl",    "footerr",    "footerf",
      "listtable",  "listoverridetable",       "rsidtbl",    "generator",  "xmlnstbl",
      "themedata",  "colorschememapping",      "latentstyles", "datastore", "fldinst",
      "filetbl",    "revtbl",   "footnote",    "annotation", "nonshppict", "shppict",
      "bkmkstart",  "bkmkend",  "template",    "userprops",  "pgdsctbl",   "mmathPr"};
  for (const char* name : kSkipped)
    if (word == name) return true;
  return false;
}

// Maps an \fcharset number to the code page its bytes are decoded with.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 0: return 1252;
    default: return 0;  // none of its own: the document's
  }
}

// Code points past U+10FFFF and surrogates become U+FFFD, then 1 to 4 bytes by range: U+20AC gives
// E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class TRtfParser {
 public:
  TRtfParser(std::string_view text, TRtfDocument& doc) : in_(text), doc_(doc) {}

  bool Run(std::string* error) {
    size_t start = 0;
    while (start < in_.size() && std::strchr(" \t\r\n", in_[start])) ++start;
    // Only whitespace may come before "{\rtf".
    if (in_.compare(start, 5, "{\\rtf") != 0) {
      if (error) *error = "Not a rich text document";
      return false;
    }
    pos_ = start;
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        // kMaxRtfDepth bounds the group stack.
        if (stack_.size() >= static_cast<size_t>(kMaxRtfDepth)) {
          if (error) *error = "Rich text nested too deeply";
          return false;
        }
        // The bytes so far belong to the outer group's formatting, so they are decoded before the
        // copy.
        FlushBytes();
        stack_.push_back(stack_.empty() ? TGroupState() : stack_.back());
        groupStart_ = true;
        // A pending fallback skip never crosses a group boundary.
        pendingSkip_ = 0;
        continue;
      }
      if (c == '}') {
        FlushBytes();
        EndTableEntry();
        stack_.pop_back();
        pendingSkip_ = 0;
        // Anything after the closing brace of the outermost group is ignored.
        if (stack_.empty()) break;  // the document's own group closed
        groupStart_ = false;
        continue;
      }
      const bool atGroupStart = groupStart_;
      groupStart_ = false;
      if (c == '\\') {
        ControlSymbolOrWord(atGroupStart);
      } else if (c != '\r' && c != '\n') {
        Character(static_cast<unsigned char>(c));
      }
    }
    FlushBytes();
    // Truncated when the input ended with groups still open.
    doc_.Truncated = !stack_.empty();
    // The last paragraph is kept when it has text, and a document without any paragraph gets one
    // empty paragraph.
    if (!paragraph_.Runs.empty() || doc_.Paragraphs.empty()) EndParagraph();
    return true;
  }

 private:
  TGroupState& State() {
    // Always yields a state, pushing a default one when the stack is empty.
    if (stack_.empty()) stack_.emplace_back();
    return stack_.back();
  }

  // A plain character of the input, or one \'hh byte.
  void Character(unsigned char c) {
    TGroupState& s = State();
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    switch (s.Destination) {
      case TDestination::Text:
        bytes_ += static_cast<char>(c);
        break;
      case TDestination::ColorTable:
        if (c == ';') {
          // An entry without a red, green or blue word is stored as -1, the default colour;
          // entries past the cap are dropped.
          if (colors_.size() < kMaxTableEntries) colors_.push_back(colorDefined_ ? color_ : -1);
          color_ = 0;
          colorDefined_ = false;
        }
        break;
      default:
        break;
    }
  }

  void ControlSymbolOrWord(bool atGroupStart) {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    // A non-letter after the backslash is a one-character control symbol.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    size_t begin = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) &&
           pos_ - begin < kMaxControlWordLength)
      ++pos_;
    // A word longer than the cap loses its tail letters; they are not text.
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    std::string_view word = in_.substr(begin, std::min(pos_ - begin, kMaxControlWordLength));
    bool hasParam = false, negative = false;
    long long param = 0;
    // A minus counts only when a digit follows it.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
        std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      if (digits++ < kMaxParameterDigits) param = param * 10 + (in_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    // One space ends the word and is not text: "\fs24 Hi" sets size 24 and keeps "Hi".
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    param = std::clamp(negative ? -param : param, -2147483648LL, 2147483647LL);
    ControlWord(word, hasParam, static_cast<int>(param), atGroupStart);
  }

  void ControlSymbol(char c) {
    switch (c) {
      case '\'': {
        int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
        int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
        // Only the backslash and quote are consumed; what follows is read as text.
        if (hi < 0 || lo < 0) return;  // a broken escape is dropped
        pos_ += 2;
        Character(static_cast<unsigned char>(hi * 16 + lo));
        break;
      }
      case '*':
        // \* marks the group as an optional destination whose content is dropped.
        State().Destination = TDestination::Skip;
        break;
      case '\\':
      case '{':
      case '}':
        Character(static_cast<unsigned char>(c));
        break;
      case '~':
        Unicode(0x00A0);
        break;
      case '_':
        Unicode(0x2011);
        break;
      case '\r':
      case '\n':
        // A backslash before a line break ends a paragraph.
        if (State().Destination == TDestination::Text) EndParagraph();
        break;
      case '\t':
        Unicode('\t');
        break;
      default:
        break;  // \- optional hyphen, \: index entries and the like
    }
  }

  void ControlWord(std::string_view w, bool hasParam, int p, bool atGroupStart) {
    TGroupState& s = State();
    if (w == "bin") {
      // Binary data: skipped whatever the destination.
      FlushBytes();
      // Skips p raw bytes, no further than the end of the input.
      size_t n = hasParam && p > 0 ? static_cast<size_t>(p) : 0;
      pos_ += std::min(n, in_.size() - pos_);
      return;
    }
    // Only the first word of a group names a destination.
    if (atGroupStart && IsSkippedDestination(w)) {
      s.Destination = TDestination::Skip;
      return;
    }
    if (w == "fonttbl") {
      s.Destination = TDestination::FontTable;
      return;
    }
    if (w == "colortbl") {
      s.Destination = TDestination::ColorTable;
      return;
    }
    if (s.Destination == TDestination::FontTable) {
      // \fN starts an entry; \fcharset then gives the code page of that font number.
      if (w == "f") tableFont_ = p;
      if (w == "fcharset" && tableFont_ >= 0 && fontCodePages_.size() < kMaxTableEntries)
        fontCodePages_[tableFont_] = CodePageOfCharset(p);
      return;
    }
    if (s.Destination == TDestination::ColorTable) {
      int v = std::clamp(p, 0, 255);
      // Packs 0xRRGGBB: \red255\green0\blue128 gives 0xFF0080.
      if (w == "red") color_ = (color_ & 0x00FFFF) | (v << 16);
      if (w == "green") color_ = (color_ & 0xFF00FF) | (v << 8);
      if (w == "blue") color_ = (color_ & 0xFFFF00) | v;
      colorDefined_ = colorDefined_ || w == "red" || w == "green" || w == "blue";
      return;
    }
    // \ansicpg and \deff apply to the whole document, whatever the group.
    if (w == "ansicpg" && hasParam) {
      codePage_ = p;
      return;
    }
    if (w == "deff" && hasParam) {
      defaultFont_ = p;
      return;
    }
    if (s.Destination != TDestination::Text) {
      if (w == "uc") s.UnicodeSkip = std::clamp(p, 0, 16);
      return;
    }
    // A toggle with no parameter or a nonzero one turns on: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasParam || p != 0;
    if (w == "par") return EndParagraph();
    if (w == "line") return Unicode('\n');
    if (w == "tab") return Unicode('\t');
    if (w == "u" && hasParam) return UnicodeEscape(p);
    if (w == "uc") {
      s.UnicodeSkip = std::clamp(p, 0, 16);
      return;
    }
    if (w == "emdash") return Unicode(0x2014);
    if (w == "endash") return Unicode(0x2013);
    if (w == "bullet") return Unicode(0x2022);
    if (w == "lquote") return Unicode(0x2018);
    if (w == "rquote") return Unicode(0x2019);
    if (w == "ldblquote") return Unicode(0x201C);
    if (w == "rdblquote") return Unicode(0x201D);
    // Formatting changes end the bytes gathered so far.
    FlushBytes();
    if (w == "b") s.Bold = on;
    else if (w == "i") s.Italic = on;
    else if (w == "ul") s.Underline = on;
    else if (w == "ulnone") s.Underline = false;
    else if (w == "fs") s.FontSize = hasParam ? std::clamp(p, 0, 2000) : 0;
    else if (w == "cf") s.ColorIndex = std::max(p, 0);
    else if (w == "f") s.Font = p;
    else if (w == "plain") {
      s.Bold = s.Italic = s.Underline = false;
      s.FontSize = 0;
      s.ColorIndex = 0;
      s.Font = -1;
    }
  }

  // \uN: one UTF-16 unit (negative values count from 65536), then the
  // fallback bytes that follow are skipped.
  void UnicodeEscape(int p) {
    uint32_t unit = static_cast<uint32_t>(p < 0 ? p + 65536 : p) & 0xFFFF;
    FlushBytes();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) {
      AppendText(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      highSurrogate_ = 0;
    } else {
      AppendText(unit);
    }
    // The next UnicodeSkip characters or bytes are the fallback and are dropped; a held high
    // surrogate sets this too.
    pendingSkip_ = State().UnicodeSkip;
  }

  void Unicode(uint32_t cp) {
    if (State().Destination != TDestination::Text) return;
    // A symbol such as \emdash counts as one fallback character.
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    FlushBytes();
    AppendText(cp);
  }

  void AppendText(uint32_t cp) {
    // A held high surrogate with no low half becomes U+FFFD before this character; the combined
    // code point, at least 0x10000, passes through.
    if (highSurrogate_ && !(cp >= 0x10000)) {
      highSurrogate_ = 0;
      AppendUtf8(CurrentRun(), 0xFFFD);
    }
    AppendUtf8(CurrentRun(), cp);
  }

  int CurrentCodePage() const {
    const TGroupState& s = stack_.back();
    // Without a font of the group's own, the \deff font is used.
    int font = s.Font >= 0 ? s.Font : defaultFont_;
    auto it = fontCodePages_.find(font);
    // A charset code page of 0 means the font has none of its own.
    if (it != fontCodePages_.end() && it->second != 0) return it->second;
    return codePage_ > 0 ? codePage_ : kDefaultCodePage;
  }

  // Bytes are decoded together, so a double-byte character given as two
  // escapes reads as one.
  void FlushBytes() {
    if (bytes_.empty() || stack_.empty()) return;
    std::string text = CodePageToUtf8(CurrentCodePage(), bytes_);
    bytes_.clear();
    CurrentRun() += text;
  }

  std::string& CurrentRun() {
    const TGroupState& s = State();
    // Colour index 0, or one past the table, gives -1, the default colour.
    int32_t color = s.ColorIndex > 0 && static_cast<size_t>(s.ColorIndex) < colors_.size()
                        ? colors_[s.ColorIndex]
                        : -1;
    auto& runs = paragraph_.Runs;
    // A new run starts only when formatting or colour differs, so text with the same formatting is
    // appended to the last run.
    if (runs.empty() || runs.back().Bold != s.Bold || runs.back().Italic != s.Italic ||
        runs.back().Underline != s.Underline || runs.back().FontSize != s.FontSize ||
        runs.back().Color != color) {
      TRtfRun run;
      run.Bold = s.Bold;
      run.Italic = s.Italic;
      run.Underline = s.Underline;
      run.FontSize = s.FontSize;
      run.Color = color;
      runs.push_back(run);
    }
    return runs.back().Text;
  }

  void EndParagraph() {
    FlushBytes();
    // Runs left empty, such as bytes that decoded to nothing, are dropped; the paragraph is kept
    // even when empty, so blank lines stay.
    std::erase_if(paragraph_.Runs, [](const TRtfRun& r) { return r.Text.empty(); });
    doc_.Paragraphs.push_back(std::move(paragraph_));
    paragraph_ = {};
  }

  // A font table entry ends with its group.
  void EndTableEntry() {
    // Resets the entry's font number, so a \fcharset outside an entry is attached to no font.
    if (!stack_.empty() && stack_.back().Destination == TDestination::FontTable) tableFont_ = -1;
  }

  std::string_view in_;
  TRtfDocument& doc_;
  size_t pos_ = 0;
  std::vector<TGroupState> stack_;
  bool groupStart_ = false;
  int pendingSkip_ = 0;
  // The held high surrogate; 0 when there is none.
  uint32_t highSurrogate_ = 0;
  // Bytes not yet decoded, all in the current formatting.
  std::string bytes_;
  TRtfParagraph paragraph_;
  int codePage_ = 0;
  int defaultFont_ = 0;
  // Font number of the font table entry being read; -1 outside an entry.
  int tableFont_ = -1;
  std::map<int, int> fontCodePages_;
  std::vector<int32_t> colors_;
  // The colour table entry being built, as 0xRRGGBB.
  int32_t color_ = 0;
  bool colorDefined_ = false;
};

// Escapes text for HTML; a newline becomes <br> and a tab four non-breaking spaces.
void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      case '\t': out += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      default: out += c;
    }
  }
}

}  // namespace

// Joins the runs' text with no formatting.
std::string TRtfParagraph::Text() const {
  std::string text;
  for (const TRtfRun& r : Runs) text += r.Text;
  return text;
}

bool ReadRtf(std::string_view rtf, TRtfDocument& document, std::string* error) {
  // Cleared first so the result holds only this input, and cleared again on failure so no partial
  // document is left.
  document = {};
  TRtfParser parser(rtf, document);
  if (parser.Run(error)) return true;
  document = {};
  return false;
}

std::string RtfDocumentToHtml(const TRtfDocument& document) {
  std::string html;
  for (const TRtfParagraph& p : document.Paragraphs) {
    html += "<p>";
    for (const TRtfRun& r : p.Runs) {
      std::string style;
      if (r.FontSize > 0) {
        // Half-points become points: 25 gives "12.5pt".
        style += "font-size:" + std::to_string(r.FontSize / 2) + (r.FontSize % 2 ? ".5" : "") + "pt;";
      }
      if (r.Color >= 0) {
        char color[24];
        // Six hex digits: 0xFF0080 gives "#ff0080".
        std::snprintf(color, sizeof color, "color:#%06x;", static_cast<unsigned>(r.Color));
        style += color;
      }
      std::string open, close;
      if (!style.empty()) {
        open += "<span style=\"" + style + "\">";
        close = "</span>" + close;
      }
      // Tags open as span, b, i, u and close in reverse order, so they nest properly.
      if (r.Bold) open += "<b>", close = "</b>" + close;
      if (r.Italic) open += "<i>", close = "</i>" + close;
      if (r.Underline) open += "<u>", close = "</u>" + close;
      html += open;
      AppendEscaped(html, r.Text);
      html += close;
    }
    html += "</p>";
  }
  return html;
}
