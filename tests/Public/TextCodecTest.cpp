#include <gtest/gtest.h>

#include "Public/UTextCodec.h"

namespace {

TEST(TextCodec, RoundTripsAndReplacesWhatItCannotCarry) {
  struct Case {
    std::string utf8, gbk;
  } cases[] = {
      {"XAUUSD", "XAUUSD"},
      {"黄金", "\xBB\xC6\xBD\xF0"},
      {"信息", "\xD0\xC5\xCF\xA2"},
      {"€", "\x80"},  // CP936 carries the euro sign
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");            // not in GBK
  EXPECT_EQ(Utf8ToGbk("a\xFF" "b"), "a?b");       // not UTF-8
  EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");  // not GBK
  EXPECT_EQ(GbkToUtf8("ab\xBB"), "ab\xEF\xBF\xBD");  // cut in the middle of a character
  EXPECT_EQ(Utf8ToUtf16Le("A黄"), std::string("A\0\xC4\x9E", 4));
  EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\xC4\x9E", 4)), "A黄");
  EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\x00\xD8", 4)), "A\xEF\xBF\xBD");  // lone surrogate
}

}  // namespace

namespace {

TEST(TextCodec, TellsTextGbkCanHold) {
  EXPECT_TRUE(IsGbkText("Gold 黄金 黃金 €"));
  EXPECT_TRUE(IsGbkText(""));
  EXPECT_FALSE(IsGbkText("emoji \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsGbkText("broken \xE4\xB8"));
}

}  // namespace
