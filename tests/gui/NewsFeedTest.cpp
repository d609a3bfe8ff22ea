// The news feed without a window: RSS items, publication dates and titles.
#include <gtest/gtest.h>

#include "ui/news/URssFeed.h"

namespace {

// Each case pairs a raw pubDate with the text the list shows. A date shaped "Month D, YYYY
// HH:MM[:SS] [pm]" becomes year.month.day hour:minute with the seconds dropped. A trailing pm adds
// twelve hours, so 11:59:59 pm becomes 23:59. Any other shape comes back unchanged, and so does an
// impossible day or hour.
TEST(NewsFeed, DatesAsTheListShowsThem) {
  struct Case {
    const char *In, *Out;
  } cases[] = {
      {"June 10, 2013 16:30:00", "2013.06.10 16:30"},
      {"  june 10, 2013 16:30  ", "2013.06.10 16:30"},
      {"Smarch 10, 2013 16:30:00", "2013.01.10 16:30"},  // unknown month: January
      {"December 31, 1999 11:59:59 pm", "1999.12.31 23:59"},
      {"March x, y 08:05:00", "2011.03.01 08:05"},  // day and year fall back
      {"February 29, 2012 00:00:00", "2012.02.29 00:00"},
      // Another form is shown as received.
      {"Mon, 10 Jun 2013 16:30:00 GMT", "Mon, 10 Jun 2013 16:30:00 GMT"},
      {"June 10, 2013", "June 10, 2013"},
      {"February 30, 2013 10:00:00", "February 30, 2013 10:00:00"},
      {"June 10, 2013 25:00:00", "June 10, 2013 25:00:00"},
      {"", ""},
  };
  // The raw input is streamed after the check, so a failing case names itself in the report.
  for (const auto& c : cases) EXPECT_EQ(FeedTimeText(QString::fromUtf8(c.In)).toStdString(), c.Out) << c.In;
}

// An uppercase "DJ" near the start drops everything up to and including it and keeps the blank
// that follows. Starting positions 1, 3 and 4 are cut here; starting at the 8th or 9th character,
// or in lower case, the title stays as it is.
TEST(NewsFeed, DjRule) {
  EXPECT_EQ(NewsTitle("DJ Gold rises").toStdString(), " Gold rises");
  EXPECT_EQ(NewsTitle("xxxDJ y").toStdString(), " y");
  EXPECT_EQ(NewsTitle("Markets DJ quiet").toStdString(), "Markets DJ quiet");  // DJ at the 9th
  EXPECT_EQ(NewsTitle("1234567DJ x").toStdString(), "1234567DJ x");          // at the 8th
  // Each CJK character counts as one position, so "DJ" here starts at the third character and is
  // cut.
  EXPECT_EQ(NewsTitle("黄金DJ 上涨").toStdString(), " 上涨");
  EXPECT_EQ(NewsTitle("dj lower case").toStdString(), "dj lower case");
}

// The parser keeps the title raw, with its leading "DJ ", since the DJ rule applies only when the
// title is shown. An entity-escaped description and a CDATA description both arrive as the same
// decoded markup text.
TEST(NewsFeed, ItemsInFeedOrder) {
  QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>t</title>
<item><title>DJ 黄金 报 1,234</title><description>&lt;p&gt;text&lt;/p&gt;</description>
<pubDate>June 10, 2013 16:30:00</pubDate><link>http://x/1</link></item>
<item><title>second</title><description><![CDATA[<b>b</b>]]></description></item>
</channel></rss>)";
  QVector<TRssItem> items;
  QString error;
  // The error text is filled only on failure; it is streamed so that a failure shows why.
  ASSERT_TRUE(ParseRssFeed(xml, items, &error)) << error.toStdString();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].Title.toStdString(), "DJ 黄金 报 1,234");
  EXPECT_EQ(items[0].Description.toStdString(), "<p>text</p>");
  EXPECT_EQ(items[0].PubDate.toStdString(), "June 10, 2013 16:30:00");
  EXPECT_EQ(items[0].Link.toStdString(), "http://x/1");
  EXPECT_EQ(items[1].Description.toStdString(), "<b>b</b>");
  // A missing pubDate leaves the field empty, which FeedTimeText passes through as empty text.
  EXPECT_TRUE(items[1].PubDate.isEmpty());
}

// An unclosed item makes the parse fail, leaves the list empty and sets an error. A feed one byte
// over kMaxFeedBytes fails whatever it holds. A feed with too many items is still accepted, cut to
// the first kMaxFeedItems; that call also shows the error pointer can be left out.
TEST(NewsFeed, BadFeedsAreRefused) {
  QVector<TRssItem> items;
  QString error;
  EXPECT_FALSE(ParseRssFeed("<rss><channel><item><title>x</title></channel>", items, &error));
  EXPECT_TRUE(items.isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(ParseRssFeed(QByteArray(kMaxFeedBytes + 1, ' '), items, &error));
  QByteArray many = "<rss><channel>";
  for (int i = 0; i < kMaxFeedItems + 5; ++i) many += "<item><title>t</title></item>";
  many += "</channel></rss>";
  ASSERT_TRUE(ParseRssFeed(many, items));
  EXPECT_EQ(items.size(), kMaxFeedItems);
}

}  // namespace
