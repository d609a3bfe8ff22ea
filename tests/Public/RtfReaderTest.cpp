// The rich-text reader on small documents: text and paragraphs, character
// formats, code pages, Unicode escapes, skipped destinations and bad input.
#include <gtest/gtest.h>

#include "Public/URtfReader.h"

namespace {

// One table row: a label printed when the case fails, the RTF input, and the text expected for
// each paragraph in order.
struct TTextCase {
  const char* Name;
  std::string Rtf;
  std::vector<std::string> Paragraphs;
};

// Reduces a document to one string per paragraph through Text(), so the cases compare whole
// paragraphs and don't depend on how the runs inside them are split.
std::vector<std::string> ParagraphTexts(const TRtfDocument& doc) {
  std::vector<std::string> out;
  for (const auto& p : doc.Paragraphs) out.push_back(p.Text());
  return out;
}

TEST(RtfReader, ReadsTheTextOfSmallDocuments) {
  const TTextCase cases[] = {
      {"plain paragraphs", R"({\rtf1\ansi Hello\par World\par})", {"Hello", "World"}},
      {"GBK escapes by default", R"({\rtf1 \'d6\'d0\'ce\'c4})", {"中文"}},
      {"GBK from the code page", R"({\rtf1\ansi\ansicpg936 \'ca\'d0\'b3\'a1\par})", {"市场"}},
      {"a 1252 font in a GBK document",
       R"({\rtf1\ansicpg936{\fonttbl{\f0\fcharset134 \'cb\'ce;}{\f1\fcharset0 Arial;}}\f1 caf\'e9\f0 \'d6\'d0})",
       {"café中"}},
      {"big-5 font", R"({\rtf1{\fonttbl{\f2\fcharset136 x;}}\f2 \'a4\'a4})", {"中"}},
      {"unicode with fallback skipped", R"({\rtf1 A\u20013?B})", {"A中B"}},
      {"uc2 skips two fallback bytes", R"({\rtf1\uc2 \u25991\'ce\'c4!})", {"文!"}},
      {"negative unicode", R"({\rtf1 \u-3951?})", {"\xEF\x82\x91"}},
      {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", {"\xF0\x9F\x98\x80"}},
      {"nested groups keep the outer text",
       R"({\rtf1 a{b{c}d}e})", {"abcde"}},
      {"font table, styles, info and pictures skipped",
       R"({\rtf1{\fonttbl{\f0 Times;}}{\stylesheet{\s1 Heading;}}{\info{\title T}}A{\pict\pngblip 89504e47}B})",
       {"AB"}},
      {"unknown starred destination skipped", R"({\rtf1 x{\*\unknowndest junk{deeper}}y})", {"xy"}},
      {"field result kept, instruction skipped",
       R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt site}}.})", {"see site."}},
      {"escaped symbols and line break", R"({\rtf1 \{a\}\\\line b\tab c})", {"{a}\\\nb\tc"}},
      {"binary data skipped", std::string("{\\rtf1 A\\bin3 }}}B}"), {"AB"}},
      {"truncated inside a group", R"({\rtf1 first\par {\b sec)", {"first", "sec"}},
      {"truncated escape", R"({\rtf1 ab\')", {"ab"}},
      {"over-long control word and parameter",
       R"({\rtf1 \aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa99999999999999999999 x})", {"x"}},
  };
  // Each case gets a fresh document and error string, and its label is printed with any failure.
  for (const auto& c : cases) {
    TRtfDocument doc;
    std::string error;
    ASSERT_TRUE(ReadRtf(c.Rtf, doc, &error)) << c.Name << ": " << error;
    EXPECT_EQ(ParagraphTexts(doc), c.Paragraphs) << c.Name;
  }
}

