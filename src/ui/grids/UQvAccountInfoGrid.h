#pragma once
// The account panel: number and name, then the account's figures, refilled
// on every tick that moves a position.
#include <mutex>

#include "ui/UQvColGrid.h"
#include "ui/models/UAccountGridModel.h"

class TCustomerItem;

class TQvAccountInfoGrid : public TQvColGrid {
  Q_OBJECT
 public:
  explicit TQvAccountInfoGrid(QWidget* parent = nullptr);

  // Stores the customer (not owned) and fills every cell.
  void SetCustomer(TCustomerItem* customer);
  void Refresh();
  // Refills the figures, leaving the account number alone.
  void ApplyTick();
  TAccountGridModel& Account() const { return *rows_; }

  // The header cell and the labels of the figure rows are the grid's titles.
  void LoadTitles() override;
  // Bold header; the blue look hides the selection and has a taller header.
  void ApplyLook(const TGridLook& look) override;

 private:
  void Fill(bool withAccount);

  TAccountGridModel* rows_;
  TCustomerItem* customer_ = nullptr;
  std::recursive_mutex lock_;
};
