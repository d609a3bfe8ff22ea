// The account statement once the order shots have closed a position: its
// pages as images, closed trades included.
#include "Public/UDateTime.h"
#include "UScreenshots.h"
#include "client/UAccountReports.h"

REGISTER_SHOTS(Statement, 90, [](TShotContext& shot) {
  ShowStatementReport(shot.DM, Now() + 1, Now() - 30, [&](TAccountReport& report, bool) {
    if (report.Report().Export((shot.Dir + "/statement.png").toStdString(), TReportFormat::Png))
      ++shot.Saved;
  });
});
