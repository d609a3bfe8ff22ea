/*
 * Builds the preview dialog around a TReportPageView. Its toolbar holds a print action, an export
 * menu built from the ReportExports table, four page moves, a page label and a zoom list. Refresh
 * renders the report into body and footer text, hands a fresh TReportPages to the view and
 * reapplies the zoom. The view's pageChanged signal keeps the label current. Printing draws the
 * same pages the view holds, while exporting goes back to the report for the chosen format.
 */
#include "ui/reports/UReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"
#include "ui/UQtTranslate.h"
#include "ui/UUserDialogs.h"
#include "ui/reports/UReportPageView.h"

const std::vector<TReportExport>& ReportExports() {
  // A function-local static, so the rows live for the whole program; the export lambdas below hold
  // references to them.
  static const std::vector<TReportExport> exports = {
      {"actExportPdf", "PDF 文件", "PDF (*.pdf)", ".pdf", TReportFormat::Pdf},
      {"actExportHtml", "HTML 网页", "HTML (*.html *.htm)", ".html", TReportFormat::Html},
      {"actExportCsv", "CSV 表格", "CSV (*.csv)", ".csv", TReportFormat::Csv},
      {"actExportText", "纯文本", "Text (*.txt)", ".txt", TReportFormat::Text},
      {"actExportPng", "PNG 图片", "PNG (*.png)", ".png", TReportFormat::Png},
      {"actExportJpeg", "JPEG 图片", "JPEG (*.jpg *.jpeg)", ".jpg", TReportFormat::Jpeg},
      {"actExportXlsx", "Excel 工作簿", "Excel (*.xlsx)", ".xlsx", TReportFormat::Xlsx},
  };
  return exports;
}

namespace {
QAction* NamedAction(QWidget* owner, const QString& text, const char* name) {
  auto* action = new QAction(text, owner);
  action->setObjectName(name);
  return action;
}
}  // namespace

