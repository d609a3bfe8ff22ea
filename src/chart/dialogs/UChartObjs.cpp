/*
 * A checklist over indicator names. The model holds one row per name, with its title looked up in
 * the definitions and a Kept flag that starts checked; only the name column is checkable. The
 * dialog shows the model in a grid that does not edit, translates its captions and column titles
 * through the resources, and Edit runs it modally. Edit reports true, with the checked names, only
 * when the user unchecked something and confirmed.
 */
#include "chart/dialogs/UChartObjs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "chart/dialogs/UDialogParts.h"
#include "formula/UIndicators.h"
#include "ui/account/UAccountDialogs.h"

TChartObjsModel::TChartObjsModel(const std::vector<std::string>& names,
                                 const TIndicators* definitions, QObject* parent)
    : QAbstractTableModel(parent) {
  // Default titles until the dialog replaces them through SetTitles.
  titles_ = {QStringLiteral("名称"), QStringLiteral("标题"), QStringLiteral("类别")};
  kind_ = QStringLiteral("指标");
  for (const std::string& name : names) {
    // Null definitions or an unknown name give an empty title. A name listed twice becomes two
    // rows.
    const TIndicator* d = definitions ? definitions->Find(name) : nullptr;
    rows_.push_back({name, d ? d->STitle : std::string()});
  }
}

int TChartObjsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any child index has no rows or columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TChartObjsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColCount;
}

QVariant TChartObjsModel::data(const QModelIndex& index, int role) const {
  // Rows past the end yield an empty variant.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TRow& row = rows_[static_cast<size_t>(index.row())];
  // Only the name column carries a checkbox.
  if (role == Qt::CheckStateRole && index.column() == ColName)
    return row.Kept ? Qt::Checked : Qt::Unchecked;
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case ColName: return QText(row.Name);
    case ColTitle: return QText(row.Title);
    // Every row shows the same kind text.
    case ColKind: return kind_;
    default: return {};
  }
}

QVariant TChartObjsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // titles_ is indexed by section, so it must hold an entry for each column below ColCount.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= ColCount) return {};
  return titles_[section];
}

Qt::ItemFlags TChartObjsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == ColName) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Only check-state changes on the name column are accepted. The checkbox is toggled through the
// model's flags, not through edit triggers, so the grid's NoEditTriggers does not block it.
bool TChartObjsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != ColName || index.row() >= rowCount())
    return false;
  // Any value other than Qt::Checked, including partially checked, counts as removed.
  rows_[static_cast<size_t>(index.row())].Kept = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

void TChartObjsModel::SetTitles(const QStringList& titles, const QString& kind) {
  titles_ = titles;
  kind_ = kind;
  // Signals every column so the view repaints the new titles.
  emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
}

std::vector<std::string> TChartObjsModel::Checked() const {
  std::vector<std::string> names;
  // Names come back in their original row order.
  for (const TRow& row : rows_)
    if (row.Kept) names.push_back(row.Name);
  return names;
}

TfrmChartObjs::TfrmChartObjs(const std::vector<std::string>& names,
                             const TIndicators* definitions, TSYSResources* resources,
                             QWidget* parent)
    : QDialog(parent) {
  setObjectName("TfrmChartObjs");
  setWindowTitle(QStringLiteral("对象列表"));
  model_ = new TChartObjsModel(names, definitions, this);
  grid_ = new QTableView(this);
  grid_->setObjectName("grdObjects");
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  // Row height follows the font, plus 8 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(TChartObjsModel::ColName, 110);
  grid_->setColumnWidth(TChartObjsModel::ColTitle, 170);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QLabel* note = NamedLabel(QStringLiteral("勾选表示保留指标, 非勾选表示删除图表指标."),
                            "lblNote", this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  AddNamedButton(*buttons, QStringLiteral("确定"), "btnOK", QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(grid_, 1);
  layout->addWidget(buttons);
  resize(440, 300);
  // Captions are translated first; then each column title is looked up under the key
  // "grdObjects_GridTitle(i)", falling back to the built-in text.
  TranslateCaptions(resources, *this);
  QStringList titles;
  const char* defaults[] = {"名称", "标题", "类别"};
  for (int i = 0; i < TChartObjsModel::ColCount; ++i)
    titles << FormText(resources, *this, "grdObjects_GridTitle(" + std::to_string(i) + ")",
                       defaults[i]);
  model_->SetTitles(titles, FormText(resources, *this, "Kind", "指标"));
  // Selects the first row when there is one.
  if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

bool TfrmChartObjs::Edit(std::vector<std::string>& names, const TIndicators* definitions,
                         TSYSResources* resources, QWidget* parent) {
  TfrmChartObjs dialog(names, definitions, resources, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  std::vector<std::string> kept = dialog.Kept();
  // Kept is a subset of names in their order, so an equal size means nothing was unchecked. In
  // that case, and on cancel, names stay untouched.
  if (kept.size() == names.size()) return false;
  names = std::move(kept);
  return true;
}
