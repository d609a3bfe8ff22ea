#pragma once
// The quote area of the main window: the quote grid and the tile panel in one
// place, one of them shown. Both are fed with every tick, so switching shows
// current prices at once. The grid is the default; an account's choice is
// kept in user.cfg (section "QuoteBoard", the account number as the key).
#include <QStackedWidget>
#include <string>

#include "ui/quotes/UQvRateGrid.h"
#include "ui/quotes/UQvRatePanel.h"

class TQvQuoteBoard : public QStackedWidget {
  Q_OBJECT
 public:
  explicit TQvQuoteBoard(QWidget* parent = nullptr);

  TQvRateGrid& Grid() const { return *grid_; }
  TQvRatePanel& Panel() const { return *panel_; }

  void ApplyTick(const TTickRecord& tick);
  void ShowTiles(bool tiles);
  bool TilesShown() const { return currentWidget() == panel_; }

 private:
  TQvRateGrid* grid_;
  TQvRatePanel* panel_;
};

// The view an account chose, from user.cfg in `folder`: true for the tiles.
bool LoadTilesChoice(const std::string& folder, const std::string& custId);
// Keeps the choice in user.cfg (replaced atomically, other entries kept).
bool SaveTilesChoice(const std::string& folder, const std::string& custId, bool tiles,
                     std::string* error = nullptr);
