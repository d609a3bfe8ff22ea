/*
 * Paints one page of a shared TReportPages at the current zoom inside a scroll area. The view
 * holds the pages, the page index and the zoom, and its inner page widget reads them back on every
 * paint. SetPages and ShowPage keep the index within the page count. SetZoom resizes the widget so
 * the scroll range follows the zoom. Each change repaints the widget.
 */
#include "ui/reports/UReportPageView.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "report/UReportEngine.h"

class TReportPageView::TPageWidget : public QWidget {
 public:
  explicit TPageWidget(TReportPageView& view) : QWidget(&view), view_(view) {
    setObjectName("pageWidget");
    // The paint event fills the whole rect itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const TReportPages* pages = view_.Pages();
    // With no pages, or an index past the last page, the widget stays plain white.
    if (!pages || view_.PageIndex() >= pages->PageCount()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pages paint in page units, so scaling here makes a zoom of 2 draw the page twice as large.
    painter.scale(view_.Zoom(), view_.Zoom());
    pages->Paint(painter, view_.PageIndex());
  }

 private:
  TReportPageView& view_;
};

TReportPageView::TReportPageView(QWidget* parent) : QScrollArea(parent) {
  setObjectName("pageView");
  setBackgroundRole(QPalette::Dark);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  widget_ = new TPageWidget(*this);
  setWidget(widget_);
  UpdateSize();
}

TReportPageView::~TReportPageView() = default;

void TReportPageView::SetPages(std::shared_ptr<const TReportPages> pages) {
  pages_ = std::move(pages);
  // Keeps the current index if the new pages still have it. For example, index 5 with 3 new pages
  // shows index 2, and 0 pages shows index 0.
  ShowPage(std::min(page_, std::max(PageCount() - 1, 0)));
}

int TReportPageView::PageCount() const { return pages_ ? pages_->PageCount() : 0; }

void TReportPageView::ShowPage(int index) {
  // Clamps to 0..count-1. With no pages the range is 0..0, so the index becomes 0 and the signal
  // reports a count of 0.
  page_ = std::clamp(index, 0, std::max(PageCount() - 1, 0));
  verticalScrollBar()->setValue(0);
  widget_->update();
  emit pageChanged(page_, PageCount());
}

void TReportPageView::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  UpdateSize();
}

double TReportPageView::FitWidthZoom() const {
  const int width = viewport()->width() - 8;
  // Takes 8 pixels off the viewport width; a viewport narrower than that falls back to zoom 1.
  return width > 0 ? width / TReportPages::PageWidth() : 1;
}

void TReportPageView::UpdateSize() {
  // Rounds to the nearest pixel; the scroll area sizes its scrollbars from this fixed size.
  widget_->setFixedSize(static_cast<int>(TReportPages::PageWidth() * zoom_ + 0.5),
                        static_cast<int>(TReportPages::PageHeight() * zoom_ + 0.5));
  widget_->update();
}
