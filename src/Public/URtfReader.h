#pragma once
// A small reader of rich text (RTF) for documents such as the market-entry
// agreement: text and paragraphs with bold, italic, underline, font size and
// colour. "\'hh" bytes are decoded in the code page of the current font's
// character set, else the document's code page (GBK when it names none);
// "\uN" characters honour "\ucN". Font tables, style sheets, pictures and
// every other destination are read past. Every length is bounded: a nesting
// deeper than kMaxRtfDepth is refused, a truncated document gives what was
// read before the cut.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxRtfDepth = 256;

struct TRtfRun {
  std::string Text;  // UTF-8; "\n" is a line break inside the paragraph
  bool Bold = false, Italic = false, Underline = false;
  int FontSize = 0;   // in half points; 0 the reader's default
  int32_t Color = -1; // 0xRRGGBB; -1 the default colour
};

struct TRtfParagraph {
  std::vector<TRtfRun> Runs;
  std::string Text() const;  // the runs' text joined
};

struct TRtfDocument {
  std::vector<TRtfParagraph> Paragraphs;
  bool Truncated = false;  // the text ended inside a group
};

// False, with `error` set, when the text is not RTF or nests too deeply.
bool ReadRtf(std::string_view rtf, TRtfDocument& document, std::string* error = nullptr);

// An HTML fragment of the document: one <p> per paragraph, runs as spans.
std::string RtfDocumentToHtml(const TRtfDocument& document);
