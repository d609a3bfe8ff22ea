#pragma once
// The base of the terminal's dialogs: resource texts, the application core's
// objects, the session's ticks from a second after they are asked for until
// the dialog closes, and the trade results of the orders the dialog sent.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "client/UClientTrading.h"
#include "protocol/UTradeWire.h"

class QPushButton;
class QTimer;
class TAppDM;
class TSYSResources;
class TProducts;
class TCustomerItem;
class TClientTrading;
class TTradeResultSinkRegistration;
struct TTickRecord;

class TfrmBaseDlgEx : public QDialog {
  Q_OBJECT

 public:
  TfrmBaseDlgEx(TAppDM& core, QWidget* parent);
  ~TfrmBaseDlgEx() override;

  // The global resource text of `key`.
  std::string ResText(const std::string& key, const std::string& defaultText) const;
  QString ResQText(const std::string& key, const std::string& defaultText) const;

  TAppDM& Core() const { return core_; }
  TSYSResources& Resources() const;
  TProducts& Products() const;
  TCustomerItem& Customer() const;
  TClientTrading& Trading() const;

  // Prices reach TickArrived from about a second after this call.
  void StartTickWatch();
  void StopTickWatch();
  bool Watching() const { return watching_; }

  // Closing (accept, reject, the frame) ends the price subscription and the
  // trade-result registration, so nothing reaches a closed dialog.
  void done(int result) override;

 protected:
  // Each dialog calls this at the end of its constructor: the form's texts
  // come from the resources, then InitTexts runs.
  void FormCreated();
  virtual void InitTexts() {}
  // Every accepted tick while the dialog watches prices.
  virtual void TickArrived(const TTickRecord& tick);
  // A trade result while this dialog is the trading service's receiver.
  virtual void TradeResult(const TTradeResult& result);
  // What became of an order of this dialog whose result did not come.
  virtual void OrderOutcome(const TOrderOutcome&) {}
  // Makes this dialog the receiver of trade results until it closes.
  void BecomeTradeResultSink();
  // Runs a request answered within the call with `button` disabled and the
  // wait cursor: success closes the dialog with OK, failure shows the text.
  void RunRequest(QPushButton& button, const std::function<bool(std::string& error)>& request);

 private:
  TAppDM& core_;
  QTimer* timer1_;
  QMetaObject::Connection ticks_;
  std::unique_ptr<TTradeResultSinkRegistration> sink_;
  bool watching_ = false;
};
