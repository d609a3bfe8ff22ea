#pragma once
// "账户信息": the logged-in account's figures, read-only, refilled on every
// tick after which the account's figures were recomputed.
#include <vector>

#include "ui/UBaseDlgEx.h"

class QLineEdit;

class TfrmAccountDlgX : public TfrmBaseDlgEx {
  Q_OBJECT
 public:
  explicit TfrmAccountDlgX(TAppDM& core, QWidget* parent = nullptr);

  void FillFields();
  // The field showing a customer property ("Balance", "usedMrg" ...).
  QLineEdit* Field(const char* property) const;

 protected:
  // After a tick that recomputed the figures, a refill is queued, so the
  // ticks of one burst fill the fields once.
  void TickArrived(const TTickRecord& tick) override;

 private:
  std::vector<std::pair<const char*, QLineEdit*>> fields_;
  bool refillQueued_ = false;
};
