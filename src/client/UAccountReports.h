#pragma once
// The two account reports: the statement (positions and closed trades of a
// period) and the activity report (fund movements of a period). Each queries
// the server through the application core, builds its datasets and hands a
// ready report to whoever shows it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Public/UDateTime.h"
#include "report/UReportEngine.h"

class TAppDM;
class TMemDataSet;

enum class TAccountReportKind { Statement, Activity };

// Layout files in the application folder that replace the built-in layout.
extern const char* const kStatementLayoutFile;  // "cvt_RptCustSingle_cs.dat"
extern const char* const kActivityLayoutFile;   // "cvt_RptCustTrade_cs.dat"

class TAccountReport {
 public:
  TAccountReport(TAppDM& dm, TAccountReportKind kind);
  TAccountReport(const TAccountReport&) = delete;
  TAccountReport& operator=(const TAccountReport&) = delete;
  ~TAccountReport();

  // Runs the queries of the period and builds the datasets, the variables
  // and the layout. A failed query leaves its dataset empty and unnamed.
  void Prepare(TDateTime endDate, TDateTime startDate);

  TReport& Report() { return report_; }
  TAccountReportKind Kind() const { return kind_; }
  // The dataset built under that report name; null when its query failed.
  TMemDataSet* DataSet(const std::string& name) const;
  // The layout file that replaced the built-in layout, or empty.
  const std::string& LayoutFile() const { return layoutFile_; }

 private:
  TMemDataSet& NewDataSet(const std::string& name, bool queried);
  void AddCompanyAndCustomer();
  void AddFundSummary(TDateTime endDate, TDateTime startDate);
  void AddHistory(TDateTime endDate, TDateTime startDate);
  void AddBills(const std::string& name, bool pending);
  void AddFundList(TDateTime endDate, TDateTime startDate);

  TAppDM& dm_;
  TAccountReportKind kind_;
  TReport report_;
  std::map<std::string, std::unique_ptr<TMemDataSet>> dataSets_;
  std::string layoutFile_;
};

// Shows a prepared report: the preview, or the layout designer when
// `designer` is set (the configuration's debug flag).
using TReportPresenter = std::function<void(TAccountReport& report, bool designer)>;

void ShowStatementReport(TAppDM& dm, TDateTime endDate, TDateTime startDate,
                         const TReportPresenter& show);
void ShowActivityReport(TAppDM& dm, TDateTime endDate, TDateTime startDate,
                        const TReportPresenter& show);
