#pragma once
// The news list: the items of the dealer's RSS feed (time and title, the
// "NEWS" picture before the time), fetched at the first activation and
// every 900 seconds after; a double-click or Enter opens the item.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "ui/UQvColGrid.h"

#include "ui/news/UFormNewsDetail.h"
class TNewsFeedReader;

class TQvRSSNewsModel : public TQvGridModel {
 public:
  enum Column { ColTime, ColTitle, ColCount };
  TQvRSSNewsModel();

  int DataRowCount() const override { return static_cast<int>(rows_.size()); }
  QString CellText(int row, int column) const override;
  void ClearData() override;
  QVariant data(const QModelIndex& index, int role) const override;

  struct TRow {
    QString Time, Title;
  };
  void SetRows(std::vector<TRow> rows);

 private:
  std::vector<TRow> rows_;
  QPixmap news_;
};

class TQvRSSNewsGrid : public TQvColGrid {
  Q_OBJECT
 public:
  static constexpr int kRefreshSeconds = 900;

  explicit TQvRSSNewsGrid(QWidget* parent = nullptr);
  ~TQvRSSNewsGrid() override;

  // Set by the main window; empty fetches nothing.
  QString FeedUrl;

  // True: fetch now on the first activation, then every 900 seconds.
  // False: stop refreshing and interrupt a running transfer.
  void SetActive(bool active);
  bool Active() const { return timer_.isActive(); }
  // Opens the news window on the item of a data row.
  void ShowDetail(int row);
  // Fetches now (what the timer does).
  void Refresh();

  TNewsFeedReader& Reader() const { return *reader_; }
  TFormNewsDetail* Detail() const { return detail_; }
  TQvRSSNewsModel& NewsModel() const { return static_cast<TQvRSSNewsModel&>(Model()); }

 signals:
  void refreshed();  // after the list was filled from a fetch

 protected:
  void DataCellDblClick(int row, int column) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillFromReader();

  TNewsFeedReader* reader_;
  QPointer<TFormNewsDetail> detail_;
  QTimer timer_;
  bool firstRun_ = true;
};
