// The news list and its window: the dealer's feed fetched and listed, a
// feed of our own with odd dates, the detail window, the refresh rules and
// the grid destroyed while a transfer runs.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "Public/USYSResources.h"
#include "support/TerminalHome.h"
#include "ui/news/UFormNewsDetail.h"
#include "ui/news/UNewsFeedReader.h"
#include "ui/news/UQvRSSNewsGrid.h"

namespace {

// A one-page HTTP server: answers every request with `body`, or never
// answers when `body` is empty. `trickle`: the answer comes one byte every
// 50 ms.
class TFeedServer : public QTcpServer {
 public:
  explicit TFeedServer(QByteArray body, bool trickle = false) : body_(std::move(body)) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this, trickle] {
      while (QTcpSocket* s = nextPendingConnection()) {
        ++requests;
        if (body_.isEmpty()) {  // kept open, silent
          connect(s, &QTcpSocket::disconnected, this, [this] { ++closed; });
          continue;
        }
        connect(s, &QTcpSocket::readyRead, s, [s, this, trickle] {
          if (!s->readAll().contains("\r\n\r\n")) return;
          const QByteArray answer =
              "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
              QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
          if (!trickle) {
            s->write(answer);
            s->disconnectFromHost();
            return;
          }
          auto* drip = new QTimer(s);
          connect(drip, &QTimer::timeout, s, [s, answer, sent = 0]() mutable {
            if (sent < answer.size()) s->write(answer.mid(sent++, 1));
          });
          drip->start(50);
        });
      }
    });
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/EN/news/content/xml/rss.xml").arg(serverPort()); }
  int requests = 0;
  int closed = 0;  // silent connections the client ended

 private:
  QByteArray body_;
};

void DoubleClick(QAbstractItemView& view, const QModelIndex& index) {
  const QPoint at = view.visualRect(index).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

TEST(NewsGrid, ListsTheDealersFeedAndOpensAnItem) {
  TTerminalHome home;
  ASSERT_TRUE(home.Ready());
  TQvRSSNewsGrid grid;
  QAbstractItemModelTester tester(&grid.Model());
  grid.resize(560, 300);
  grid.show();
  EXPECT_EQ(grid.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "时间");
  grid.FeedUrl = NewsFeedUrl(home.Path(), "127.0.0.1", false);
  // The dealer's port, as scripts/run writes it beside the terminal.
  grid.FeedUrl.replace(":4794", QStringLiteral(":%1").arg(home.Dealer().Port("http")));
  grid.SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return grid.DataRowCount() > 0; }));
  EXPECT_TRUE(grid.Active());

  // The dealer's newest item starts with "DJ ": listed from the blank on.
  const QString title = grid.NewsModel().CellText(0, TQvRSSNewsModel::ColTitle);
  EXPECT_TRUE(title.startsWith(' ')) << title.toStdString();
  EXPECT_TRUE(grid.Reader().Items()[0].Title.startsWith("DJ "));
  const QRegularExpression time(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d$)");
  for (int row = 0; row < grid.DataRowCount(); ++row)
    EXPECT_TRUE(time.match(grid.NewsModel().CellText(row, TQvRSSNewsModel::ColTime)).hasMatch());
  EXPECT_FALSE(grid.Model().index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
  EXPECT_FALSE(grid.Model().index(0, 1).data(Qt::DecorationRole).isValid());

  // Any column opens the item; the window shows its description.
  DoubleClick(grid, grid.Model().index(1, 0));
  TFormNewsDetail* detail = grid.Detail();
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->isVisible());
  EXPECT_EQ(detail->windowTitle(), grid.NewsModel().CellText(1, 0) + "  " + grid.NewsModel().CellText(1, 1));
  EXPECT_TRUE(detail->Viewer().toPlainText().contains("day high"));
  EXPECT_EQ(detail->size(), QSize(557, 373));
  // A double-click in the text closes it; the next item reuses the window.
  QTest::mouseDClick(detail->Viewer().viewport(), Qt::LeftButton);
  EXPECT_FALSE(detail->isVisible());
  grid.setCurrentIndex(grid.Model().index(0, 1));
  QTest::keyClick(&grid, Qt::Key_Return);
  EXPECT_EQ(grid.Detail(), detail);
  EXPECT_TRUE(detail->isVisible());
  EXPECT_TRUE(detail->windowTitle().endsWith(title));
  QTest::keyClick(&detail->Viewer(), Qt::Key_Escape);
  EXPECT_FALSE(detail->isVisible());
}

