/*
 * Runs one RSS download at a time on the event loop. Fetch starts a GET together with a
 * single-shot deadline, and the reply's finished signal leads to Finished, which clears reply_,
 * parses the body with ParseRssFeed and emits fetched. Interrupt and the destructor drop a running
 * reply without emitting anything. reply_ is the shared state: it is non-null while a transfer
 * runs, and Idle reports that.
 */
#include "ui/news/UNewsFeedReader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

TNewsFeedReader::TNewsFeedReader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {
  deadline_.setSingleShot(true);
  deadline_.setInterval(kTimeOutMs);
  // Aborting finishes the reply as a failure.
  connect(&deadline_, &QTimer::timeout, this, [this] {
    if (reply_) reply_->abort();
  });
}

TNewsFeedReader::~TNewsFeedReader() { Interrupt(); }

void TNewsFeedReader::Fetch(const QString& url) {
  // A second Fetch while a reply is still running is ignored rather than queued.
  if (url.isEmpty() || !Idle()) return;
  QNetworkRequest request{QUrl(url)};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(3);
  reply_ = network_->get(request);
  QNetworkReply* reply = reply_;
  // The lambda holds the reply itself, so it aborts this transfer even after reply_ has been
  // cleared; the abort then reaches Finished as a failure.
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received > kMaxFeedBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, &TNewsFeedReader::Finished);
  deadline_.start();
}

void TNewsFeedReader::Interrupt() {
  deadline_.stop();
  if (QNetworkReply* reply = reply_) {
    reply_ = nullptr;
    // Disconnecting before the abort keeps Finished from running, so an interrupted transfer emits
    // no fetched signal.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

void TNewsFeedReader::Finished() {
  QNetworkReply* reply = reply_;
  if (!reply) return;
  deadline_.stop();
  reply_ = nullptr;
  reply->deleteLater();
  QVector<TRssItem> items;
  bool ok = false;
  // The checks run in order: a transport error, then the size, then the parse. On failure items_
  // stays as it was and lastError_ holds the reason.
  if (reply->error() != QNetworkReply::NoError) {
    lastError_ = reply->errorString();
  } else if (reply->bytesAvailable() > kMaxFeedBytes) {
    lastError_ = QStringLiteral("The feed is larger than %1 bytes").arg(kMaxFeedBytes);
  } else {
    ok = ParseRssFeed(reply->readAll(), items, &lastError_);
  }
  if (ok) {
    items_ = std::move(items);
    lastError_.clear();
  }
  emit fetched(ok);
}
