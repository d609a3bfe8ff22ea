/*
 * Shows the feed's items in a two-column grid and opens one of them in a news window that is
 * reused. TQvRSSNewsModel holds the rows as display text and draws the NEWS picture in the time
 * column. The grid owns a TNewsFeedReader, which SetActive and a repeating timer start, and it
 * rebuilds the rows from the reader's items only when a fetch succeeds. Rows and reader items keep
 * the same order, so one row number indexes both.
 */
#include "ui/news/UQvRSSNewsGrid.h"

#include <QKeyEvent>
#include <QPixmap>

#include "ui/UColumnFit.h"
#include "ui/news/UFormNewsDetail.h"
#include "ui/news/UNewsFeedReader.h"
#include "ui/news/URssFeed.h"

// The pictures live in a static library: registered before first use.
static void RegisterNewsPictures() { Q_INIT_RESOURCE(news); }

// The resources are registered on every call, before the picture is loaded from them.
static QPixmap NewsPicture() {
  RegisterNewsPictures();
  return QPixmap(QStringLiteral(":/news/NEWS.png"));
}

TQvRSSNewsModel::TQvRSSNewsModel()
    : TQvGridModel({{"时间", 100, Qt::AlignLeft, false, Qt::AlignCenter},
                    {"标题", 400, Qt::AlignLeft, false, Qt::AlignCenter}}),
      news_(NewsPicture()) {}

// A row or column out of range gives an empty text.
QString TQvRSSNewsModel::CellText(int row, int column) const {
  if (row < 0 || row >= DataRowCount()) return {};
  return column == ColTime ? rows_[row].Time : column == ColTitle ? rows_[row].Title : QString();
}

void TQvRSSNewsModel::ClearData() { SetRows({}); }

// The picture is added only in the time column of data rows; every other role and cell comes from
// the base model.
QVariant TQvRSSNewsModel::data(const QModelIndex& index, int role) const {
  if (role == Qt::DecorationRole && index.column() == ColTime && index.row() < DataRowCount())
    return news_;
  return TQvGridModel::data(index, role);
}

// The rows are replaced inside one model reset, so a view never sees a partly filled list.
void TQvRSSNewsModel::SetRows(std::vector<TRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

TQvRSSNewsGrid::TQvRSSNewsGrid(QWidget* parent)
    : TQvColGrid(new TQvRSSNewsModel, "TQvRSSNewsGrid", parent),
      reader_(new TNewsFeedReader(this)) {
  FitColumnsToTexts(*this);
  // The timer repeats: 900 seconds times 1000 gives a 900000 ms interval.
  timer_.setInterval(kRefreshSeconds * 1000);
  connect(&timer_, &QTimer::timeout, this, &TQvRSSNewsGrid::Refresh);
  connect(reader_, &TNewsFeedReader::fetched, this, [this](bool ok) {
    // A feed that cannot be fetched leaves the list as it is.
    if (ok) FillFromReader();
  });
  // Column 0 takes the double-click too.
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double-click counts only on the time column of a data row.
    if (index.isValid() && index.column() == TQvRSSNewsModel::ColTime &&
        index.row() < DataRowCount())
      ShowDetail(index.row());
  });
}

TQvRSSNewsGrid::~TQvRSSNewsGrid() {
  // The reader is a child and goes with the grid; its transfer ends first.
  reader_->Interrupt();
  delete detail_;
}

// Deactivating stops the timer and drops a running transfer, which emits no fetched signal.
// Activating while already active does nothing. The immediate fetch happens only on the first
// activation; after that, a new activation waits one full interval before it fetches.
void TQvRSSNewsGrid::SetActive(bool active) {
  if (!active) {
    timer_.stop();
    if (!reader_->Idle()) reader_->Interrupt();
    return;
  }
  if (timer_.isActive()) return;
  timer_.start();
  if (firstRun_) {
    firstRun_ = false;
    Refresh();
  }
}

// Fetch ignores an empty FeedUrl and any call made while a transfer runs.
void TQvRSSNewsGrid::Refresh() { reader_->Fetch(FeedUrl); }

// Each row gets the formatted time and the shortened title, in the reader's item order.
void TQvRSSNewsGrid::FillFromReader() {
  std::vector<TQvRSSNewsModel::TRow> rows;
  rows.reserve(reader_->Items().size());
  for (const TRssItem& item : reader_->Items())
    rows.push_back({FeedTimeText(item.PubDate), NewsTitle(item.Title)});
  NewsModel().SetRows(std::move(rows));
  emit refreshed();
}

// The row must exist both in the model and in the reader's items. The window is created on first
// use with the top-level window, then reused. Its caption texts come from the row and its HTML
// from the item.
void TQvRSSNewsGrid::ShowDetail(int row) {
  const auto& items = reader_->Items();
  if (row < 0 || row >= DataRowCount() || row >= items.size()) return;
  if (!detail_) detail_ = new TFormNewsDetail(window());
  detail_->ShowNews(NewsModel().CellText(row, TQvRSSNewsModel::ColTime),
                    NewsModel().CellText(row, TQvRSSNewsModel::ColTitle), items[row].Description);
}

void TQvRSSNewsGrid::DataCellDblClick(int row, int) { ShowDetail(row); }

// Enter on a cell of the time column opens that row; other keys and columns go to the base grid.
void TQvRSSNewsGrid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid() &&
      current.column() == TQvRSSNewsModel::ColTime) {
    ShowDetail(current.row());
    return;
  }
  TQvColGrid::keyPressEvent(event);
}
