#pragma once
// The report preview: pages as the report engine lays them out, page
// navigation, zoom, printing and the export menu.
#include <QDialog>
#include <QString>
#include <vector>

#include "report/UReportEngine.h"

class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class TReportPageView;
class TSYSResources;

// One entry of the export menu. A new format is one more row here (and its
// case in TReport::Export).
struct TReportExport {
  const char* Name;     // the action's objectName and caption key
  const char* Caption;  // built-in caption
  const char* Filter;   // file dialog filter
  const char* Suffix;   // of the suggested file name
  TReportFormat Format;
};
const std::vector<TReportExport>& ReportExports();

class TfrmReportPreview : public QDialog {
  Q_OBJECT
 public:
  TfrmReportPreview(TSYSResources& resources, TReport& report, QWidget* parent = nullptr);

  // Renders the report again; false (with the error shown) when it cannot.
  bool Refresh();
  TReportPageView& View() const { return *view_; }
  QMenu& ExportMenu() const { return *exportMenu_; }

  // Asks for a file and writes the report there; the error is shown.
  void Export(const TReportExport& format);
  // Every page on the printer; false when the printer cannot be opened.
  bool PrintTo(QPrinter& printer);
  void Print();  // through the print dialog

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdatePageLabel(int index, int count);
  void ApplyZoomChoice();

  TSYSResources& resources_;
  TReport& report_;
  TReportPageView* view_;
  QLabel* pageLabel_;
  QComboBox* zoom_;
  QMenu* exportMenu_;
};
