#pragma once
// Fetches an RSS feed with Qt's network classes on the main thread's event
// loop: nothing blocks, a transfer ends 15 seconds after it started at the
// latest (a server that trickles its answer included), an answer larger
// than kMaxFeedBytes is cut off and refused. The items are
// replaced in one step when a fetch succeeds, so a reader of Items() never
// sees a half-filled list.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include "ui/news/URssFeed.h"

class QNetworkAccessManager;
class QNetworkReply;

class TNewsFeedReader : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeOutMs = 15000;

  explicit TNewsFeedReader(QObject* parent = nullptr);
  ~TNewsFeedReader() override;  // interrupts a transfer

  // Every transfer from the next Fetch on ends after `ms`.
  void SetTimeOutMs(int ms) { deadline_.setInterval(ms); }
  int TimeOutMs() const { return deadline_.interval(); }

  // Starts fetching unless a transfer is running; an empty address fetches nothing.
  void Fetch(const QString& url);
  bool Idle() const { return reply_.isNull(); }
  void Interrupt();
  const QVector<TRssItem>& Items() const { return items_; }
  const QString& LastError() const { return lastError_; }

 signals:
  // After every transfer; `ok` when the items were replaced.
  void fetched(bool ok);

 private:
  void Finished();

  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  QTimer deadline_;
  QVector<TRssItem> items_;
  QString lastError_;
};
