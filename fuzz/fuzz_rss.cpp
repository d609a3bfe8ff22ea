// Feeds arbitrary bytes to the news feed reader and every item's date and
// title to the rules that list them.
#include <cstdint>

#include "ui/news/URssFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QVector<TRssItem> items;
  QString error;
  const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  ParseRssFeed(xml, items, &error);
  if (items.size() > kMaxFeedItems) __builtin_trap();
  for (const TRssItem& item : items) {
    FeedTimeText(item.PubDate);
    NewsTitle(item.Title);
  }
  // The date reader also on the raw text.
  FeedTimeText(QString::fromUtf8(xml.left(200)));
  return 0;
}
