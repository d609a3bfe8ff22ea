#pragma once
// One page of a laid-out report at a zoom, in a scroll area.
#include <QScrollArea>
#include <memory>

class TReportPages;

class TReportPageView : public QScrollArea {
  Q_OBJECT
 public:
  explicit TReportPageView(QWidget* parent = nullptr);
  ~TReportPageView() override;

  // Shows these pages from now on; the page index is kept when it still exists.
  void SetPages(std::shared_ptr<const TReportPages> pages);
  const TReportPages* Pages() const { return pages_.get(); }
  int PageCount() const;
  int PageIndex() const { return page_; }
  void ShowPage(int index);
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);  // 1 = 96 dots per inch; kept within 0.25 to 4
  // The zoom at which a page fills the view's width.
  double FitWidthZoom() const;

 signals:
  void pageChanged(int index, int count);

 private:
  class TPageWidget;
  void UpdateSize();

  std::shared_ptr<const TReportPages> pages_;
  TPageWidget* widget_;
  int page_ = 0;
  double zoom_ = 1;
};
