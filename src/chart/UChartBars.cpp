/*
 * Keeps one chart's bars. ApplyReply replaces them with a decoded history reply that matches the
 * current request, dropping bars older than the five-year cutoff or with a zero price, sorting by
 * time and keeping the newest kMaxChartBars. ApplyTick then updates the last bar, or opens a new
 * one, from each tick of the chart's symbol. Both report through OnHistoryLoaded or OnBarChanged.
 * SetRequest must come before the reply it expects, and ticks change nothing until a reply has
 * left at least one bar.
 */
#include "chart/UChartBars.h"

#include <algorithm>

#include "Public/UDateTime.h"
#include "Public/UStrings.h"
#include "chart/UChartPeriods.h"

namespace {
// The symbol part a tick is matched by: at most 8 characters, up to a NUL.
std::string_view TickSymbol(std::string_view symbol) {
  // find returns npos when there is no NUL, so the min caps the cut at 8; "EURUSDXYZ" and
  // "EURUSDXY" therefore match.
  symbol = symbol.substr(0, std::min(symbol.find('\0'), size_t{8}));
  return symbol;
}
}  // namespace

int BarDateNumber(int64_t time) {
  // Days to a civil date, in whole numbers (no rounding of fractions of a day).
  int64_t z = (time >= 0 ? time : time - 86399) / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Worked through for time 0: z is 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, so day is
  // 1, month 1 and year 1970, giving 19700101.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  return static_cast<int>(year * 10000 + month * 100 + day);
}

int BarTimeNumber(int64_t time) {
  // The double modulo keeps negative times in 0..86399: -60 becomes 86340, which is 2359.
  const int64_t seconds = ((time % 86400) + 86400) % 86400;
  // Hours times 100 plus minutes: 3723 seconds gives 1*100 + 2 = 102, that is 01:02.
  return static_cast<int>(seconds / 3600 * 100 + seconds % 3600 / 60);
}

int64_t OldestHistoryTime(int64_t now) {
  TDateTimeParts p = DecodeDateTime(UnixToDateTime(now));
  // 29 February of a leap year has no twin five years back.
  int day = p.Month == 2 && p.Day == 29 ? 28 : p.Day;
  return DateTimeToUnix(
      EncodeDateTime(p.Year - kHistoryYears, p.Month, day, p.Hour, p.Minute, p.Second));
}

bool TChartBarList::ApplyReply(std::string_view message, int64_t now) {
  THistoryReply reply;
  if (!DecodeHistoryReply(message, reply)) return false;
  // The symbols are compared with SameText and the periods exactly; the bars are only cleared
  // after this check, so a late reply for another chart leaves them untouched.
  if (!SameText(reply.Header.DSymbol, request_.DSymbol) || reply.Header.Period != request_.Period)
    return false;

  const int64_t oldest = OldestHistoryTime(now);
  bars_.clear();
  bars_.reserve(reply.Bars.size());
  for (const THistoryBar& b : reply.Bars) {
    // A bar is skipped when it is older than the cutoff or any of its four prices is 0. If every
    // bar is skipped, the list ends empty and ApplyTick refuses ticks until the next reply.
    if (b.Time < oldest || b.Open == 0 || b.Low == 0 || b.High == 0 || b.Close == 0) continue;
    bars_.push_back(TChartData{0, 0, b.Time, b.Open, b.Low, b.High, b.Close, b.Extra});
  }
  // The stable sort keeps the reply's order among bars with equal times.
  std::stable_sort(bars_.begin(), bars_.end(),
                   [](const TChartData& a, const TChartData& b) { return a.Time < b.Time; });
  // Runs after the sort, so the bars dropped are the oldest ones.
  KeepRecent(kMaxChartBars);
  if (OnHistoryLoaded) OnHistoryLoaded(*this);
  return true;
}

bool TChartBarList::ApplyTick(const TTickRecord& tick) {
  // Symbols are compared only on their first 8 characters, up to a NUL, on both sides.
  if (bars_.empty() || !SameText(TickSymbol(tick.Symbol), TickSymbol(Symbol))) return false;
  TChartData& last = bars_.back();
  // The tick falls inside the last bar's period, so it updates that bar in place.
  if (SameBar(request_.Period, last.Time, tick.Time)) {
    last.Bid = tick.Bid;
    last.Ask = tick.Ask;
    if (tick.Bid > last.High) last.High = tick.Bid;
    // A Low of 0 counts as unset, so the first tick sets it.
    if (last.Low == 0 || tick.Bid < last.Low) last.Low = tick.Bid;
    last.Close = tick.Bid;
    if (OnBarChanged) OnBarChanged(tick, false, last);
    return true;
  }
  TChartData bar;
  bar.Bid = tick.Bid;
  bar.Ask = tick.Ask;
  // The new bar starts at the beginning of its period rather than at the tick's own time.
  bar.Time = static_cast<uint32_t>(BarStart(request_.Period, tick.Time));
  bar.Open = bar.Low = bar.High = bar.Close = tick.Bid;
  bars_.push_back(bar);
  if (OnBarChanged) OnBarChanged(tick, true, bars_.back());
  return true;
}

const TChartData* TChartBarList::Bar(int index) const {
  // Any index outside 0..Count()-1, negative ones included, gives null.
  return index >= 0 && index < Count() ? &bars_[static_cast<size_t>(index)] : nullptr;
}

void TChartBarList::KeepRecent(int count) {
  // Erases from the front: with 2000 bars and a count of 1501, the first 499 go.
  if (Count() > count) bars_.erase(bars_.begin(), bars_.end() - count);
}
