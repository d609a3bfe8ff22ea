#pragma once
// The grid base: a read-only table view over a TQvGridModel that speaks in
// data rows and columns, takes its titles from the resource strings, shows
// one of the five looks, and turns double-clicks (or Enter) and row
// selection into data-row events. A concrete grid derives from it, owns its
// model, and overrides DataCellDblClick / DataRowSelected or connects to the
// matching signals.
#include <QTableView>

#include <string>

#include "ui/UGridLook.h"
#include "ui/models/UQvGridModel.h"

class TSYSResources;

class TQvColGrid : public QTableView {
  Q_OBJECT
 public:
  enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

  // Takes ownership of `model`. `resClassId` is the class part of the
  // resource keys (the concrete grid's class name, "TQvRateGrid").
  TQvColGrid(TQvGridModel* model, std::string resClassId, QWidget* parent = nullptr);

  TQvGridModel& Model() const { return *model_; }
  const std::string& ResClassId() const { return resClassId_; }

  // Not owned; set before LoadTitles.
  TSYSResources* Resources = nullptr;
  // Titles from Resources (built-in titles without them).
  virtual void LoadTitles();
  // Text of `key` in the global scope / in the grid's class scope; the
  // default when Resources is not set.
  std::string ResText(const std::string& key, const std::string& defaultText) const;
  std::string ClassResText(const std::string& key, const std::string& defaultText) const;

  int DataRowCount() const { return model_->DataRowCount(); }
  int DataColCount() const { return model_->DataColCount(); }
  bool FlickerActive() const { return model_->FlickerActive(); }
  void SetFlickerActive(bool active) { model_->SetFlickerActive(active); }

  // ---- Looks ----
  const TGridLook& Look() const { return model_->Look(); }
  virtual void ApplyLook(const TGridLook& look);
  void ApplyDarkLook() { ApplyLook(TGridLook::Dark()); }
  void ApplySilverLook() { ApplyLook(TGridLook::Silver()); }
  void ApplySystemLook() { ApplyLook(TGridLook::System()); }
  void ApplyDarkLargeLook() { ApplyLook(TGridLook::DarkLarge()); }
  void ApplyBlueLook() { ApplyLook(TGridLook::Blue()); }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int points);
  int FontStyles() const { return fontStyles_; }
  void SetFontStyles(int styles);  // TFontStyle flags

  virtual void ClearData() { model_->ClearData(); }

  // The data row selected now, or -1.
  int SelectedDataRow() const;

  // A click on a column title sorts by it, a second click reverses, a third
  // returns to the list's own order (the model keeps the order through
  // reloads). Off by default.
  void EnableSorting();
  // The order shown: "<column>,<0 ascending|1 descending>", column -1 for the
  // list's own; and back from such a text (anything else changes nothing).
  std::string SortState() const;
  void RestoreSortState(const std::string& state);

 signals:
  void dataCellDoubleClicked(int row, int column);
  void dataRowSelected(int row);

 protected:
  // Called for a double-click (or Enter) on a data cell, in any column; the
  // base does nothing.
  virtual void DataCellDblClick(int /*row*/, int /*column*/) {}
  // Called when the current row moves to a data row; the base does nothing.
  virtual void DataRowSelected(int /*row*/) {}

  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ActivateCell(const QModelIndex& index);
  void ApplyFonts();

  TQvGridModel* model_;
  std::string resClassId_;
  int fontSize_ = 8;
  int fontStyles_ = 0;
};
