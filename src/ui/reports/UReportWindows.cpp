/*
 * Builds the presenter that opens the designer or the preview modally for an account report. The
 * report kind chooses the designer's layout file under the application path.
 */
#include "ui/reports/UReportWindows.h"

#include "Public/UFiles.h"
#include "ui/reports/UReportDesigner.h"
#include "ui/reports/UReportPreview.h"

TReportPresenter ReportWindowPresenter(TSYSResources& resources, std::string appPath,
                                       QWidget* parent) {
  // Captures resources by reference, so they must outlive the presenter; appPath is captured by
  // value.
  return [&resources, appPath, parent](TAccountReport& report, bool designer) {
    if (designer) {
      const char* file = report.Kind() == TAccountReportKind::Statement ? kStatementLayoutFile
                                                                        : kActivityLayoutFile;
      TfrmReportDesigner window(resources, report.Report(), JoinPath({appPath, file}), parent);
      window.exec();
    } else {
      TfrmReportPreview window(resources, report.Report(), parent);
      window.exec();
    }
  };
}
