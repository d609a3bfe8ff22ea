#pragma once
// Draws what the quote grid shows as pictures: the trend triangle of column
// 0 and the chart picture of the chart column.
#include <QImage>
#include <QStyledItemDelegate>

class TRateGridDelegate : public QStyledItemDelegate {
 public:
  explicit TRateGridDelegate(QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  QImage chart_;
};
