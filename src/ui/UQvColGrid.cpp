/*
 * Builds a read-only, single-row-selection table view over a TQvGridModel, which it owns by
 * reparenting. Double-clicks, Enter and moves of the current row become the
 * DataCellDblClick/DataRowSelected virtuals and their signals, but only for rows below the model's
 * DataRowCount. ApplyLook stores a look in the model, resets the font size from it and rebuilds
 * the style sheet. SetFontSize and SetFontStyles only re-run ApplyFonts against the look the model
 * already holds. Sort state travels as a "column,0|1" text read from the model and replayed
 * through sortByColumn.
 */
#include "ui/UQvColGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <cstdio>

#include "Public/USYSResources.h"

TQvColGrid::TQvColGrid(TQvGridModel* model, std::string resClassId, QWidget* parent)
    : QTableView(parent), model_(model), resClassId_(std::move(resClassId)) {
  // Parenting the model to the view makes Qt delete it with the grid, which is how the constructor
  // takes ownership.
  model_->setParent(this);
  setModel(model_);
  setObjectName(QString::fromStdString(resClassId_));
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  setTabKeyNavigation(false);
  verticalHeader()->hide();  // no fixed column
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  // Widths are set once, here, from the model's column definitions; later changes to those
  // definitions do not resize the columns.
  for (int i = 0; i < model_->DataColCount(); ++i) setColumnWidth(i, model_->Column(i).Width);
  connect(this, &QAbstractItemView::doubleClicked, this, &TQvColGrid::ActivateCell);
  // The row check keeps rows at or past DataRowCount, such as the blank row of an empty grid, from
  // firing the data-row event.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid() || current.row() >= model_->DataRowCount()) return;
            DataRowSelected(current.row());
            emit dataRowSelected(current.row());
          });
  // Starting in the standard look sets the model's look, the font size and the style sheet even
  // when no other look is ever applied.
  ApplyLook(TGridLook::Standard());
}

void TQvColGrid::ActivateCell(const QModelIndex& index) {
  // Every column of a data row takes it (a trader double-clicks where the
  // row is, the ticket included); the blank row of an empty grid does not.
  if (!index.isValid() || index.row() >= model_->DataRowCount()) return;
  DataCellDblClick(index.row(), index.column());
  emit dataCellDoubleClicked(index.row(), index.column());
}

// Return or Enter on a valid current cell acts as a double-click on it and is consumed; other
// keys, and Enter with no current cell, reach the base view.
void TQvColGrid::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    ActivateCell(currentIndex());
    return;
  }
  QTableView::keyPressEvent(event);
}

void TQvColGrid::EnableSorting() {
  // A clearable indicator lets a third click on the same title clear the sort, and the initial -1
  // shows no column sorted.
  horizontalHeader()->setSortIndicatorClearable(true);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
}

std::string TQvColGrid::SortState() const {
  // Column 3 sorted descending gives "3,1".
  return std::to_string(model_->SortColumn()) + "," +
         (model_->SortOrder() == Qt::AscendingOrder ? "0" : "1");
}

void TQvColGrid::RestoreSortState(const std::string& state) {
  int column = -1, descending = 0;
  char tail = 0;
  // The trailing %c rejects extra text: "2,1" scans two fields and is used, "2,1x" scans three and
  // "2" scans one, so both are ignored. A text is also ignored while sorting is off, or when the
  // column is outside -1 to DataColCount-1 or the direction is not 0 or 1.
  if (!isSortingEnabled() ||
      std::sscanf(state.c_str(), "%d,%d%c", &column, &descending, &tail) != 2 || column < -1 ||
      column >= model_->DataColCount() || (descending != 0 && descending != 1))
    return;
  sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int TQvColGrid::SelectedDataRow() const {
  const QModelIndex current = currentIndex();
  // A current index left behind after the selection is cleared gives -1, as does a current row
  // that is not a data row.
  if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), {}) ||
      current.row() >= model_->DataRowCount())
    return -1;
  return current.row();
}

