/*
 * A dialog over a working copy of the indicator definitions. One grid lists each indicator's name,
 * title and group, a second grid shows the selected indicator's parameters, and a read-only memo
 * shows its comment lines. Both table models read straight from the working copy and write edits
 * into it. A change of current row calls ShowSelected, which points the parameter model at that
 * indicator. In edit mode indicators can be added, deleted and have their formula text edited. The
 * static Edit copies the working list back only on confirmation, so cancelling discards every
 * change.
 */
#include "chart/dialogs/UIndicatorsCfg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdlib>

#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "chart/dialogs/UDialogParts.h"
#include "chart/dialogs/UIndContent.h"
#include "formula/UFormulaEditing.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAccountDialogs.h"

namespace {

// Text passes only when, after trimming, strtod consumes every character: "12" and "1.5" pass,
// while "12x" and "" fail. `value` may already be written when false is returned.
bool ParseNumber(const std::string& text, double& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  return end && *end == '\0';
}

// Each key is the grid name plus "_GridTitle(n)", where n is the column; the second column of the
// parameter grid looks up "grdParams_GridTitle(1)", falling back to the given default.
QStringList GridTitles(TSYSResources* resources, const QWidget& form, const char* grid,
                       std::initializer_list<const char*> defaults) {
  QStringList titles;
  int column = 0;
  for (const char* title : defaults) {
    const std::string key = std::string(grid) + "_GridTitle(" + std::to_string(column++) + ")";
    titles << FormText(resources, form, key, title);
  }
  return titles;
}

QTableView* MakeGrid(QAbstractItemModel* model, const char* name, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
  view->horizontalHeader()->setStretchLastSection(true);
  // Editing starts on a click on an already selected cell, on the edit key or on any typed key;
  // callers can narrow this, as the indicator list does.
  view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  return view;
}

}  // namespace

// ---- Indicator list --------------------------------------------------------------------

TIndicatorListModel::TIndicatorListModel(TIndicators& list, bool editable, QObject* parent)
    : QAbstractTableModel(parent), list_(list), editable_(editable) {
  titles_ = {QStringLiteral("名称"), QStringLiteral("标题"), QStringLiteral("分类")};
}

int TIndicatorListModel::rowCount(const QModelIndex& parent) const {
  // An empty list still shows one row; data and flags give nothing for rows at or past Count, so
  // that row stays blank and cannot be selected or edited.
  return parent.isValid() ? 0 : std::max(list_.Count(), 1);
}

int TIndicatorListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColCount;
}

QVariant TIndicatorListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (!index.isValid() || index.row() >= list_.Count()) return {};
  const TIndicator& d = *list_.Items(index.row());
  switch (index.column()) {
    case ColName: return QText(d.SName);
    case ColTitle: return QText(d.STitle);
    case ColGroup: return QText(d.GroupName);
    default: return {};
  }
}

QVariant TIndicatorListModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= titles_.size())
    return {};
  return titles_[section];
}

Qt::ItemFlags TIndicatorListModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= list_.Count()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only title and group can be edited, and only in edit mode; the name column never is.
  if (editable_ && index.column() != ColName) f |= Qt::ItemIsEditable;
  return f;
}

bool TIndicatorListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Going through flags rejects the placeholder row, the name column and a read-only list in one
  // test.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  TIndicator& d = *list_.Items(index.row());
  (index.column() == ColTitle ? d.STitle : d.GroupName) = Trim(value.toString().toStdString());
  emit dataChanged(index, index);
  return true;
}

void TIndicatorListModel::SetTitles(const QStringList& titles) {
  titles_ = titles;
  // Views are told every column's title may have changed.
  emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
}

void TIndicatorListModel::Reload() {
  // The model keeps no copy of the list, so an empty reset is enough to make views ask again for
  // rows and data after the list was added to or shortened.
  beginResetModel();
  endResetModel();
}

void TIndicatorListModel::RowChanged(int row) {
  // Refreshes every column of one row, as after its indicator was parsed again.
  emit dataChanged(index(row, 0), index(row, ColCount - 1));
}

// ---- Parameters ------------------------------------------------------------------------

TIndParamModel::TIndParamModel(QObject* parent) : QAbstractTableModel(parent) {
  titles_ = {QStringLiteral("参数"), QStringLiteral("值")};
}

// A null indicator empties the grid. The model holds the pointer rather than a copy and is
// repointed through ShowSelected.
void TIndParamModel::SetIndicator(TIndicator* indicator) {
  beginResetModel();
  indicator_ = indicator;
  endResetModel();
}

int TIndParamModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !indicator_ ? 0 : indicator_->Parameters.Count();
}

int TIndParamModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColCount;
}

