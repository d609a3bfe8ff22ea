// The account area's readers: the agreement's rich text and the news feed.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <string>

#include "Public/URtfReader.h"
#include "ui/news/URssFeed.h"

namespace {

// A long agreement: paragraphs of GBK escapes with formatting changes.
std::string Agreement(int paragraphs) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce;}}"
                    "{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs21 ";
  for (int i = 0; i < paragraphs; ++i) {
    rtf += "{\\b\\cf1 \\'c8\\'eb\\'ca\\'d0\\'d0\\'ad\\'d2\\'e9}";
    for (int j = 0; j < 20; ++j) rtf += "\\'d7\\'f0\\'be\\'b4 text \\u8364? ";
    rtf += "\\par\n";
  }
  return rtf + "}";
}

void BM_ReadRtf(benchmark::State& state) {
  // The text is built before the loop, so only reading and conversion to HTML are timed.
  const std::string rtf = Agreement(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TRtfDocument doc;
    ReadRtf(rtf, doc);
    // Converting to HTML is part of each iteration, and DoNotOptimize keeps its result from being
    // dropped.
    benchmark::DoNotOptimize(RtfDocumentToHtml(doc));
  }
  // Bytes per second come from the input's length times the iteration count; for example, 2,000
  // paragraphs give one fixed length per run.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf)->Arg(100)->Arg(2000);

void BM_ParseFeed(benchmark::State& state) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>";
  // Every item is the same, so only the item count changes between the two arguments.
  for (int i = 0; i < state.range(0); ++i)
    xml += "<item><title>DJ 伦敦金 报 2035.24，较基准 -0.01%</title><description>&lt;p&gt;伦敦金"
           "（XAUUSD）最新报价 2035.24。&lt;/p&gt;</description><pubDate>June 10, 2013 16:30:00"
           "</pubDate><link>http://127.0.0.1/news/XAUUSD</link></item>";
  xml += "</channel></rss>";
  for (auto _ : state) {
    QVector<TRssItem> items;
    ParseRssFeed(xml, items);
    for (const TRssItem& item : items) {
      benchmark::DoNotOptimize(FeedTimeText(item.PubDate));
      benchmark::DoNotOptimize(NewsTitle(item.Title));
    }
  }
  // Items per second counts feed items, range(0) of them per iteration, not whole feeds.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseFeed)->Arg(20)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
