#pragma once
// Bar periods of the history exchange and where their bars start. Both the
// dealer (building bars from minutes) and the terminal (building bars from
// live ticks) use this one rule, so a live bar and a history bar of the same
// period always start at the same second.
#include <cstdint>

// The periods the history endpoint answers, in minutes.
bool IsHistoryPeriod(int minutes);

// The start of the bar of `period` minutes that holds `time` (seconds since
// 1970, the calendar read as it stands, without a time-zone conversion).
// Intraday periods start at multiples of the period from midnight; days at
// midnight; weeks on Sunday 00:00; months on the 1st at 00:00.
int64_t PeriodStart(int64_t time, int period);
