#pragma once
// "客户报表": the period of an account report, from the first day of the
// server's month to the server's today; an end before the start cannot be
// submitted.
#include <QDialog>

#include "Public/ToolsUtils.h"

class QDateEdit;
class TCustomerItem;
class TSYSResources;

class TfrmAccountRpt : public QDialog {
  Q_OBJECT
 public:
  // `serverToday` is the server's current date (and time).
  TfrmAccountRpt(TSYSResources& resources, const TCustomerItem& customer, TDateTime serverToday,
                 QWidget* parent = nullptr);

  // Runs modally; true with the two dates when submitted.
  bool Execute(TDateTime& startDate, TDateTime& endDate);
  // "提交": closes with OK only when the end is not before the start.
  void Submit();
  TDateTime StartDate() const;
  TDateTime EndDate() const;

 private:
  QDateEdit *edtStart_, *edtEnd_;
};
