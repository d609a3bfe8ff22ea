/*
 * Implements a report layout designer: a plain-text layout editor beside a page preview, a toolbar
 * for saving and paging, and a status line. Each edit restarts a 400 ms single-shot timer, and its
 * timeout calls Apply. Apply passes the text to the report and either refreshes the preview or
 * shows the render error in red. Save writes the editor text to the layout file without rendering
 * it.
 */
#include "ui/reports/UReportDesigner.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "Public/UFiles.h"
#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"
#include "report/UReportEngine.h"
#include "ui/UQtTranslate.h"
#include "ui/reports/UReportPageView.h"

TfrmReportDesigner::TfrmReportDesigner(TSYSResources& resources, TReport& report,
                                       std::string layoutFile, QWidget* parent)
    : QDialog(parent), resources_(resources), report_(report), layoutFile_(std::move(layoutFile)) {
  setObjectName("TfrmReportDesigner");
  setWindowTitle(QStringLiteral("报表设计"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName("memLayout");
  editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // An empty layout opens the built-in layout as a starting point.
  editor_->setPlainText(QString::fromStdString(report.Layout().empty() ? BuiltInReportLayout()
                                                                        : report.Layout()));
  view_ = new TReportPageView(this);
  view_->SetZoom(0.75);
  status_ = new QLabel(this);
  status_->setObjectName("lblStatus");
  status_->setWordWrap(true);
  SetTranslateTag(*status_, 99);

  auto* bar = new QToolBar(this);
  bar->setObjectName("tbDesigner");
  QAction* save = bar->addAction(QStringLiteral("保存"));
  save->setObjectName("actSave");
  save->setShortcut(QKeySequence::Save);
  connect(save, &QAction::triggered, this, &TfrmReportDesigner::Save);
  QAction* prior = bar->addAction(QStringLiteral("<"));
  QAction* next = bar->addAction(QStringLiteral(">"));
  prior->setObjectName("actPriorPage");
  next->setObjectName("actNextPage");
  SetTranslateTag(*prior, 99);
  SetTranslateTag(*next, 99);
  connect(prior, &QAction::triggered, this, [this] { view_->ShowPage(view_->PageIndex() - 1); });
  connect(next, &QAction::triggered, this, [this] { view_->ShowPage(view_->PageIndex() + 1); });

  // Typing re-renders once the typist pauses.
  delay_ = new QTimer(this);
  delay_->setSingleShot(true);
  delay_->setInterval(400);
  connect(delay_, &QTimer::timeout, this, &TfrmReportDesigner::Apply);
  // Each change restarts the timer, so Apply runs 400 ms after the last keystroke.
  connect(editor_, &QPlainTextEdit::textChanged, delay_, qOverload<>(&QTimer::start));

  auto* split = new QSplitter(this);
  split->setObjectName("splitter");
  split->addWidget(editor_);
  split->addWidget(view_);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  layout->addWidget(status_);
  resize(1200, 800);
  TranslateWidget(resources_, *this);
  // The first render fills the preview when the dialog opens and also stores the editor text in
  // the report.
  Apply();
}

bool TfrmReportDesigner::Apply() {
  // Stopping the timer keeps a pending timeout from rendering the same text a second time after a
  // direct call.
  delay_->stop();
  report_.SetLayout(editor_->toPlainText().toStdString());
  std::string body, footer;
  // On failure the preview keeps the last pages that rendered.
  if (!report_.Render(body, footer)) {
    status_->setText(QString::fromStdString(report_.Error()));
    status_->setStyleSheet(QStringLiteral("color: #FF0000;"));
    return false;
  }
  view_->SetPages(std::make_shared<TReportPages>(body, footer));
  // On success the status goes back to the layout file's path, and the red style is cleared.
  status_->setText(QString::fromStdString(layoutFile_));
  status_->setStyleSheet(QString());
  return true;
}

bool TfrmReportDesigner::Save() {
  std::string error;
  // The text is saved as it stands, whether or not it renders. On failure the write's error text
  // is shown to the user.
  if (!WriteFileAtomic(layoutFile_, editor_->toPlainText().toStdString(), &error)) {
    ShowInfo(this, error);
    return false;
  }
  status_->setText(QString::fromStdString(layoutFile_));
  return true;
}
