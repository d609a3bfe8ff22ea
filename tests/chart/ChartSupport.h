#pragma once
// Bars for chart tests: the synthetic walk, and feeding it to a chart control.
#include <vector>

#include "support/SyntheticBars.h"

class TGP;

// Feeds date, time, open, high, low and close, running the panes.
void FeedBars(TGP& chart, const std::vector<THistoryBar>& bars);