QVariant TIndParamModel::data(const QModelIndex& index, int role) const {
  if (!indicator_ || !index.isValid() || index.row() >= rowCount()) return {};
  const TIndPara& p = *indicator_->Parameters.Items(index.row());
  // The tooltip gives the parameter's range whenever a range start is present, for example "1 …
  // 100".
  if (role == Qt::ToolTipRole && !p.VRangeS.empty())
    return QStringLiteral("%1 … %2").arg(QText(p.VRangeS), QText(p.VRangeE));
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // The title column shows the parameter's title; any other column shows its value.
  return index.column() == ColTitle ? QText(p.STitle) : QText(p.Value);
}

QVariant TIndParamModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= titles_.size())
    return {};
  return titles_[section];
}

Qt::ItemFlags TIndParamModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == ColValue) f |= Qt::ItemIsEditable;
  return f;
}

bool TIndParamModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !indicator_ || index.column() != ColValue) return false;
  TIndPara& p = *indicator_->Parameters.Items(index.row());
  // The value goes into the formula text as INPUT's last argument: anything
  // but a number inside the range would break the indicator.
  const std::string text = Trim(value.toString().toStdString());
  double v = 0, low = 0, high = 0;
  // A value is taken only when it parses and no parseable bound excludes it; an empty or
  // unparseable bound sets no limit. With range 1…100, "50" is taken, while "0" fails the low
  // bound and "abc" fails parsing.
  const bool taken = ParseNumber(text, v) && !(ParseNumber(p.VRangeS, low) && v < low) &&
                     !(ParseNumber(p.VRangeE, high) && v > high);
  // The callback hears about acceptances as well as refusals, so the hint can be cleared as well
  // as set.
  if (OnValueChecked) OnValueChecked(p, taken);
  // A refused value leaves both the parameter and the view untouched.
  if (!taken) return false;
  p.Value = text;
  emit dataChanged(index, index);
  return true;
}

void TIndParamModel::SetTitles(const QStringList& titles) {
  titles_ = titles;
  emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
}

// ---- The dialog ------------------------------------------------------------------------

TfrmIndicatorsCfg::TfrmIndicatorsCfg(const TIndicators& definitions, bool editMode,
                                     TSYSResources* resources, QWidget* parent)
    : QDialog(parent), resources_(resources), editMode_(editMode) {
  setObjectName("TfrmIndicatorsCfg");
  setWindowTitle(QStringLiteral("指标"));
  // The dialog works on its own copy; `definitions` is read only here.
  working_.Assign(definitions);
  listModel_ = new TIndicatorListModel(working_, editMode, this);
  paramModel_ = new TIndParamModel(this);
  list_ = MakeGrid(listModel_, "grdIndicators", this);
  params_ = MakeGrid(paramModel_, "grdParams", this);
  // Typing alone does not start an edit in the list; outside edit mode nothing starts one, and
  // flags keeps every cell read-only anyway.
  list_->setEditTriggers(editMode ? QAbstractItemView::SelectedClicked |
                                        QAbstractItemView::EditKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
  list_->setColumnWidth(TIndicatorListModel::ColName, 90);
  list_->setColumnWidth(TIndicatorListModel::ColTitle, 170);
  params_->setColumnWidth(TIndParamModel::ColTitle, 90);
  // Names the range of a refused value, in red.
  paramHint_ = new QLabel(this);
  paramHint_->setObjectName("lblParamHint");
  paramHint_->setWordWrap(true);
  // A refusal marks the label and names the parameter with its range, such as "N: 1 … 100"; an
  // accepted value clears it.
  paramModel_->OnValueChecked = [this](const TIndPara& p, bool taken) {
    MarkLabel(*paramHint_, !taken);
    paramHint_->setText(taken ? QString()
                              : FormText(resources_, *this, "ValueRange", "%1: %2 … %3")
                                    .arg(QText(p.STitle), QText(p.VRangeS), QText(p.VRangeE)));
  };
  remark_ = new QPlainTextEdit(this);
  remark_->setObjectName("mmoRemark");
  remark_->setReadOnly(true);

  auto* buttons = new QDialogButtonBox(this);
  // add_, delete_ and formula_ are created only in edit mode; ShowSelected tests them before use.
  if (editMode) {
    add_ = CommandButton(QStringLiteral("增加"), "btnAdd", this);
    delete_ = CommandButton(QStringLiteral("删除"), "btnDelete", this);
    // The formula text also without the mouse (a double click opens it too).
    formula_ = CommandButton(QStringLiteral("公式"), "btnFormula", this);
    connect(formula_, &QPushButton::clicked, this, [this] { EditSelectedText(); });
    connect(add_, &QPushButton::clicked, this, [this] { AddIndicator(); });
    connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(list_, &QTableView::doubleClicked, this, [this] { EditSelectedText(); });
  }
  AddNamedButton(*buttons, QStringLiteral("确定"), "btnOK", QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* right = new QSplitter(Qt::Vertical, this);
  auto* paramsBox = new QWidget(this);
  auto* paramsLayout = new QVBoxLayout(paramsBox);
  paramsLayout->setContentsMargins(0, 0, 0, 0);
  paramsLayout->addWidget(params_, 1);
  paramsLayout->addWidget(paramHint_);
  right->addWidget(paramsBox);
  right->addWidget(remark_);
  right->setStretchFactor(1, 1);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("splMain");
  split->addWidget(list_);
  split->addWidget(right);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split, 1);
  // Even with no commands, ButtonRow still puts the confirm box at the right.
  if (editMode)
    layout->addLayout(ButtonRow(*buttons, {add_, delete_, formula_}));
  else
    layout->addLayout(ButtonRow(*buttons, {}));
  resize(720, 440);

  TranslateCaptions(resources_, *this);
  // The translated caption is kept so ShowSelected can restore it whenever no indicator is
  // selected.
  designCaption_ = windowTitle();
  listModel_->SetTitles(GridTitles(resources_, *this, "grdIndicators", {"名称", "标题", "分类"}));
  paramModel_->SetTitles(GridTitles(resources_, *this, "grdParams", {"参数", "值"}));
  // The selection model exists only once MakeGrid has set the model, so this connection comes
  // after it.
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ShowSelected(); });
  // SelectRow(0) does nothing on an empty list, so ShowSelected is called directly to fill the
  // panes and caption in every case.
  SelectRow(0);
  ShowSelected();
}

