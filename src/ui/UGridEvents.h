#pragma once
// The events the quote board and the account grids raise; the window that
// holds a view assigns the ones it serves. Sender is the view (or the tile)
// that raised the event.
#include <functional>
#include <string>

#include "ui/UTypes.h"

class QObject;

using TOnSymbolTradeEvent =
    std::function<void(QObject* sender, const std::string& symbol, TTradeType tradeType)>;
using TOnSymbolEvent = std::function<void(QObject* sender, const std::string& symbol)>;

using TOnBillEvent = std::function<void(QObject* sender, const std::string& billId)>;
using TOnBillStopLimit =
    std::function<void(QObject* sender, const std::string& billId, TTradePendType atptype)>;
using TOnBillSelectedEvent =
    std::function<void(QObject* sender, const std::string& billId, const std::string& sType)>;

// "USDCNY" and "USDX" are reference rates: shown, never charted.
bool IsReferenceRate(const std::string& symbol);
