/*
 * Widens a grid's columns to fit their texts as the model changes. FitColumnsToTexts connects the
 * model's reset, header-change and data-change signals to FitRows. FitRows measures the titles and
 * a range of rows with TextWidth and widens any column that is not fixed and is too narrow;
 * columns never shrink.
 */
#include "ui/UColumnFit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>

#include "ui/UQvColGrid.h"

namespace {

// Room the item delegate keeps around a text (margins, focus frame, grid line), with a
// little to spare for glyphs drawn from a fallback font.
constexpr int kCellPadding = 16;

int TextWidth(const QAbstractItemModel& model, const QModelIndex& index, const QFont& viewFont) {
  const QString text = index.data(Qt::DisplayRole).toString();
  const QVariant decoration = index.data(Qt::DecorationRole);
  // A decoration image adds its own width plus a gap of 4 pixels.
  int width = decoration.canConvert<QImage>() ? decoration.value<QImage>().width() + 4 : 0;
  // An empty cell with an image still needs the padding; with neither text nor image it needs
  // nothing.
  if (text.isEmpty()) return width ? width + kCellPadding : 0;
  const QVariant font = model.data(index, Qt::FontRole);
  const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : viewFont);
  return width + metrics.horizontalAdvance(text) + kCellPadding;
}

void FitRows(TQvColGrid& grid, int first, int last, bool withTitles) {
  const QAbstractItemModel& model = grid.Model();
  QHeaderView& header = *grid.horizontalHeader();
  // Clamps `last` to the final data row, so a range past the end, or the -1 of an empty grid,
  // measures no cells.
  const int rows = std::min(last, grid.DataRowCount() - 1);
  for (int column = 0; column < grid.DataColCount(); ++column) {
    if (header.sectionResizeMode(column) == QHeaderView::Fixed) continue;
    int needed = 0;
    if (withTitles) {
      const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
      needed = QFontMetrics(header.font()).horizontalAdvance(title) + kCellPadding;
    }
    // With first 0 and last -1, as a header change passes, no cells are measured and only the
    // titles count.
    for (int row = first; row <= rows; ++row)
      needed = std::max(needed, TextWidth(model, model.index(row, column), grid.font()));
    if (needed > grid.columnWidth(column)) grid.setColumnWidth(column, needed);
  }
}

}  // namespace

void FitColumnsToTexts(TQvColGrid& grid) {
  QAbstractItemModel* model = &grid.Model();
  // The grid is the context object, so these connections end when the grid is destroyed; each call
  // adds another set of connections.
  QObject::connect(model, &QAbstractItemModel::modelReset, &grid,
                   [&grid] { FitRows(grid, 0, grid.DataRowCount() - 1, true); });
  QObject::connect(model, &QAbstractItemModel::headerDataChanged, &grid,
                   [&grid] { FitRows(grid, 0, -1, true); });
  QObject::connect(model, &QAbstractItemModel::dataChanged, &grid,
                   [&grid](const QModelIndex& first, const QModelIndex& last) {
                     // Only the changed rows are measured, and the titles are not.
                     FitRows(grid, first.row(), last.row(), false);
                   });
}