TfrmReportPreview::TfrmReportPreview(TSYSResources& resources, TReport& report, QWidget* parent)
    : QDialog(parent), resources_(resources), report_(report) {
  setObjectName("TfrmReportPreview");
  setWindowTitle(QStringLiteral("报表预览"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  view_ = new TReportPageView(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("tbPreview");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

  QAction* print = NamedAction(this, QStringLiteral("打印"), "actPrint");
  print->setShortcut(QKeySequence::Print);
  connect(print, &QAction::triggered, this, &TfrmReportPreview::Print);
  bar->addAction(print);

  exportMenu_ = new QMenu(this);
  exportMenu_->setObjectName("mnuExport");
  for (const TReportExport& e : ReportExports()) {
    QAction* action = NamedAction(this, QString::fromUtf8(e.Caption), e.Name);
    // Captures the row by reference, which stays valid because the table is static.
    connect(action, &QAction::triggered, this, [this, &e] { Export(e); });
    exportMenu_->addAction(action);
  }
  auto* exportButton = new QToolButton(bar);
  exportButton->setObjectName("btnExport");
  exportButton->setText(QStringLiteral("导出"));
  exportButton->setMenu(exportMenu_);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(exportButton);
  bar->addSeparator();

  const struct {
    const char* Name;
    const char* Text;
    QKeySequence Key;
    int Step;  // -2 first, -1 prior, 1 next, 2 last
  } moves[] = {{"actFirstPage", "|<", QKeySequence(Qt::CTRL | Qt::Key_Home), -2},
               {"actPriorPage", "<", QKeySequence(Qt::Key_PageUp), -1},
               {"actNextPage", ">", QKeySequence(Qt::Key_PageDown), 1},
               {"actLastPage", ">|", QKeySequence(Qt::CTRL | Qt::Key_End), 2}};
  for (const auto& m : moves) {
    QAction* action = NamedAction(this, QString::fromLatin1(m.Text), m.Name);
    SetTranslateTag(*action, 99);
    action->setShortcut(m.Key);
    // Copies Step out of the local array, which is gone once the constructor returns, so the
    // lambda must not refer to it.
    const int step = m.Step;
    connect(action, &QAction::triggered, this, [this, step] {
      const int last = view_->PageCount() - 1;
      // ShowPage clamps, so prior on the first page or next on the last page stays put. With no
      // pages, last is -1 and clamps to 0.
      view_->ShowPage(step == -2 ? 0 : step == 2 ? last : view_->PageIndex() + step);
    });
    bar->addAction(action);
    addAction(action);
  }
  pageLabel_ = new QLabel(bar);
  pageLabel_->setObjectName("lblPage");
  pageLabel_->setMinimumWidth(80);
  pageLabel_->setAlignment(Qt::AlignCenter);
  SetTranslateTag(*pageLabel_, 99);
  bar->addWidget(pageLabel_);
  bar->addSeparator();

  zoom_ = new QComboBox(bar);
  zoom_->setObjectName("cmbZoom");
  // Item data 0 stands for fit to page width; ApplyZoomChoice treats any non-positive data that
  // way.
  zoom_->addItem(QStringLiteral("页宽"), 0.0);
  for (int percent : {50, 75, 100, 125, 150, 200, 300}) zoom_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
  // Index 3 is 100%, because item 0 is the fit-width entry.
  zoom_->setCurrentIndex(3);
  connect(zoom_, &QComboBox::currentIndexChanged, this, &TfrmReportPreview::ApplyZoomChoice);
  bar->addWidget(zoom_);

  connect(view_, &TReportPageView::pageChanged, this, &TfrmReportPreview::UpdatePageLabel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(view_, 1);
  resize(900, 760);
  TranslateWidget(resources_, *this);
  // Renders once during construction; a failure shows the error and leaves the view without pages.
  Refresh();
}

bool TfrmReportPreview::Refresh() {
  std::string body, footer;
  // On failure the view keeps the pages it already had.
  if (!report_.Render(body, footer)) {
    ShowInfo(this, report_.Error());
    return false;
  }
  view_->SetPages(std::make_shared<TReportPages>(body, footer));
  // Reapplied so that a fit-width choice is recomputed for the current viewport.
  ApplyZoomChoice();
  return true;
}

void TfrmReportPreview::ApplyZoomChoice() {
  const double zoom = zoom_->currentData().toDouble();
  view_->SetZoom(zoom > 0 ? zoom : view_->FitWidthZoom());
}

void TfrmReportPreview::UpdatePageLabel(int index, int count) {
  // Shows a 1-based index, so index 0 of 3 reads 1 / 3; with no pages it reads 0 / 0.
  pageLabel_->setText(QStringLiteral("%1 / %2").arg(count ? index + 1 : 0).arg(count));
}

void TfrmReportPreview::Export(const TReportExport& format) {
  // Suggests "report" plus the row's suffix in the home folder, for example report.pdf.
  const QString suggested = QDir::home().filePath(QStringLiteral("report") + format.Suffix);
  const QString file = AskSaveFileName(this, QString::fromUtf8(format.Caption), suggested,
                                       QString::fromUtf8(format.Filter));
  // An empty name returns without exporting.
  if (file.isEmpty()) return;
  if (!report_.Export(file.toStdString(), format.Format)) ShowInfo(this, report_.Error());
}

bool TfrmReportPreview::PrintTo(QPrinter& printer) {
  const TReportPages* pages = view_->Pages();
  if (!pages) return false;
  // Forces A4 and full-page mode so page coordinates start at the paper corner rather than at the
  // printable margin.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Converts page units at kDotsPerInch into printer dots; for example, a 600 dpi printer over 96
  // gives a scale of 6.25.
  const double scale = printer.resolution() / TReportPages::kDotsPerInch;
  painter.scale(scale, scale);
  for (int i = 0; i < pages->PageCount(); ++i) {
    // A new page is started only between pages, so no blank sheet comes before the first one.
    if (i) printer.newPage();
    pages->Paint(painter, i);
  }
  // Returns the result of end, so a failure to finish the job also gives false.
  return painter.end();
}

void TfrmReportPreview::Print() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  // A cancelled dialog shows nothing; the message appears only when an accepted print fails.
  if (dialog.exec() == QDialog::Accepted && !PrintTo(printer))
    ShowInfo(this, resources_.GetText("", "PrintFailed", "打印失败"));
}

void TfrmReportPreview::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::ZoomIn) || event->matches(QKeySequence::ZoomOut)) {
    const int step = event->matches(QKeySequence::ZoomIn) ? 1 : -1;
    // Steps through the list but never below index 1, so the zoom keys skip the fit-width entry.
    // setCurrentIndex then triggers ApplyZoomChoice.
    zoom_->setCurrentIndex(std::clamp(zoom_->currentIndex() + step, 1, zoom_->count() - 1));
    return;
  }
  QDialog::keyPressEvent(event);
}
