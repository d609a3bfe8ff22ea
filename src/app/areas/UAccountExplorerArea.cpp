// The account area in the main window: the account dialogs, the two
// reports, the fund actions, the precious-metals calculator, About and the
// system messages (their viewer kept clear of the chart); and the log-in
// window's registration and agreement links.
#include "client/UAppDM.h"
#include "client/UTradingSession.h"
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "app/UloginX.h"
#include "ui/account/UAccountArea.h"
#include "ui/news/UBroadcastDlg.h"

namespace {

class TAccountExplorerArea : public TExplorerArea {
 public:
  explicit TAccountExplorerArea(TfrmExplorer& form)
      : TExplorerArea(form), area_(new TAccountArea(form.DM(), &form)) {
    QObject::connect(form.DM().Session.get(), &TTradingSession::mailsChanged, area_,
                     &TAccountArea::MessagesArrived);
  }

  void ConnectActions() override {
    TAccountArea* a = area_;
    Form.Connect("actAccountPwd", [a] { a->ChangePassword(); });
    Form.Connect("actAccountInfo", [a] { a->ShowAccountInfo(); });
    Form.Connect("actAccountRpt1", [a] { a->ShowReport(TAccountReportKind::Statement); });
    Form.Connect("actAccountRpt2", [a] { a->ShowReport(TAccountReportKind::Activity); });
    Form.Connect("actPay1", [a] { a->Pay(1); });
    Form.Connect("actPay2", [a] { a->Pay(2); });
    Form.Action("actPay2")->setVisible(a->PayVisible(2));
    Form.Connect("actTool_MetalCal", [a] { a->ShowCalculator(); });
    Form.Connect("actSysAbout", [a] { a->ShowAbout(); });
    Form.Connect("actSysMessages", [a] { a->ShowMessages(); });
    // The viewer leaves the chart clear.
    a->Broadcasts().KeepClear = [form = &Form]() -> QRect {
      const QWidget* charts = form->findChild<QWidget*>("pnCharts");
      if (!charts || !charts->isVisible()) return {};
      return {charts->mapToGlobal(QPoint(0, 0)), charts->size()};
    };
  }

 private:
  TAccountArea* area_;  // a child of the form
};

// The log-in window's links, set before any log-in window exists.
const bool kLoginLinks = (TfrmLoginX::SetRegisterDialog(RegisterPracticeAccount),
                          TfrmLoginX::SetAgreementDialog(ShowAgreement), true);

}  // namespace

REGISTER_EXPLORER_AREA(TAccountExplorerArea, 30);
