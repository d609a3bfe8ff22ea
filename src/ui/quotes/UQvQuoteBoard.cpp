/*
 * Stacks the quote grid and the tile panel in one widget, passes every tick to both, and stores
 * each account's choice between them. The constructor creates both views and shows the grid first;
 * ShowTiles switches between them. LoadTilesChoice and SaveTilesChoice read and write one entry
 * per account under the QuoteBoard section of user.cfg, and turn away account numbers that
 * TClientConfig rejects as keys.
 */
#include "ui/quotes/UQvQuoteBoard.h"

#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/UIniFile.h"

namespace {

constexpr const char* kSection = "QuoteBoard";

std::string UserConfigPath(const std::string& folder) {
  return JoinPath({folder, kUserConfigFileName});
}

}  // namespace

TQvQuoteBoard::TQvQuoteBoard(QWidget* parent)
    : QStackedWidget(parent), grid_(new TQvRateGrid), panel_(new TQvRatePanel) {
  setObjectName(QStringLiteral("quoteBoard"));
  addWidget(grid_);
  addWidget(panel_);
  setCurrentWidget(grid_);
}

void TQvQuoteBoard::ApplyTick(const TTickRecord& tick) {
  grid_->ApplyTick(tick);
  panel_->ApplyTick(tick);
}

void TQvQuoteBoard::ShowTiles(bool tiles) {
  // The grid is cast to QWidget so that both branches of the conditional have the same type.
  setCurrentWidget(tiles ? static_cast<QWidget*>(panel_) : grid_);
  // The panel lays its tiles out for the width it has once it is shown.
  if (tiles) panel_->Arrange();
}

bool LoadTilesChoice(const std::string& folder, const std::string& custId) {
  // An account that cannot be remembered always gets the grid.
  if (!TClientConfig::IsRememberableAccount(custId)) return false;
  const TIniFile ini(UserConfigPath(folder));
  // A missing file or entry reads as "grid". Any stored value other than "tiles" also gives the
  // grid.
  return ini.ReadString(kSection, custId, "grid") == "tiles";
}

bool SaveTilesChoice(const std::string& folder, const std::string& custId, bool tiles,
                     std::string* error) {
  if (!TClientConfig::IsRememberableAccount(custId)) {
    if (error) *error = "account number cannot be a key";
    return false;
  }
  TIniFile ini(UserConfigPath(folder));
  ini.WriteString(kSection, custId, tiles ? "tiles" : "grid");
  return ini.UpdateFile(error);
}