// An unclosed group still returns true, and only Truncated tells it apart. Rereading complete
// input into the same document clears the flag again.
TEST(RtfReader, TruncationIsReported) {
  TRtfDocument doc;
  ASSERT_TRUE(ReadRtf(R"({\rtf1 a{\b b)", doc));
  EXPECT_TRUE(doc.Truncated);
  ASSERT_TRUE(ReadRtf(R"({\rtf1 a{\b b}})", doc));
  EXPECT_FALSE(doc.Truncated);
}

// What the expected runs show: a group end restores the formats set before it, so "u" is not bold.
// \fs keeps the value given (36, not 18). -1 means no colour. \cf indexes the colour table, whose
// entry 0 is the empty one before the first semicolon, so \cf1 is red. \plain resets both size and
// colour.
TEST(RtfReader, CharacterFormatsBecomeRuns) {
  TRtfDocument doc;
  ASSERT_TRUE(ReadRtf(
      R"({\rtf1{\colortbl ;\red255\green0\blue0;\red0\green0\blue128;})"
      R"(n{\b b\i bi}\ul u\ulnone\fs36 big\cf1 red\plain p\cf2\b0 navy})",
      doc));
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  const auto& runs = doc.Paragraphs[0].Runs;
  ASSERT_EQ(runs.size(), 8u);
  auto expect = [&](size_t i, const char* text, bool b, bool it, bool u, int fs, int32_t color) {
    EXPECT_EQ(runs[i].Text, text) << i;
    EXPECT_EQ(runs[i].Bold, b) << i;
    EXPECT_EQ(runs[i].Italic, it) << i;
    EXPECT_EQ(runs[i].Underline, u) << i;
    EXPECT_EQ(runs[i].FontSize, fs) << i;
    EXPECT_EQ(runs[i].Color, color) << i;
  };
  expect(0, "n", false, false, false, 0, -1);
  expect(1, "b", true, false, false, 0, -1);
  expect(2, "bi", true, true, false, 0, -1);
  expect(3, "u", false, false, true, 0, -1);
  expect(4, "big", false, false, false, 36, -1);
  expect(5, "red", false, false, false, 36, 0xFF0000);
  expect(6, "p", false, false, false, 0, -1);
  expect(7, "navy", false, false, false, 0, 0x000080);
}

// The HTML escapes <, > and &, and wraps each paragraph in <p>. The second \par makes an empty
// paragraph, which comes out as <p></p>. \fs21 half-points becomes 10.5pt, and bold sits inside
// the styled span.
TEST(RtfReader, HtmlEscapesTextAndCarriesFormats) {
  TRtfDocument doc;
  ASSERT_TRUE(ReadRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;}a<b>&{\b\cf1\fs21 x}\par\par z})", doc));
  EXPECT_EQ(RtfDocumentToHtml(doc),
            "<p>a&lt;b&gt;&amp;<span style=\"font-size:10.5pt;color:#ff0000;\"><b>x</b></span></p>"
            "<p></p><p>z</p>");
}

// Input without the RTF header fails with a message, and so does empty input. The outer group
// counts toward the depth: kMaxRtfDepth + 1 inner braces is refused with a message containing
// "deep", while kMaxRtfDepth - 2 reads. The same document is reused, so finding "x" at paragraph 0
// shows that the failed reads left no paragraphs ahead of it.
TEST(RtfReader, RefusesWhatIsNotRichTextOrNestsTooDeeply) {
  TRtfDocument doc;
  std::string error;
  EXPECT_FALSE(ReadRtf("plain text", doc, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadRtf("", doc, &error));
  std::string deep = "{\\rtf1 " + std::string(kMaxRtfDepth + 1, '{') + "x";
  EXPECT_FALSE(ReadRtf(deep, doc, &error));
  EXPECT_NE(error.find("deep"), std::string::npos);
  std::string fine = "{\\rtf1 " + std::string(kMaxRtfDepth - 2, '{') + "x";
  EXPECT_TRUE(ReadRtf(fine, doc, &error));
  EXPECT_EQ(doc.Paragraphs.at(0).Text(), "x");
}

}  // namespace