TEST(NewsGrid, DatesOfOtherFormsAreShownAsReceived) {
  TFeedServer server(R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel>
<item><title>xDJ one</title><pubDate>June 10, 2013 16:30:00</pubDate><description>a</description></item>
<item><title>Markets DJ two</title><pubDate>Smarch 3, 2014 09:05:00</pubDate></item>
<item><title>three</title><pubDate>Mon, 10 Jun 2013 16:30:00 GMT</pubDate></item>
</channel></rss>)");
  TQvRSSNewsGrid grid;
  grid.FeedUrl = server.Url();
  grid.SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return grid.DataRowCount() == 3; }));
  auto cell = [&](int r, int c) { return grid.NewsModel().CellText(r, c).toStdString(); };
  EXPECT_EQ(cell(0, 0), "2013.06.10 16:30");
  EXPECT_EQ(cell(0, 1), " one");
  EXPECT_EQ(cell(1, 0), "2014.01.03 09:05");
  EXPECT_EQ(cell(1, 1), "Markets DJ two");
  EXPECT_EQ(cell(2, 0), "Mon, 10 Jun 2013 16:30:00 GMT");

  // A refresh that fails keeps the list.
  server.close();
  grid.Refresh();
  ASSERT_TRUE(WaitUntil([&] { return grid.Reader().Idle(); }));
  EXPECT_EQ(grid.DataRowCount(), 3);
}

TEST(NewsGrid, EmptyFeedUrlFetchesNothing) {
  TQvRSSNewsGrid grid;
  grid.SetActive(true);
  EXPECT_TRUE(grid.Reader().Idle());
  EXPECT_FALSE(WaitUntil([&] { return !grid.Reader().Idle() || grid.DataRowCount() > 0; }, 50));
  EXPECT_EQ(grid.Model().rowCount(), 1);  // the one blank row
}

TEST(NewsGrid, RefreshIsOnTheFirstActivationThenEvery900Seconds) {
  TFeedServer server("<rss><channel></channel></rss>");
  TQvRSSNewsGrid grid;
  grid.FeedUrl = server.Url();
  QSignalSpy refreshed(&grid, &TQvRSSNewsGrid::refreshed);
  grid.SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
  grid.SetActive(false);
  grid.SetActive(true);  // a second activation does not fetch at once
  EXPECT_FALSE(WaitUntil([&] { return server.requests > 1; }, 100));
  EXPECT_EQ(TQvRSSNewsGrid::kRefreshSeconds, 900);
}

// A server that takes the connection and never answers, and one that
// answers a byte at a time: either way the transfer ends at the time-out as
// a failure, and the reader can fetch again. The time-out is shortened here;
// the reader's own is 15 seconds.
TEST(NewsFeedReader, TransferEndsAtTheTimeOut) {
  EXPECT_EQ(TNewsFeedReader().TimeOutMs(), 15000);
  const QByteArray feed = "<rss><channel><item><title>late</title></item></channel></rss>";
  for (bool trickle : {false, true}) {
    SCOPED_TRACE(trickle ? "trickling" : "silent");
    TFeedServer server(trickle ? feed : QByteArray(), trickle);
    TNewsFeedReader reader;
    reader.SetTimeOutMs(400);
    QSignalSpy fetched(&reader, &TNewsFeedReader::fetched);
    QElapsedTimer clock;
    clock.start();
    reader.Fetch(server.Url());
    ASSERT_TRUE(WaitUntil([&] { return fetched.count() == 1; }));
    EXPECT_GE(clock.elapsed(), 370);  // a coarse timer may fire up to 5 % early, in whole ms
    EXPECT_FALSE(fetched[0][0].toBool());
    EXPECT_TRUE(reader.Idle());
    EXPECT_TRUE(reader.Items().isEmpty());
    reader.Fetch(server.Url());
    ASSERT_TRUE(WaitUntil([&] { return server.requests == 2; }));
  }
}

