#pragma once
// The bars of one chart: filled from a history reply, then kept current by
// the live ticks of the chart's symbol.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/UTickRecord.h"
#include "protocol/UHistoryWire.h"

struct TChartData {
  double Bid = 0;  // the last tick's bid and ask; 0 for history bars
  double Ask = 0;
  uint32_t Time = 0;  // start of the bar's period, seconds since 1970
  double Open = 0, Low = 0, High = 0, Close = 0;
  uint64_t Extra = 0;  // carried from the wire, unused
};

// The most bars a chart holds; a longer reply keeps its most recent bars.
inline constexpr int kMaxChartBars = 1501;
// History bars older than this many years are dropped.
inline constexpr int kHistoryYears = 5;

class TChartBarList {
 public:
  // After a reply replaced the bars.
  std::function<void(TChartBarList& list)> OnHistoryLoaded;
  // After a tick extended the last bar or opened a new one.
  std::function<void(const TTickRecord& tick, bool newBar, const TChartData& bar)> OnBarChanged;

  // The price-store symbol ticks are matched against.
  std::string Symbol;

  // The request the next reply has to answer.
  void SetRequest(const THistoryRequest& request) { request_ = request; }
  const THistoryRequest& Request() const { return request_; }
  int Period() const { return request_.Period; }

  // Replaces the bars with those of a reply to the current request, `now`
  // being the local clock in seconds. A message shorter than the header, or
  // one answering another symbol or period (a late reply), changes nothing
  // and returns false.
  bool ApplyReply(std::string_view message, int64_t now);
  // Puts a tick of the chart's symbol into the last bar or a new one; false
  // for another symbol or while there are no bars.
  bool ApplyTick(const TTickRecord& tick);

  // Drops the oldest bars beyond `count`.
  void KeepRecent(int count);

  int Count() const { return static_cast<int>(bars_.size()); }
  // Null outside the list.
  const TChartData* Bar(int index) const;
  const TChartData* Last() const { return bars_.empty() ? nullptr : &bars_.back(); }
  const std::vector<TChartData>& Items() const { return bars_; }

 private:
  THistoryRequest request_;
  std::vector<TChartData> bars_;
};

// The calendar fields of a bar time as the chart's series hold them:
// YYYYMMDD and HHMM.
int BarDateNumber(int64_t time);
int BarTimeNumber(int64_t time);

// The earliest bar time a reply keeps at `now` (five calendar years back).
int64_t OldestHistoryTime(int64_t now);
