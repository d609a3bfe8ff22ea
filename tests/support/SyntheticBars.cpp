/*
 * Generates reproducible price bars from a seeded random walk and reshapes them into the formula
 * engine's six columns, or into history bars and an encoded history reply. TBarWalk holds the
 * running price, the bar count and the last bar: Next advances all three, while Requote alters
 * only the last bar.
 */
#include "support/SyntheticBars.h"

#include <algorithm>

#include "Public/UDateTime.h"

const char* const kBarSeriesNames[kBarSeriesCount] = {"date", "time", "open",
                                                      "high", "low",  "close"};

TBarWalk::TBarWalk(const TWalkOptions& options)
    : options_(options), random_(options.Seed), price_(options.Start) {}

const TWalkBar& TBarWalk::Next() {
  ++count_;
  const double open = price_;
  // Random() - 0.5 lies in [-0.5, 0.5), so with Step 4 and Drift 0 a draw of 0.75 moves the price
  // up by 1.
  price_ += (random_.Next() - 0.5) * options_.Step + options_.Drift;
  // With FlatEvery 3, bars 3, 6 and 9 close at their open, yet price_ keeps its move and the next
  // bar opens there.
  const bool flat = options_.FlatEvery > 0 && count_ % options_.FlatEvery == 0;
  const double close = flat ? open : price_;
  // count_ is already incremented, so bar 1 falls at FirstTime and bar 3 of a 30-minute walk falls
  // at FirstTime + 3600.
  last_.Time = options_.FirstTime + int64_t{count_ - 1} * options_.PeriodMinutes * 60;
  last_.Open = open;
  last_.Close = close;
  last_.High = std::max(open, close) + random_.Next() * options_.Wick;
  last_.Low = std::min(open, close) - random_.Next() * options_.Wick;
  return last_;
}

const TWalkBar& TBarWalk::Requote() {
  last_.Close += (random_.Next() - 0.5) * options_.Step / 2;
  last_.High = std::max(last_.High, last_.Close);
  last_.Low = std::min(last_.Low, last_.Close);
  // The next Next() then opens at the requoted close.
  price_ = last_.Close;
  return last_;
}

std::vector<TWalkBar> WalkBars(int count, const TWalkOptions& options) {
  TBarWalk walk(options);
  std::vector<TWalkBar> bars;
  bars.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) bars.push_back(walk.Next());
  return bars;
}

TBarValues SeriesValues(const TWalkBar& bar) {
  const TDateTimeParts t = DecodeDateTime(UnixToDateTime(bar.Time));
  return {{t.Year * 10000.0 + t.Month * 100 + t.Day, t.Hour * 100.0 + t.Minute, bar.Open, bar.High,
           bar.Low, bar.Close}};
}

void TBarColumns::Add(const TWalkBar& bar) {
  const TBarValues v = SeriesValues(bar);
  for (int k = 0; k < kBarSeriesCount; ++k) Columns[k].push_back(v.Values[k]);
}

void TBarColumns::ReplaceLast(const TWalkBar& bar) {
  const TBarValues v = SeriesValues(bar);
  // Needs at least one bar already added, since back() is taken on every column.
  for (int k = 0; k < kBarSeriesCount; ++k) Columns[k].back() = v.Values[k];
}

TBarColumns ToColumns(const std::vector<TWalkBar>& bars) {
  TBarColumns columns;
  for (const TWalkBar& bar : bars) columns.Add(bar);
  return columns;
}

std::vector<THistoryBar> HistoryWalk(int count, int64_t firstTime, int period, double start) {
  TWalkOptions options;
  options.Start = start;
  // Moves scale with the price: start 2000 gives Step 8 and Wick 2.
  options.Step = start * 0.004;
  options.Wick = start * 0.001;
  options.PeriodMinutes = period;
  options.FirstTime = firstTime;
  std::vector<THistoryBar> out;
  for (const TWalkBar& b : WalkBars(count, options))
    out.push_back(THistoryBar{static_cast<uint32_t>(b.Time), b.Open, b.Low, b.High, b.Close, 0});
  return out;
}

std::string HistoryReply(const std::string& dSymbol, int period,
                         const std::vector<THistoryBar>& bars) {
  THistoryRequest header;
  header.DSymbol = dSymbol;
  header.Period = period;
  header.Digits = 2;
  return EncodeHistoryReply(header, bars);
}
