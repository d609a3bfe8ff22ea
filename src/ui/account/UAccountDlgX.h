#pragma once
// "账户信息": the logged-in account's figures, read-only, refilled on every
// tick after which the account's figures were recomputed.
#include <QDialog>
#include <memory>
#include <vector>

class QLineEdit;
class TCustomerItem;
class TSYSResources;
class TTickContainer;
class TTickUpdateObserver;

class TfrmAccountDlgX : public QDialog {
  Q_OBJECT
 public:
  TfrmAccountDlgX(TSYSResources& resources, TCustomerItem& customer, TTickContainer& ticks,
                  QWidget* parent = nullptr);
  ~TfrmAccountDlgX() override;

  void FillFields();
  // The field showing a customer property ("Balance", "usedMrg" ...).
  QLineEdit* Field(const char* property) const;

 private:
  TCustomerItem& customer_;
  TTickContainer& ticks_;
  std::unique_ptr<TTickUpdateObserver> observer_;
  std::vector<std::pair<const char*, QLineEdit*>> fields_;
  bool refillQueued_ = false;
};
