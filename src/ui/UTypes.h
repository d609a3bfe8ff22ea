#pragma once
// Enumerations the trading screens share.

// The side a trade is asked for; ttAll leaves the choice to the dialog,
// which then offers buying.
enum class TTradeType { ttSell, ttBuy, ttAll };

// The kind of a pending order.
enum class TTradePendType { tpStop, tpLimit };
