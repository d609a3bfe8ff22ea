/*
 * Turns a feed's bytes into TRssItem values, and the items' fields into what the news list shows.
 * ParseRssFeed streams the XML once and collects the title, description, link and pubDate of each
 * item. ReadFeedDate splits a date text with CutAt into month, day, year and time, checks it with
 * ReadTimeOfDay and IsValidDate, and FeedTimeText reformats the result. NewsFeedUrl takes the
 * configured address or builds one from the trading host.
 */
#include "ui/news/URssFeed.h"

#include <QStringList>
#include <QXmlStreamReader>

#include "Public/UFiles.h"
#include "Public/UIniFile.h"
#include "Public/UStrings.h"

const char* const kChineseFeedPath = "/CHS/news/content/xml/rss.xml";
const char* const kEnglishFeedPath = "/EN/news/content/xml/rss.xml";

namespace {

// Cuts `text` at the first `mark`: the trimmed head is returned and the
// trimmed rest stays; without the mark the head is empty.
QString CutAt(QString& text, const QString& mark) {
  // With text "10, 2013 16:30" and mark "," the head is "10" and text becomes "2013 16:30".
  // Without the mark, text is left as it was.
  qsizetype at = text.indexOf(mark);
  if (at < 0) return QString();
  QString head = text.left(at).trimmed();
  text = text.mid(at + mark.size()).trimmed();
  return head;
}

// Any text that toInt rejects, the empty text included, gives defaultValue.
int IntOr(const QString& text, int defaultValue) {
  bool ok = false;
  int v = text.toInt(&ok);
  return ok ? v : defaultValue;
}

// "h:nn", "h:nn:ss", optionally followed by "am" or "pm".
bool ReadTimeOfDay(QString text, int& hour, int& minute, int& second) {
  // "4:05 pm" gives 16:05:00, "12:00 am" gives 0:00:00 and "12:30 pm" gives 12:30:00. A 12-hour
  // time must have an hour from 1 to 12. Signs are refused even where toInt would accept them, and
  // a missing seconds part stays 0.
  text = text.trimmed();
  int shift = -1;  // -1: 24-hour clock
  if (text.endsWith(QLatin1String("am"), Qt::CaseInsensitive)) shift = 0;
  if (text.endsWith(QLatin1String("pm"), Qt::CaseInsensitive)) shift = 12;
  if (shift >= 0) text = text.left(text.size() - 2).trimmed();
  const QStringList parts = text.split(':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int values[3] = {0, 0, 0};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || parts[i].trimmed().startsWith('-') || parts[i].trimmed().startsWith('+'))
      return false;
  }
  hour = values[0];
  minute = values[1];
  second = values[2];
  if (shift >= 0) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + shift;
  }
  return hour < 24 && minute < 60 && second < 60;
}

// kDays holds a common year; February gains a day in leap years, so 29 February 2000 passes and 29
// February 1900 does not.
bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

// items is cleared first, so every failure leaves it empty. An item start tag opens a fresh item,
// and a known child inside it takes its whole text, nested markup included; the end tag stores the
// item. Elements outside items are ignored. Items past kMaxFeedItems are skipped, but the rest of
// the document is still read, so a later XML error still fails the whole parse.
bool ParseRssFeed(const QByteArray& xml, QVector<TRssItem>& items, QString* error) {
  items.clear();
  if (xml.size() > kMaxFeedBytes) {
    if (error) *error = QStringLiteral("The feed is larger than %1 bytes").arg(kMaxFeedBytes);
    return false;
  }
  QXmlStreamReader reader(xml);
  QVector<TRssItem> read;
  TRssItem item;
  bool inItem = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      const auto name = reader.name();
      if (name == QLatin1String("item")) {
        inItem = true;
        item = {};
      } else if (inItem) {
        QString* field = name == QLatin1String("title")         ? &item.Title
                         : name == QLatin1String("description") ? &item.Description
                         : name == QLatin1String("link")        ? &item.Link
                         : name == QLatin1String("pubDate")     ? &item.PubDate
                                                                : nullptr;
        if (field) *field = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
      }
    } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && inItem) {
      inItem = false;
      if (read.size() < kMaxFeedItems) read.push_back(item);
    }
  }
  // Items are handed over only after the whole document has been read without error.
  if (reader.hasError()) {
    if (error) *error = reader.errorString();
    return false;
  }
  items = std::move(read);
  return true;
}

// For "June 10, 2013 16:30:00" the cuts give "June", "10" and "2013", leaving "16:30:00" for the
// time. A date with no time fails: the last cut finds no space, the year becomes 2011, and the
// time text is the year itself, which ReadTimeOfDay refuses.
bool ReadFeedDate(const QString& text, TDateTime& dateTime) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
  QString rest = text.trimmed();
  const QString monthName = CutAt(rest, QStringLiteral(" "));
  int month = 1;
  for (int i = 0; i < 12; ++i)
    if (monthName.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0) {
      month = i + 1;
      break;
    }
  const int day = IntOr(CutAt(rest, QStringLiteral(",")), 1);
  const int year = IntOr(CutAt(rest, QStringLiteral(" ")), 2011);
  int hour = 0, minute = 0, second = 0;
  if (!ReadTimeOfDay(rest, hour, minute, second) || !IsValidDate(year, month, day)) return false;
  dateTime = EncodeDateTime(year, month, day, hour, minute, second);
  return true;
}

// A date that ReadFeedDate refuses is shown exactly as received.
QString FeedTimeText(const QString& pubDate) {
  TDateTime dt = 0;
  if (!ReadFeedDate(pubDate, dt)) return pubDate;
  return QString::fromStdString(UnixTimeToText(DateTimeToUnix(dt), "yyyy.mm.dd hh:nn", '.'));
}

// "DJ Oil" becomes " Oil", leading space kept; a "DJ" at index 4 or later leaves the title
// unchanged.
QString NewsTitle(const QString& title) {
  qsizetype at = title.indexOf(QLatin1String("DJ"));
  if (at >= 0 && at < 4) return title.mid(at + 2);
  return title;
}

// A non-empty trimmed ini value wins. Otherwise an empty host gives an empty address, which the
// reader does not fetch. Any other host gives http on kDealerHttpPort with the language's path.
QString NewsFeedUrl(const std::string& appPath, const std::string& tradeHost, bool chinese) {
  TIniFile ini(JoinPath({appPath, "CntConfig.ini"}));
  const std::string configured = Trim(ini.ReadString("News", chinese ? "ChineseFeed" : "EnglishFeed", ""));
  if (!configured.empty()) return QString::fromStdString(configured);
  if (tradeHost.empty()) return {};
  return QStringLiteral("http://%1:%2%3")
      .arg(QString::fromStdString(tradeHost))
      .arg(kDealerHttpPort)
      .arg(QLatin1String(chinese ? kChineseFeedPath : kEnglishFeedPath));
}
