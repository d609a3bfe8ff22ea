/*
 * A base dialog that holds the application core and feeds two event sources to virtual handlers:
 * ticks from the session and trade results from the trading service. StartTickWatch arms a
 * one-second single-shot timer whose timeout connects tickApplied to TickArrived. StopTickWatch,
 * done and the destructor undo that connection, and done also drops the trade-result registration.
 * Every handler runs through Guarded, so a std::exception is logged with the dialog's object name
 * instead of escaping into Qt's event loop.
 */
#include "ui/UBaseDlgEx.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"
#include "client/UAppDM.h"
#include "client/UClientTrading.h"
#include "client/UTradingSession.h"
#include "ui/UQtTranslate.h"

namespace {
// An exception from a handler is logged; the dialog goes on.
template <class Fn>
void Guarded(const QDialog& dialog, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // Logs as "objectName.handler: message"; only std::exception is caught.
    LogFmt("%s.%s: %s", dialog.objectName().toStdString().c_str(), what, e.what());
  }
}
}  // namespace

TfrmBaseDlgEx::TfrmBaseDlgEx(TAppDM& core, QWidget* parent)
    : QDialog(parent),
      core_(core),
      timer1_(new QTimer(this)) {
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(1000);
  timer1_->setSingleShot(true);
  // The subscription starts only when the timer fires, so stopping within the first second means
  // it is never connected.
  connect(timer1_, &QTimer::timeout, this, [this] {
    // The connection handle is kept for StopTickWatch to disconnect; the bool argument of
    // tickApplied is ignored.
    ticks_ = connect(core_.Session.get(), &TTradingSession::tickApplied, this,
                     [this](const TTickRecord& tick, bool) {
                       Guarded(*this, "TickArrived", [&] { TickArrived(tick); });
                     });
    watching_ = true;
  });
}

TfrmBaseDlgEx::~TfrmBaseDlgEx() {
  StopTickWatch();
}

void TfrmBaseDlgEx::FormCreated() {
  TranslateWidget(Resources(), *this);
  InitTexts();
}

std::string TfrmBaseDlgEx::ResText(const std::string& key, const std::string& defaultText) const {
  return Resources().GetText("", key, defaultText);
}

QString TfrmBaseDlgEx::ResQText(const std::string& key, const std::string& defaultText) const {
  return QString::fromStdString(ResText(key, defaultText));
}

TSYSResources& TfrmBaseDlgEx::Resources() const {
  return *core_.Resources;
}
TProducts& TfrmBaseDlgEx::Products() const {
  return *core_.Products;
}
TCustomerItem& TfrmBaseDlgEx::Customer() const {
  return *core_.Customer;
}
TClientTrading& TfrmBaseDlgEx::Trading() const {
  return *core_.Trading;
}

void TfrmBaseDlgEx::StartTickWatch() {
  timer1_->start();
}

void TfrmBaseDlgEx::StopTickWatch() {
  timer1_->stop();
  // watching_ prevents disconnecting a connection that was never made, so repeated calls do
  // nothing.
  if (!watching_) return;
  disconnect(ticks_);
  watching_ = false;
}

void TfrmBaseDlgEx::done(int result) {
  StopTickWatch();
  // Resetting the registration ends the delivery of trade results before the dialog closes.
  sink_.reset();
  QDialog::done(result);
}

void TfrmBaseDlgEx::TickArrived(const TTickRecord&) {}

void TfrmBaseDlgEx::TradeResult(const TTradeResult&) {}

void TfrmBaseDlgEx::BecomeTradeResultSink() {
  // Replaces any earlier registration of this dialog, which stays the receiver until done resets
  // sink_.
  sink_ = Trading().RegisterTradeResultSink(
      [this](const TTradeResult& result) {
        Guarded(*this, "TradeResult", [&] { TradeResult(result); });
      },
      [this](const TOrderOutcome& outcome) {
        Guarded(*this, "OrderOutcome", [&] { OrderOutcome(outcome); });
      });
}

void TfrmBaseDlgEx::RunRequest(QPushButton& button,
                               const std::function<bool(std::string& error)>& request) {
  // The request runs within this call on the GUI thread, so the disabled button and the wait
  // cursor last only as long as the request. The cursor is restored before any message is shown.
  button.setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  const bool done = request(error);
  QApplication::restoreOverrideCursor();
  button.setEnabled(true);
  if (done)
    accept();
  else
    ShowInfo(this, error);
}
