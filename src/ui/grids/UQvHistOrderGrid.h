#pragma once
// The account's closed trades, each ticket marked with a rising or falling
// arrow by its profit.
#include "ui/UQvColGrid.h"
#include "ui/models/UHistGridModel.h"

class TCustHistorys;
class TProducts;

class TQvHistOrderGrid : public TQvColGrid {
  Q_OBJECT
 public:
  explicit TQvHistOrderGrid(QWidget* parent = nullptr);

  TProducts* Products = nullptr;  // not owned

  void SetHistorys(TCustHistorys* historys);
  void Reload();
  THistGridModel& Trades() const { return *rows_; }

 private:
  THistGridModel* rows_;
  TCustHistorys* historys_ = nullptr;
};
