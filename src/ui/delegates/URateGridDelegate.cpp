/*
 * Paints the pictures of the quote grid over the default cell painting. The trend column gets a
 * triangle in the look's rising or falling colour, chosen by the row's RisingRole value. The chart
 * column gets the chart image, which is loaded once in the constructor, but only where ChartRole
 * is true.
 */
#include "ui/delegates/URateGridDelegate.h"

#include <QPainter>

#include "ui/models/URateGridModel.h"
#include "ui/paint/UGridPictures.h"

TRateGridDelegate::TRateGridDelegate(QObject* parent)
    : QStyledItemDelegate(parent), chart_(GridPicture("chart")) {}

void TRateGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // The default painting comes first, so the picture is drawn on top of the cell's background,
  // selection and text.
  QStyledItemDelegate::paint(painter, option, index);
  const auto* model = qobject_cast<const TRateGridModel*>(index.model());
  // The blank row that an empty model shows (rowCount is never below one) gets no picture.
  if (!model || index.row() >= model->DataRowCount()) return;
  if (index.column() == TRateGridModel::colTrend) {
    const TGridLook& look = model->Look();
    PaintTrendTriangle(*painter, option.rect, index.data(TRateGridModel::RisingRole).toBool(),
                       {look.Up, look.Down, {}, {}});
  } else if (index.column() == TRateGridModel::colChart &&
             index.data(TRateGridModel::ChartRole).toBool()) {
    // The image keeps its own size and is centred on the cell rather than stretched to it.
    QRect place(QPoint(), chart_.size());
    place.moveCenter(option.rect.center());
    painter->drawImage(place, chart_);
  }
}
