#pragma once
// The indicator configuration dialog: the definitions in a grid (name,
// title, group), the selected one's parameters with their values, and its
// usage notes. It works on a copy; confirming copies the copy back.
//
// In edit mode (the configuration's Debug switch) titles and groups can be
// edited in the grid, a double click opens the full formula text, and
// indicators can be added and deleted.
#include <QAbstractTableModel>
#include <QDialog>

#include <functional>

#include "formula/UIndicators.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TSYSResources;

class TIndicatorListModel : public QAbstractTableModel {
 public:
  enum Column { ColName, ColTitle, ColGroup, ColCount };
  TIndicatorListModel(TIndicators& list, bool editable, QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;  // one empty row when none
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void SetTitles(const QStringList& titles);
  void Reload();
  void RowChanged(int row);

 private:
  TIndicators& list_;
  bool editable_;
  QStringList titles_;
};

class TIndParamModel : public QAbstractTableModel {
 public:
  enum Column { ColTitle, ColValue, ColCount };
  explicit TIndParamModel(QObject* parent);
  void SetIndicator(TIndicator* indicator);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A value must be a number inside the parameter's range.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void SetTitles(const QStringList& titles);
  // Told of every value typed: the parameter and whether it was taken.
  std::function<void(const TIndPara& parameter, bool taken)> OnValueChecked;

 private:
  TIndicator* indicator_ = nullptr;
  QStringList titles_;
};

class TfrmIndicatorsCfg : public QDialog {
 public:
  TfrmIndicatorsCfg(const TIndicators& definitions, bool editMode, TSYSResources* resources,
                    QWidget* parent = nullptr);

  // The copy being edited.
  TIndicators& Working() { return working_; }
  int SelectedRow() const;
  void SelectRow(int row);
  // Edit mode: the formula text of the selected indicator, parsed back on
  // confirmation; "增加" and "删除".
  void EditSelectedText();
  void AddIndicator();
  void DeleteSelected();

  // Modal: true when confirmed; `definitions` then holds the edited copy.
  static bool Edit(TIndicators& definitions, bool editMode, TSYSResources* resources,
                   QWidget* parent);

 private:
  void ShowSelected();

  TSYSResources* resources_;
  bool editMode_;
  TIndicators working_;
  TIndicatorListModel* listModel_;
  TIndParamModel* paramModel_;
  QTableView* list_;
  QTableView* params_;
  QLabel* paramHint_;
  QPlainTextEdit* remark_;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* formula_ = nullptr;
  QString designCaption_;
};
