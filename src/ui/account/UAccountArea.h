#pragma once
// The account area's part of the main window: what its actions do (password,
// account figures, the two reports, the two fund actions, the calculator,
// About, system messages), with the broadcast viewer it keeps for the life of
// the main window. Dialogs run modally; the viewer does not block.
#include <QObject>
#include <memory>
#include <string>

#include "client/UAccountReports.h"

class QWidget;
class TAppDM;
class TfrmBroadcastDlg;

class TAccountArea : public QObject {
  Q_OBJECT
 public:
  TAccountArea(TAppDM& dm, QWidget* mainWindow);
  ~TAccountArea() override;

  void ChangePassword();                     // actAccountPwd
  void ShowAccountInfo();                    // actAccountInfo
  void ShowReport(TAccountReportKind kind);  // actAccountRpt1, actAccountRpt2
  // actPay1 (1) and actPay2 (2): only for a live account allowed to move funds.
  void Pay(int which);
  bool PayVisible(int which) const;          // actPay2 needs its address
  void ShowCalculator();                     // "贵金属计算器"
  void ShowAbout();                          // actSysAbout
  void ShowMessages();                       // actSysMessages
  void MessagesArrived();                    // new system messages: shown, not activated

  TfrmBroadcastDlg& Broadcasts() const { return *broadcasts_; }
  // The rate the calculator opens with: the Bid of "USDCNY", else 0.
  double CalculatorRate() const;

 private:
  TAppDM& dm_;
  QWidget* mainWindow_;
  TfrmBroadcastDlg* broadcasts_;
};

// The log-in window's two links: the practice-account registration (true
// with the new account id) and the market-entry agreement.
bool RegisterPracticeAccount(TAppDM& dm, QWidget* parent, std::string& custId);
void ShowAgreement(TAppDM& dm, QWidget* parent);
