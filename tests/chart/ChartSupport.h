#pragma once
// Bars for chart tests: a seeded random walk of 30-minute bars, as a
// history reply and as the series a chart control is fed.
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/UHistoryWire.h"

class TGP;

std::vector<THistoryBar> WalkBars(int count, int64_t firstTime, int period = 30,
                                  double start = 2000);
// The reply a history endpoint would send for the bars.
std::string WalkReply(const std::string& dSymbol, int period, const std::vector<THistoryBar>& bars);
// Feeds date, time, open, high, low and close, running the panes.
void FeedBars(TGP& chart, const std::vector<THistoryBar>& bars);