void TQvColGrid::LoadTitles() {
  if (Resources) model_->LoadTitles(*Resources, resClassId_);
}

std::string TQvColGrid::ResText(const std::string& key, const std::string& defaultText) const {
  // An empty class id makes ResText return the default too, even though its own lookup uses the
  // global scope.
  if (resClassId_.empty() || !Resources) return defaultText;
  return Resources->GetText("", key, defaultText);
}

std::string TQvColGrid::ClassResText(const std::string& key, const std::string& defaultText) const {
  if (resClassId_.empty() || !Resources) return defaultText;
  return Resources->GetText(resClassId_, key, defaultText);
}

void TQvColGrid::SetFontSize(int points) {
  fontSize_ = points;
  ApplyFonts();
}

void TQvColGrid::SetFontStyles(int styles) {
  fontStyles_ = styles;
  ApplyFonts();
}

void TQvColGrid::ApplyFonts() {
  const TGridLook& look = model_->Look();
  // The cell font uses the look's family with the grid's own size and style flags, while the
  // header keeps the look's family and size whatever SetFontSize or SetFontStyles set.
  QFont cells(look.FontFamily, fontSize_);
  cells.setBold(fontStyles_ & fsBold);
  cells.setItalic(fontStyles_ & fsItalic);
  cells.setUnderline(fontStyles_ & fsUnderline);
  cells.setStrikeOut(fontStyles_ & fsStrikeOut);
  setFont(cells);
  horizontalHeader()->setFont(QFont(look.HeaderFontFamily, look.HeaderFontSize));
}

void TQvColGrid::ApplyLook(const TGridLook& look) {
  model_->SetLook(look);
  fontSize_ = look.FontSize;
  ApplyFonts();
  verticalHeader()->setDefaultSectionSize(look.RowHeight);
  // The minimum section size is capped at 12 so that short rows stay allowed: RowHeight 10 gives a
  // minimum of 10, and RowHeight 18 gives 12.
  verticalHeader()->setMinimumSectionSize(std::min(look.RowHeight, 12));
  horizontalHeader()->setFixedHeight(look.HeaderHeight + 2);

  // Colours the model does not answer per cell: lines, header, selection.
  QString sheet;
  auto color = [](const QColor& c) { return c.name(); };
  // The gridline colour is always written; each other colour below is written only when valid, so
  // an invalid one keeps the view's palette default.
  sheet += QString("QTableView{gridline-color:%1;").arg(color(look.GridLines));
  if (look.Background.isValid())
    sheet += QString("background-color:%1;").arg(color(look.Background));
  if (look.Text.isValid()) sheet += QString("color:%1;").arg(color(look.Text));
  if (look.Selection.isValid())
    sheet += QString("selection-background-color:%1;").arg(color(look.Selection));
  if (look.SelectionText.isValid())
    sheet += QString("selection-color:%1;").arg(color(look.SelectionText));
  sheet += look.Border ? "}" : "border:none;}";
  // A valid HeaderTop draws a top-middle-top gradient header with its own lines; otherwise only a
  // valid header text colour is set, over the platform header.
  if (look.HeaderTop.isValid()) {
    sheet += QString(
                 "QHeaderView::section{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                 "stop:0 %1,stop:0.5 %2,stop:1 %1);color:%3;border:none;"
                 "border-right:1px solid %4;border-bottom:1px solid %4;padding:0 3px;}")
                 .arg(color(look.HeaderTop), color(look.HeaderBottom), color(look.HeaderText),
                      color(look.FixedLines));
  } else if (look.HeaderText.isValid()) {
    sheet += QString("QHeaderView::section{color:%1;}").arg(color(look.HeaderText));
  }
  // The whole sheet is replaced, so entries from an earlier look do not survive a change of look.
  setStyleSheet(sheet);
}
