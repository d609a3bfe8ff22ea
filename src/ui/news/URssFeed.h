#pragma once
// An RSS 2.0 feed read with QXmlStreamReader, the reading of its
// publication dates and the titles as the news list shows them.
#include <QByteArray>
#include <QString>
#include <QVector>

#include "Public/UDateTime.h"

struct TRssItem {
  QString Title;
  QString Description;  // HTML
  QString Link;
  QString PubDate;      // as received
};

constexpr qsizetype kMaxFeedBytes = 4 << 20;  // a larger answer is refused
constexpr int kMaxFeedItems = 1000;           // items past this are dropped

// The items in feed order. False, with `error` set, on malformed XML or an
// oversized feed; `items` is then left empty.
bool ParseRssFeed(const QByteArray& xml, QVector<TRssItem>& items, QString* error = nullptr);

// "June 10, 2013 16:30:00": an English month name (an unknown name reads as
// January), the day (1 when not a number), the year (2011 when not a number)
// and a time of day "h:nn[:ss][ am|pm]". False when the time or the calendar
// date is not valid.
bool ReadFeedDate(const QString& text, TDateTime& dateTime);

// "yyyy.mm.dd hh:nn" of a publication date, or the text as received when it
// cannot be read.
QString FeedTimeText(const QString& pubDate);

// A title with "DJ" within its first four characters loses everything up to
// and including that "DJ".
QString NewsTitle(const QString& title);

constexpr int kDealerHttpPort = 4794;
extern const char* const kChineseFeedPath;  // "/CHS/news/content/xml/rss.xml"
extern const char* const kEnglishFeedPath;  // "/EN/news/content/xml/rss.xml"

// The news feed's address for a language: key ChineseFeed or EnglishFeed of
// section [News] of "CntConfig.ini" in the application folder when set,
// else the trading host of the log-in on the dealer's HTTP port with the
// language's path.
QString NewsFeedUrl(const std::string& appPath, const std::string& tradeHost, bool chinese);
