#pragma once
// The one road to the order dialogs from the main window, its views, its
// actions and its keys. Each call creates the dialog for one use, runs it
// modally and returns true when it closed with OK. Nothing opens for a
// customer who may not trade or for a product that does not trade now.
#include <string>

#include "ui/UTypes.h"

class QWidget;
class TAppDM;

// The customer may trade (bCanTrade 1).
bool TradingAllowed(const TAppDM& core);
// Pending orders are offered (the system parameter DisablePendBill is off).
bool PendingOrdersAllowed(const TAppDM& core);

// The new-order dialog on its market page, `side` preselected (buying for
// ttAll); without a symbol on the first product it offers.
bool OpenNewOrder(TAppDM& core, QWidget* parent, const std::string& symbol, TTradeType side);
// The new-order dialog on its pending page.
bool OpenNewPendingOrder(TAppDM& core, QWidget* parent, const std::string& symbol, TTradeType side);
// The position dialog closing the position at market; nothing when the bill
// is not an open position.
bool OpenClosePosition(TAppDM& core, QWidget* parent, const std::string& billId);
// The position dialog on its stop/limit page; nothing when the bill is not
// an open position.
bool OpenPositionStopLimit(TAppDM& core, QWidget* parent, const std::string& billId);
// The pending-order dialog; when the bill is no longer a pending order the
// customer is told so.
bool OpenPendingOrder(TAppDM& core, QWidget* parent, const std::string& billId);
// The ticket of the first open position, or empty.
std::string FirstPositionId(const TAppDM& core);
