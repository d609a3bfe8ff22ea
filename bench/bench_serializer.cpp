// Write and read of a 40-property record and of a 200-record list.
//   build/bench/bench_serializer
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Public/USerializer.h"

namespace {

// Ten each of the four kinds the record classes use.
class TWideRecord : public TRecord<TWideRecord, TCollectionItemEx> {
 public:
  // The forty fields repeat the pattern int32, double, double (registered below as DateTime) and
  // string, which gives ten of each kind. The empty initialisers give every field a defined value
  // before Fill runs.
  int32_t Field00{};
  double Field01{};
  double Field02{};
  std::string Field03{};
  int32_t Field04{};
  double Field05{};
  double Field06{};
  std::string Field07{};
  int32_t Field08{};
  double Field09{};
  double Field10{};
  std::string Field11{};
  int32_t Field12{};
  double Field13{};
  double Field14{};
  std::string Field15{};
  int32_t Field16{};
  double Field17{};
  double Field18{};
  std::string Field19{};
  int32_t Field20{};
  double Field21{};
  double Field22{};
  std::string Field23{};
  int32_t Field24{};
  double Field25{};
  double Field26{};
  std::string Field27{};
  int32_t Field28{};
  double Field29{};
  double Field30{};
  std::string Field31{};
  int32_t Field32{};
  double Field33{};
  double Field34{};
  std::string Field35{};
  int32_t Field36{};
  double Field37{};
  double Field38{};
  std::string Field39{};

  // The table is built once, on the first call, as a function-local static. Every later call
  // returns that same object, and C++ makes concurrent first calls build it only once.
  // TCollectionItemEx's table is passed to the builder as the base, and the forty Add calls follow
  // the declaration order.
  static const TPropertyTable& PropertyTable() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TWideRecord>("TWideRecord", &TCollectionItemEx::PropertyTable())
          .Add<&TWideRecord::Field00>("Field00")
          .Add<&TWideRecord::Field01>("Field01")
          .Add<&TWideRecord::Field02, TPropKind::DateTime>("Field02")
          .Add<&TWideRecord::Field03>("Field03")
          .Add<&TWideRecord::Field04>("Field04")
          .Add<&TWideRecord::Field05>("Field05")
          .Add<&TWideRecord::Field06, TPropKind::DateTime>("Field06")
          .Add<&TWideRecord::Field07>("Field07")
          .Add<&TWideRecord::Field08>("Field08")
          .Add<&TWideRecord::Field09>("Field09")
          .Add<&TWideRecord::Field10, TPropKind::DateTime>("Field10")
          .Add<&TWideRecord::Field11>("Field11")
          .Add<&TWideRecord::Field12>("Field12")
          .Add<&TWideRecord::Field13>("Field13")
          .Add<&TWideRecord::Field14, TPropKind::DateTime>("Field14")
          .Add<&TWideRecord::Field15>("Field15")
          .Add<&TWideRecord::Field16>("Field16")
          .Add<&TWideRecord::Field17>("Field17")
          .Add<&TWideRecord::Field18, TPropKind::DateTime>("Field18")
          .Add<&TWideRecord::Field19>("Field19")
          .Add<&TWideRecord::Field20>("Field20")
          .Add<&TWideRecord::Field21>("Field21")
          .Add<&TWideRecord::Field22, TPropKind::DateTime>("Field22")
          .Add<&TWideRecord::Field23>("Field23")
          .Add<&TWideRecord::Field24>("Field24")
          .Add<&TWideRecord::Field25>("Field25")
          .Add<&TWideRecord::Field26, TPropKind::DateTime>("Field26")
          .Add<&TWideRecord::Field27>("Field27")
          .Add<&TWideRecord::Field28>("Field28")
          .Add<&TWideRecord::Field29>("Field29")
          .Add<&TWideRecord::Field30, TPropKind::DateTime>("Field30")
          .Add<&TWideRecord::Field31>("Field31")
          .Add<&TWideRecord::Field32>("Field32")
          .Add<&TWideRecord::Field33>("Field33")
          .Add<&TWideRecord::Field34, TPropKind::DateTime>("Field34")
          .Add<&TWideRecord::Field35>("Field35")
          .Add<&TWideRecord::Field36>("Field36")
          .Add<&TWideRecord::Field37>("Field37")
          .Add<&TWideRecord::Field38, TPropKind::DateTime>("Field38")
          .Add<&TWideRecord::Field39>("Field39")
            .Build();
    // The reference stays valid for the life of the program because the table is static.
    return table;
  }
};

