#pragma once
// The report designer (debug configurations): the layout template in an
// editor beside a live preview. A template that does not render shows its
// error and keeps the last good preview; saving replaces the layout file
// atomically.
#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTimer;
class TReport;
class TReportPageView;
class TSYSResources;

class TfrmReportDesigner : public QDialog {
  Q_OBJECT
 public:
  // `layoutFile` is the file Save writes ("cvt_RptCustSingle_cs.dat" or
  // "cvt_RptCustTrade_cs.dat" in the application folder).
  TfrmReportDesigner(TSYSResources& resources, TReport& report, std::string layoutFile,
                     QWidget* parent = nullptr);

  QPlainTextEdit& Editor() const { return *editor_; }
  TReportPageView& View() const { return *view_; }
  QLabel& Status() const { return *status_; }

  // Renders the editor's text now; false when it does not render.
  bool Apply();
  // Writes the editor's text to the layout file; the error is shown.
  bool Save();

 private:
  TSYSResources& resources_;
  TReport& report_;
  std::string layoutFile_;
  QPlainTextEdit* editor_;
  TReportPageView* view_;
  QLabel* status_;
  QTimer* delay_;
};
