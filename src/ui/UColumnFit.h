#pragma once
// Keeps a grid's texts unclipped: when the rows are rebuilt every cell and
// title is measured, when rows change (at most once per frame) only those
// rows; a column that is too narrow for a text grows to fit it and never
// shrinks below its designed width. Columns of fixed width are left alone.
class TQvColGrid;

void FitColumnsToTexts(TQvColGrid& grid);
