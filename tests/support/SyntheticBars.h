#pragma once
// Synthetic price bars for tests, benchmarks and fuzz targets: a seeded
// random walk that gives the same bars on every machine and library, as
// plain bars, as the formula engine's six series and as a history reply.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/UHistoryWire.h"

// A small linear congruential generator: numbers in [0, 1), the same
// sequence everywhere for one seed.
class TSeededRandom {
 public:
  explicit TSeededRandom(uint32_t seed) : seed_(seed) {}
  double Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<double>((seed_ >> 8) % 10000) / 10000.0;
  }

 private:
  uint32_t seed_;
};

struct TWalkOptions {
  uint32_t Seed = 11;
  double Start = 1900;           // the first bar's open
  double Step = 4;               // a bar's close lies within half of this of its open
  double Drift = 0;              // added to every bar's move
  double Wick = 1;               // high and low reach up to this beyond open and close
  int FlatEvery = 0;             // every n-th bar closes at its open (0: none)
  int PeriodMinutes = 30;
  int64_t FirstTime = 1325494800;  // 2012-01-02 09:00 UTC
};

struct TWalkBar {
  int64_t Time = 0;  // Unix seconds
  double Open = 0, High = 0, Low = 0, Close = 0;
};

class TBarWalk {
 public:
  explicit TBarWalk(const TWalkOptions& options = {});
  // The bar after the last one.
  const TWalkBar& Next();
  // The last bar again, its close moved as a tick moves it (high and low
  // follow); Next() before it.
  const TWalkBar& Requote();
  const TWalkBar& Last() const { return last_; }
  // A number in [0, 1) from the walk's own sequence.
  double Random() { return random_.Next(); }

 private:
  TWalkOptions options_;
  TSeededRandom random_;
  TWalkBar last_;
  double price_;
  int count_ = 0;
};

std::vector<TWalkBar> WalkBars(int count, const TWalkOptions& options = {});

// The formula engine's bar series, in this order.
enum TBarSeries { bsDate, bsTime, bsOpen, bsHigh, bsLow, bsClose, kBarSeriesCount };
extern const char* const kBarSeriesNames[kBarSeriesCount];  // "date", "time", ...

// One bar as the six series hold it: date as YYYYMMDD and time as HHMM, UTC.
struct TBarValues {
  double Values[kBarSeriesCount];
};
TBarValues SeriesValues(const TWalkBar& bar);

struct TBarColumns {
  std::vector<double> Columns[kBarSeriesCount];
  void Add(const TWalkBar& bar);
  void ReplaceLast(const TWalkBar& bar);
  size_t Size() const { return Columns[bsClose].size(); }
  const std::vector<double>& Open() const { return Columns[bsOpen]; }
  const std::vector<double>& High() const { return Columns[bsHigh]; }
  const std::vector<double>& Low() const { return Columns[bsLow]; }
  const std::vector<double>& Close() const { return Columns[bsClose]; }
};
TBarColumns ToColumns(const std::vector<TWalkBar>& bars);

// A walk of `period`-minute bars from firstTime around `start`, its moves
// scaled to the price, as the history endpoint sends bars; and the reply
// carrying such bars.
std::vector<THistoryBar> HistoryWalk(int count, int64_t firstTime, int period = 30,
                                     double start = 2000);
std::string HistoryReply(const std::string& dSymbol, int period,
                         const std::vector<THistoryBar>& bars);
