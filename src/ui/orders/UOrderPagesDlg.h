#pragma once
// The pages an order dialog goes through after its input page: waiting for
// the trade result (the dialog cannot be closed from its frame then), done
// and failed. The new-order and the position dialogs build on it.
#include <QString>
#include <string>

#include "ui/UBaseDlgEx.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

class TfrmOrderPagesDlg : public TfrmBaseDlgEx {
  Q_OBJECT

 public:
  TfrmOrderPagesDlg(TAppDM& core, QWidget* parent);

  QWidget* CurrentPage() const;
  bool IsWaiting() const;

  void reject() override;  // not while an order is in flight

 protected:
  // The stack the dialog lays out; input pages are added by the dialog.
  QStackedWidget& Pages() const { return *pages_; }
  void ShowInputPage(QWidget& page, QPushButton& submit);
  // After a send: the waiting page when it went out, else the failed page
  // with the service's error text.
  void ShowSent(bool sent, const std::string& errorText);
  void ShowFailed(const QString& text);

  // Called for an executed result while waiting; the done page's text.
  virtual std::string DoneText(const TTradeResult& result) = 0;
  // "确定" on the failed page: back to the input page.
  virtual void ReturnToInput() = 0;

  // A stale price (its link down or stalled, or no tick for too long): the
  // failed page says so and true is returned, so no market order goes out
  // at it; the trader submits again once prices are fresh. (Without the
  // trading link the send itself fails and says so.)
  bool RefusedAsStale(const std::string& symbol);
  // How a price is shown: greyed, with its age, while stale.
  void ShowDialogPrice(QLabel& label, const std::string& symbol, const QString& price,
                       const QColor& color);
  // Runs every second, so a price that stops moving is seen to age.
  virtual void RefreshPrices() {}

  void TradeResult(const TTradeResult& result) override;
  // Unknown: the waiting page says so and stays; then the done page with the
  // ticket found, or the failed page.
  void OrderOutcome(const TOrderOutcome& outcome) override;

 private:
  void ShowPage(QWidget& page, QPushButton* defaultButton);
  void AskCancelWaiting();

  QStackedWidget* pages_;
  QWidget* pgWaiting_;
  QWidget* pgDone_;
  QWidget* pgFailed_;
  QLabel* lblDoneText_;
  QLabel* lblFailedText_;
  QPushButton* btnDoneOk_;
  QPushButton* btnFailedOk_;
  QPushButton* btnWaitingCancel_;
  QLabel* lblWaiting_;
  QString waitingText_;
};
