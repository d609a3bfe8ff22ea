/*
 * Maps chart periods in minutes to labels, date styles and display names, and decides which bar a
 * tick belongs to. The label table, the style switch and the name switches are kept separately, so
 * a period added to one must be checked against the others. BarStart and SameBar defer to
 * IsHistoryPeriod and PeriodStart for the bar grid.
 */
#include "chart/UChartPeriods.h"

#include "chart/UChartTexts.h"

#include "protocol/UBarPeriods.h"

namespace {
// Ordered by minutes. 120 (H2) has a label here but no style of its own, so PeriodStyle draws it
// as wsMin30.
constexpr TChartPeriod kPeriods[] = {{1, "M1"},    {5, "M5"},     {10, "M10"},  {15, "M15"},
                                     {30, "M30"},  {60, "H1"},    {120, "H2"},  {240, "H4"},
                                     {1440, "D1"}, {10080, "W1"}, {43200, "MN"}};
}  // namespace

std::span<const TChartPeriod> ChartPeriods() {
  return kPeriods;
}

// Linear search; e.g. 3 minutes is not in the table and gives an empty label.
std::string PeriodLabel(int minutes) {
  for (const TChartPeriod& p : kPeriods)
    if (p.Minutes == minutes) return p.Label;
  return {};
}

// 0 is the tick period; unmatched minutes, 120 among them, fall through to wsMin30.
TZhouQi PeriodStyle(int minutes) {
  switch (minutes) {
    case 0:
      return TZhouQi::wsFenBi;
    case 1:
      return TZhouQi::wsMin1;
    case 5:
      return TZhouQi::wsMin5;
    case 10:
      return TZhouQi::wsMin10;
    case 15:
      return TZhouQi::wsMin15;
    case 30:
      return TZhouQi::wsMin30;
    case 60:
      return TZhouQi::wsH1;
    case 240:
      return TZhouQi::wsH4;
    case 1440:
      return TZhouQi::wsDay;
    case 10080:
      return TZhouQi::wsWeek;
    case 43200:
      return TZhouQi::wsMonth;
    default:
      return TZhouQi::wsMin30;
  }
}

std::string PeriodName(TZhouQi style) {
  switch (style) {
    case TZhouQi::wsMin1:
      return "1分钟";
    case TZhouQi::wsMin5:
      return "5分钟";
    case TZhouQi::wsMin10:
      return "10分钟";
    case TZhouQi::wsMin15:
      return "15分钟";
    case TZhouQi::wsMin30:
      return "30分钟";
    case TZhouQi::wsH1:
      return "1小时";
    case TZhouQi::wsH4:
      return "4小时";
    case TZhouQi::wsDay:
      return "日线";
    case TZhouQi::wsWeek:
      return "周线";
    case TZhouQi::wsMonth:
      return "月线";
    case TZhouQi::wsFenBi:
      return "分笔线";
    case TZhouQi::wsNone:
      break;
  }
  return {};
}

std::string PeriodCaption(TZhouQi style) {
  const char* key = "";
  switch (style) {
    case TZhouQi::wsMin1:
      key = "PeriodM1";
      break;
    case TZhouQi::wsMin5:
      key = "PeriodM5";
      break;
    case TZhouQi::wsMin10:
      key = "PeriodM10";
      break;
    case TZhouQi::wsMin15:
      key = "PeriodM15";
      break;
    case TZhouQi::wsMin30:
      key = "PeriodM30";
      break;
    case TZhouQi::wsH1:
      key = "PeriodH1";
      break;
    case TZhouQi::wsH4:
      key = "PeriodH4";
      break;
    case TZhouQi::wsDay:
      key = "PeriodD1";
      break;
    case TZhouQi::wsWeek:
      key = "PeriodW1";
      break;
    case TZhouQi::wsMonth:
      key = "PeriodMN";
      break;
    case TZhouQi::wsFenBi:
      key = "PeriodTicks";
      break;
    case TZhouQi::wsNone:
      return {};
  }
  // PeriodName is passed as the default text for the key.
  return ChartText(key, PeriodName(style));
}

// Ticks (wsFenBi) count as intraday; wsNone does not.
bool IsIntradayStyle(TZhouQi style) {
  return style != TZhouQi::wsDay && style != TZhouQi::wsWeek && style != TZhouQi::wsMonth &&
         style != TZhouQi::wsNone;
}

int64_t BarStart(int period, int64_t time) {
  return IsHistoryPeriod(period) ? PeriodStart(time, period) : time;
}

bool SameBar(int period, int64_t barTime, int64_t tickTime) {
  if (!IsHistoryPeriod(period)) return false;
  // Compares period starts, not raw times. A tick in the bar's period, or in any earlier one,
  // extends the bar; a tick in a later period starts a new bar. For a period without bars of its
  // own, each tick starts a new bar.
  return PeriodStart(tickTime, period) <= PeriodStart(barTime, period);
}
