#pragma once
// "对象列表": the indicators of a chart's pane list, one checked row each;
// unchecking a row and confirming removes that indicator from the chart.
#include <QAbstractTableModel>
#include <QDialog>

#include <string>
#include <vector>

class QTableView;
class TIndicators;
class TSYSResources;

class TChartObjsModel : public QAbstractTableModel {
 public:
  enum Column { ColName, ColTitle, ColKind, ColCount };
  TChartObjsModel(const std::vector<std::string>& names, const TIndicators* definitions,
                  QObject* parent);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The column titles and the kind every row shows ("指标").
  void SetTitles(const QStringList& titles, const QString& kind);
  std::vector<std::string> Checked() const;

 private:
  struct TRow {
    std::string Name, Title;
    bool Kept = true;
  };
  std::vector<TRow> rows_;
  QStringList titles_;
  QString kind_;
};

class TfrmChartObjs : public QDialog {
 public:
  TfrmChartObjs(const std::vector<std::string>& names, const TIndicators* definitions,
                TSYSResources* resources, QWidget* parent = nullptr);
  TChartObjsModel& Model() { return *model_; }
  // The names still checked.
  std::vector<std::string> Kept() const { return model_->Checked(); }

  // Modal: true when confirmed with a name unchecked; `names` then holds
  // the names kept.
  static bool Edit(std::vector<std::string>& names, const TIndicators* definitions,
                   TSYSResources* resources, QWidget* parent);

 private:
  TChartObjsModel* model_;
  QTableView* grid_;
};
