#pragma once
// Chart periods: their labels, the chart's period styles and names, and the
// rule that decides which bar a tick belongs to.
#include <cstdint>
#include <span>
#include <string>

// The period style the chart control labels its dates by.
enum class TZhouQi {
  wsMin1,
  wsMin5,
  wsMin10,
  wsMin15,
  wsMin30,
  wsH1,
  wsH4,
  wsDay,
  wsWeek,
  wsMonth,
  wsFenBi,
  wsNone
};

struct TChartPeriod {
  int Minutes;
  const char* Label;  // tab captions and the main window's period actions
};

inline constexpr int kDefaultChartPeriod = 30;

// M1, M5, M10, M15, M30, H1, H2, H4, D1, W1, MN.
std::span<const TChartPeriod> ChartPeriods();
// "M30" for 30; empty for minutes not in the table.
std::string PeriodLabel(int minutes);
// The style of 1, 5, 10, 15, 30, 60, 240, 1440, 10080, 43200 and 0 (ticks);
// any other period is drawn as wsMin30.
TZhouQi PeriodStyle(int minutes);
// The descriptive name the chart shows ("30分钟"); empty for wsNone.
std::string PeriodName(TZhouQi style);
// The name the chart shows in the language chosen (PeriodName in Chinese);
// PeriodName stays the name in file names.
std::string PeriodCaption(TZhouQi style);
bool IsIntradayStyle(TZhouQi style);

// The start of the bar of `period` minutes holding `time`; for a period that
// has no bars of its own (ticks), the time itself.
int64_t BarStart(int period, int64_t time);
// Whether a tick at `tickTime` extends the bar that starts at `barTime`. A
// tick stamped before that bar's period (a clock that stepped back) extends
// it too, so bars never go back in time.
bool SameBar(int period, int64_t barTime, int64_t tickTime);