int TfrmIndicatorsCfg::SelectedRow() const {
  const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
  // On an empty list the placeholder row 0 is not below Count 0, so the result is -1.
  return row < working_.Count() ? row : -1;
}

void TfrmIndicatorsCfg::SelectRow(int row) {
  if (row < 0 || row >= working_.Count()) return;
  list_->setCurrentIndex(listModel_->index(row, TIndicatorListModel::ColName));
}

void TfrmIndicatorsCfg::ShowSelected() {
  const int row = SelectedRow();
  TIndicator* d = row >= 0 ? working_.Items(row) : nullptr;
  paramModel_->SetIndicator(d);
  paramHint_->clear();
  QStringList notes;
  if (d)
    for (const std::string& note : CommentLines(d->Remark)) notes << QText(note);
  remark_->setPlainText(notes.join('\n'));
  // While an indicator is selected the caption reads "name - title".
  setWindowTitle(d ? QStringLiteral("%1 - %2").arg(QText(d->SName), QText(d->STitle))
                   : designCaption_);
  if (delete_) delete_->setEnabled(d != nullptr);
  if (formula_) formula_->setEnabled(d != nullptr);
}

void TfrmIndicatorsCfg::EditSelectedText() {
  const int row = SelectedRow();
  if (!editMode_ || row < 0) return;
  TIndicator& d = *working_.Items(row);
  std::string text = d.FullText();
  if (!TfrmIndContent::Edit(QText(d.SName), text, resources_, this)) return;
  // A cancelled edit leaves the indicator unchanged; an accepted one is parsed back into the same
  // indicator.
  d.Parse(text);
  listModel_->RowChanged(row);
  // Parsing may change the parameters and notes, so ShowSelected rebuilds both panes and repoints
  // the parameter model.
  ShowSelected();
}

void TfrmIndicatorsCfg::AddIndicator() {
  if (!editMode_) return;
  QString name;
  if (!AskText(this, FormText(resources_, *this, "AddCaption", "指标"),
               FormText(resources_, *this, "AddPrompt", "请输入名称:"), name))
    return;
  const std::string sname = Trim(name.toStdString());
  if (sname.empty()) return;
  // The name is the key the charts and the template find an indicator by.
  if (const TIndicator* listed = working_.Find(sname)) {
    // A name that is already taken is never added; the existing row is selected instead.
    ShowInfo(this,
             FormText(resources_, *this, "NameExists", "指标已存在: ").toStdString() + listed->SName);
    SelectRow(working_.IndexOf(sname));
    return;
  }
  // The new indicator starts with empty text and goes to the end of the list, which is why the
  // last row is selected after the reset.
  working_.AddIndicator(sname, "");
  listModel_->Reload();
  SelectRow(working_.Count() - 1);
  ShowSelected();
}

void TfrmIndicatorsCfg::DeleteSelected() {
  const int row = SelectedRow();
  if (!editMode_ || row < 0) return;
  if (!AskYesNo(this, FormText(resources_, *this, "DeleteConfirm", "是否确定要删除该指标？")
                          .toStdString()))
    return;
  working_.Delete(row);
  listModel_->Reload();
  // Selects the row that moved into the deleted one's place, or the new last row. Deleting row 4
  // of 5 leaves Count 4, so min(4, 3) selects row 3. Deleting the only indicator gives -1, so
  // SelectRow returns and ShowSelected clears the panes.
  SelectRow(std::min(row, working_.Count() - 1));
  ShowSelected();
}

bool TfrmIndicatorsCfg::Edit(TIndicators& definitions, bool editMode, TSYSResources* resources,
                             QWidget* parent) {
  TfrmIndicatorsCfg dialog(definitions, editMode, resources, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The working copy replaces the caller's definitions only on confirmation.
  definitions.Assign(dialog.Working());
  return true;
}
