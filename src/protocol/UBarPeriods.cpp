/*
 * Maps a Unix time and a bar period in minutes to the second its bar starts, and checks a period
 * against the fixed list of history periods. Days, weeks and months are worked out from day
 * counts; intraday periods use plain floor division.
 */
#include "protocol/UBarPeriods.h"

#include <algorithm>
#include <iterator>

#include "Public/UDateTime.h"

namespace {
constexpr int kPeriods[] = {1, 5, 10, 15, 30, 60, 120, 240, 1440, 10080, 43200};

int64_t FloorDiv(int64_t a, int64_t b) {
  // Rounds toward negative infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, so a
  // time before 1970 falls in the previous day.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of the first day of the month holding `days`.
int64_t MonthStartDays(int64_t days) {
  TDateTimeParts p = DecodeDateTime(kUnixEpochDays + static_cast<double>(days));
  return static_cast<int64_t>(EncodeDateTime(p.Year, p.Month, 1) - kUnixEpochDays);
}
}  // namespace

bool IsHistoryPeriod(int minutes) {
  return std::find(std::begin(kPeriods), std::end(kPeriods), minutes) != std::end(kPeriods);
}

int64_t PeriodStart(int64_t time, int period) {
  int64_t days = FloorDiv(time, 86400);
  switch (period) {
    case 1440:
      return days * 86400;
    case 10080:  // 1970-01-04 was a Sunday
      // Shifting by 3 days aligns weeks on day 3, a Sunday; e.g. day 2 gives FloorDiv(-1, 7) = -1,
      // so -7 + 3 = -4, the Sunday before.
      return (FloorDiv(days - 3, 7) * 7 + 3) * 86400;
    case 43200:
      return MonthStartDays(days) * 86400;
    default:
      return FloorDiv(time, int64_t{period} * 60) * period * 60;
  }
}