// Every property in the record's table is set through the generic setter chosen by its kind. Int32
// gets seed*7+1, String gets "XAUUSD" plus the seed, and every other kind, including double and
// DateTime, gets 1234.5678+seed. For seed 1 that is 8, "XAUUSD1" and 1235.5678.
void Fill(TWideRecord& r, int seed) {
  const auto& props = r.Properties().Properties();
  for (const auto& p : props) {
    if (p.Kind == TPropKind::Int32) SetOrdProp(r, p, seed * 7 + 1);
    else if (p.Kind == TPropKind::String) SetStrProp(r, p, "XAUUSD" + std::to_string(seed));
    else SetFloatProp(r, p, 1234.5678 + seed);
  }
}

// This times serialising one unchanged record into a reused buffer, so the allocation stays
// outside the timed loop. Each write overwrites len, and because r never changes every iteration
// writes the same length. SetBytesProcessed therefore multiplies that last len by the iteration
// count.
void BM_WriteRecord(benchmark::State& state) {
  TWideRecord r;
  Fill(r, 1);
  std::vector<uint8_t> buf(8187);
  size_t len = 0;
  for (auto _ : state) {
    r.WriteObjectToBuf(buf.data(), buf.size(), len);
    // Passing the buffer pointer to DoNotOptimize keeps the write from being treated as unused and
    // dropped.
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}
BENCHMARK(BM_WriteRecord);

// The record is written once before the loop, so only decoding is timed. Each iteration reads back
// into the same out record, and used is reset to zero every time.
void BM_ReadRecord(benchmark::State& state) {
  TWideRecord r;
  Fill(r, 1);
  std::vector<uint8_t> buf(8187);
  size_t len = 0;
  r.WriteObjectToBuf(buf.data(), buf.size(), len);
  TWideRecord out;
  for (auto _ : state) {
    size_t used = 0;
    // It passes len rather than the buffer's full size, so the reader gets exactly the bytes that
    // one write produced.
    out.ReadObjectFromBuf(buf.data(), len, used);
    benchmark::DoNotOptimize(used);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRecord);

using TWideList = TCollectionOf<TWideRecord>;

// The 200 records get seeds 0 to 199, so their values differ; record 3, for example, holds Int32
// 22 and "XAUUSD3". Items processed counts records, 200 for each timed whole-list write.
void BM_WriteList200(benchmark::State& state) {
  TWideList list("TWideList");
  for (int i = 0; i < 200; ++i) Fill(*list.Add(), i);
  // The buffer is 1 << 20, or 1,048,576 bytes, and is allocated once outside the timed loop.
  std::vector<uint8_t> buf(1 << 20);
  size_t len = 0;
  for (auto _ : state) {
    list.WriteToBuf(buf.data(), buf.size(), len);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_WriteList200);

// The list is written once before the loop, so only reading is timed. Each iteration reads the
// same len bytes into the same list in, with the flags true and false.
void BM_ReadList200(benchmark::State& state) {
  TWideList list("TWideList");
  for (int i = 0; i < 200; ++i) Fill(*list.Add(), i);
  std::vector<uint8_t> buf(1 << 20);
  size_t len = 0;
  list.WriteToBuf(buf.data(), buf.size(), len);
  TWideList in("TWideList");
  for (auto _ : state) {
    in.ReadFromBuf(buf.data(), len, true, false);
    // Passing the count to DoNotOptimize keeps the read from being discarded.
    benchmark::DoNotOptimize(in.Count());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ReadList200);

}  // namespace

// BENCHMARK_MAIN supplies main, which parses the benchmark flags and runs every benchmark
// registered above.
BENCHMARK_MAIN();