TEST(NewsGrid, DestroyedDuringAFetch) {
  TFeedServer silent{QByteArray()};
  auto* grid = new TQvRSSNewsGrid;
  grid->FeedUrl = silent.Url();
  grid->SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return silent.requests == 1; }));
  EXPECT_FALSE(grid->Reader().Idle());
  delete grid;
  // The transfer ends with the grid; the events it queues find nothing of it.
  EXPECT_TRUE(WaitUntil([&] { return silent.closed == 1; }));
}

TEST(NewsGrid, TitlesFollowTheResourceTable) {
  TSYSResources resources;
  resources.SetText("TQvRSSNewsGrid", "TQvRSSNewsGrid_GridTitle(0)", "Time", true);
  resources.SetText("TQvRSSNewsGrid", "TQvRSSNewsGrid_GridTitle(1)", "Title", true);
  TQvRSSNewsGrid grid;
  grid.Resources = &resources;
  grid.LoadTitles();
  EXPECT_EQ(grid.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Time");
  EXPECT_EQ(grid.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Title");
}

TEST(NewsFeedUrl, DefaultAndConfigured) {
  TempDir dir;
  EXPECT_EQ(NewsFeedUrl(dir.Path(), "10.0.0.5", true).toStdString(),
            "http://10.0.0.5:4794/CHS/news/content/xml/rss.xml");
  EXPECT_EQ(NewsFeedUrl(dir.Path(), "10.0.0.5", false).toStdString(),
            "http://10.0.0.5:4794/EN/news/content/xml/rss.xml");
  EXPECT_TRUE(NewsFeedUrl(dir.Path(), "", false).isEmpty());
  WriteAll(dir.File("CntConfig.ini"), "[News]\nEnglishFeed=http://127.0.0.1:5000/EN/news/content/xml/rss.xml\n");
  EXPECT_EQ(NewsFeedUrl(dir.Path(), "10.0.0.5", false).toStdString(),
            "http://127.0.0.1:5000/EN/news/content/xml/rss.xml");
  EXPECT_EQ(NewsFeedUrl(dir.Path(), "10.0.0.5", true).toStdString(),
            "http://10.0.0.5:4794/CHS/news/content/xml/rss.xml");
}

TEST(NewsDetail, OpensOnlyWebLinksAndLoadsNothing) {
  EXPECT_TRUE(TFormNewsDetail::IsOpenableLink(QUrl("http://example.com/a")));
  EXPECT_TRUE(TFormNewsDetail::IsOpenableLink(QUrl("HTTPS://example.com")));
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x/y", "http://", "mailto:a@b"})
    EXPECT_FALSE(TFormNewsDetail::IsOpenableLink(QUrl(url))) << url;
  TempDir dir;
  WriteAll(dir.File("secret.txt"), "SECRET");
  TFormNewsDetail detail;
  detail.ShowNews("t", "x", QStringLiteral("<p>a<img src=\"file://%1\"></p>").arg(QString::fromStdString(dir.File("secret.txt"))));
  EXPECT_FALSE(detail.Viewer().loadResource(QTextDocument::ImageResource,
                                            QUrl::fromLocalFile(QString::fromStdString(dir.File("secret.txt"))))
                   .isValid());
}

}  // namespace
