#pragma once
// "客户报表": the period of an account report, from the first day of the
// server's month to the server's today; an end before the start cannot be
// submitted.
#include "Public/UDateTime.h"
#include "ui/UBaseDlgEx.h"

class QDateEdit;

class TfrmAccountRpt : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  // The logged-in customer's period; `serverToday` is the server's current
  // date (and time).
  TfrmAccountRpt(TAppDM& core, TDateTime serverToday, QWidget* parent = nullptr);

  // Runs modally; true with the two dates when submitted.
  bool Execute(TDateTime& startDate, TDateTime& endDate);
  // "提交": closes with OK only when the end is not before the start.
  void Submit();
  TDateTime StartDate() const;
  TDateTime EndDate() const;

 private:
  QDateEdit *edtStart_, *edtEnd_;
};
