// What a record from the server may hold: lists that break a record rule or
// grow beyond their cap are refused whole with one log line per record kind,
// and a product held by its symbol survives a reload of the list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "support/TestSupport.h"

namespace {

// The NaN and infinity constants feed the finiteness checks that Validate applies to stops, prices
// and amounts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class RecordRules : public ::testing::Test {
 protected:
  // ForgetLoggedKeys clears the once-per-key log memory, so the first refusal of each record kind
  // in this test is written again.
  void SetUp() override {
    SetLogFileName(dir.File("test.log"));
    ForgetLoggedKeys();
  }
  void TearDown() override { SetLogFileName(""); }
  std::string LogText() const { return ReadAll(dir.File("test.log")); }
  // Counts every occurrence of the text in the log. Searching from at + 1 also finds overlapping
  // matches.
  size_t LogLines(const std::string& text) const {
    const std::string log = LogText();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  TempDir dir;
};

// Serialises into an 8192-byte scratch string and trims it to the written length. Concatenated
// results form a multi-record buffer for ReadFromBuf.
std::string Bytes(const TCollectionItemEx& record) {
  std::string bytes(8192, '\0');
  size_t length = 0;
  record.WriteObjectToBuf(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), length);
  bytes.resize(length);
  return bytes;
}

// Passes the bytes to ReadFromBuf. With clearFirst true the result replaces the list, and with
// false it is appended.
bool Read(TCollectionEx& list, const std::string& bytes, bool clearFirst = true) {
  return list.ReadFromBuf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          clearFirst, false);
}

// An open position of 2 lots with nothing closed yet.
void OpenPosition(TCustBillItem& bill) {
  bill.BillId = "P1";
  bill.Symbol = "EURUSD";
  bill.State = 1;
  bill.Qty = 2;
  bill.Amount = 200000;
}

// For each case the list holds one earlier record. A second record of the same concrete type is
// made and broken, then two copies are read. A broken record must fail Validate, leave the list
// with its old item, and log the given text. A sound one replaces the list with two records.
TEST_F(RecordRules, ListsWithABrokenRecordAreRefusedWholeAndKeepTheirItems) {
  struct TCase {
    const char* name;
    std::function<std::unique_ptr<TCollectionEx>()> makeList;
    std::function<void(TCollectionItemEx&)> breakRecord;  // null: the record is sound
    const char* logged;
  };
  // Bills start as a valid open position and then get the case's change. A null change leaves them
  // sound.
  auto bill = [](std::function<void(TCustBillItem&)> change) {
    return [change](TCollectionItemEx& r) {
      auto& b = static_cast<TCustBillItem&>(r);
      OpenPosition(b);
      if (change) change(b);
    };
  };
  auto bills = [] { return std::make_unique<TCustBills>(false); };
  auto product = [](std::function<void(TProductItem&)> change) {
    return [change](TCollectionItemEx& r) {
      auto& p = static_cast<TProductItem&>(r);
      p.Symbol = "EURUSD";
      p.Digit = 4;
      change(p);
    };
  };
  auto products = [] { return std::make_unique<TProducts>(); };
  // A state 1 position needs open quantity, and CloseQty 2 against Qty 2 leaves none. State 3 may
  // have Qty 0. Products need Digit 0-10 and finite prices. Bid and Ask of 0 are allowed as no
  // price yet, while 1e308, a negative ask or an ask below the bid are refused.
  const TCase cases[] = {
      {"sound position", bills, bill(nullptr), nullptr},
      {"position, no open quantity", bills, bill([](auto& b) { b.Qty = 0; b.Amount = INT32_MAX; }),
       "TCustBills.ReadFromBuf refused a TCustBillItem record: no open quantity in state 1"},
      {"position, all closed", bills, bill([](auto& b) { b.CloseQty = 2; }), "no open quantity"},
      {"pending order, negative amount", bills, bill([](auto& b) { b.State = 2; b.Amount = -1; }),
       "negative quantity or amount"},
      {"position, NaN stop", bills, bill([](auto& b) { b.Stop = kNaN; }),
       "Stop is not a finite number"},
      {"closed bill without quantity", bills, bill([](auto& b) { b.State = 3; b.Qty = 0; }), nullptr},
      {"product, Digit 10", products, product([](auto& p) { p.Digit = 10; }), nullptr},
      {"product, Digit -5", products, product([](auto& p) { p.Digit = -5; }),
       "TProducts.ReadFromBuf refused a TProductItem record: Digit -5 outside 0-10"},
      {"product, Digit 99", products, product([](auto& p) { p.Digit = 99; }), "Digit 99"},
      {"product, infinite bid", products, product([](auto& p) { p.Bid = kInf; }),
       "Bid is not a finite number"},
      {"product, no price yet", products, product([](auto& p) { p.Bid = p.Ask = 0; }), nullptr},
      {"product, bid 1e308", products, product([](auto& p) { p.Bid = 1e308; p.Ask = 1e308; }),
       "TProductItem record: bid out of range"},
      {"product, negative ask", products, product([](auto& p) { p.Bid = 1.1; p.Ask = -1.1; }),
       "TProductItem record: ask out of range"},
      {"product, ask below bid", products, product([](auto& p) { p.Bid = 1.2; p.Ask = 1.1; }),
       "TProductItem record: ask below bid"},
      {"closed trade, negative quantity", [] { return std::make_unique<TCustHistorys>(); },
       [](TCollectionItemEx& r) { static_cast<TCustHistoryItem&>(r).QTY = -3; },
       "TCustHistorys.ReadFromBuf refused a TCustHistoryItem record"},
      {"fund movement, NaN amount", [] { return std::make_unique<TCustFunds>(); },
       [](TCollectionItemEx& r) {
         auto& f = static_cast<TCustFundItem&>(r);
         const TPropInfo* amount = f.Properties().Find("Amount");
         SetFloatProp(f, *amount, kNaN);
       },
       "TCustFunds.ReadFromBuf refused a TCustFundItem record: AMOUNT is not a finite number"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases refuse the same record kind. Clearing the log memory per case lets each one
    // find its own line.
    ForgetLoggedKeys();
    auto list = c.makeList();
    TCollectionItemEx* kept = list->Add();  // a record from before
    // Records are created through a list of the case's type, so Add yields the concrete record
    // class that the cast in breakRecord expects.
    std::unique_ptr<TCollectionEx> scratch = c.makeList();
    TCollectionItemEx* record = scratch->Add();
    c.breakRecord(*record);
    std::string why;
    EXPECT_EQ(record->Validate(why), c.logged == nullptr) << why;
    // The whole list goes in or stays out.
    const std::string bytes = Bytes(*record) + Bytes(*record);
    EXPECT_EQ(Read(*list, bytes), c.logged == nullptr);
    if (c.logged) {
      ASSERT_EQ(list->Count(), 1);
      EXPECT_EQ(list->GetItem(0), kept);
      EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    } else {
      EXPECT_EQ(list->Count(), 2);
    }
  }
}

// Three refusals of each kind in a row produce one log line per kind. The throttle is keyed by
// record kind, so the two kinds do not silence each other.
TEST_F(RecordRules, ARecordKindIsLoggedOnceAMinute) {
  TCustBills bills(false);
  TCustBillItem broken;
  OpenPosition(broken);
  broken.Qty = 0;
  TProductItem product;
  product.Digit = 99;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Read(bills, Bytes(broken)));
    TProducts products;
    EXPECT_FALSE(Read(products, Bytes(product)));
  }
  EXPECT_EQ(LogLines("refused a TCustBillItem record"), 1u);
  EXPECT_EQ(LogLines("refused a TProductItem record"), 1u);
}

// MaxCount is checked against the count after the read. Appending to a full list, or reading a
// list one longer, is refused and keeps the 10000 held records. The two refusals log one line.
TEST_F(RecordRules, ListsBeyondTheirCapAreRefused) {
  EXPECT_EQ(TProducts().MaxCount, 10000u);
  EXPECT_EQ(TCustBills(false).MaxCount, 200000u);
  EXPECT_EQ(TCustBills(true).MaxCount, 200000u);
  EXPECT_EQ(TCustHistorys().MaxCount, 1000000u);

  TProductItem product;
  product.Symbol = "P";
  const std::string one = Bytes(product);
  std::string full;
  for (size_t i = 0; i < TProducts::kMaxProducts; ++i) full += one;
  TProducts products;
  ASSERT_TRUE(Read(products, full));
  EXPECT_EQ(products.Count(), 10000);
  // Appending one more, or a list one longer, goes beyond the cap.
  EXPECT_FALSE(Read(products, one, false));
  EXPECT_FALSE(Read(products, full + one));
  EXPECT_EQ(products.Count(), 10000);
  EXPECT_EQ(LogLines("TProducts.ReadFromBuf refused: more than 10000 records"), 1u);
  // Clearing first, the cap counts the new records only.
  EXPECT_TRUE(Read(products, full));
}

// With MaxCount 3 and positions A and B, tickets match in any case. "a C D" would hold A B C D,
// which is 4, so it is refused. "-X C D" closes a ticket not held, frees nothing and is refused.
// "C D -C" adds C and closes it again, so only D stays.
TEST_F(RecordRules, AMergeBeyondTheCapChangesNothing) {
  // What the list holds after the merge counts: tickets the merge removes
  // make room, a ticket it already holds or names twice takes one place.
  struct TCase {
    const char* merge;  // tickets; a "-" before one closes it
    bool accepted;
    const char* after;
  };
  const TCase cases[] = {
      {"C", true, "A B C"},
      {"a C D", false, "A B"},
      {"-A C D", true, "B C D"},
      {"C c a b", true, "A B C"},
      {"C D -C", true, "A B D"},
      {"-X C D", false, "A B"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.merge);
    TCustBills positions(false);
    positions.MaxCount = 3;
    for (const char* id : {"A", "B"}) {
      TCustBillItem& bill = *positions.Add();
      OpenPosition(bill);
      bill.BillId = id;
    }
    TCustBills update(false);
    std::istringstream merge(c.merge);
    // A leading '-' strips to the bare ticket and gives it state 3, which removes that position in
    // the merge.
    for (std::string id; merge >> id;) {
      TCustBillItem& bill = *update.Add();
      OpenPosition(bill);
      // Qty 5 differs from the 2 of the held positions, so the refused cases can show that A kept
      // its original quantity.
      bill.Qty = 5;
      bill.BillId = id[0] == '-' ? id.substr(1) : id;
      if (id[0] == '-') bill.State = 3;
    }
    EXPECT_EQ(positions.MergeFrom(update), c.accepted);
    std::string after;
    for (int i = 0; i < positions.Count(); ++i)
      after += (i ? " " : "") + UpperCase(positions.Items(i)->BillId);
    EXPECT_EQ(after, c.after);
    if (!c.accepted) {
      EXPECT_EQ(positions.Items(0)->Qty, 2);  // not even A is touched
    }
  }
  // All the refused merges share one key, so the throttle leaves a single line.
  EXPECT_EQ(LogLines("TCustBills.MergeFrom refused: more than 3 records"), 1u);
}

// TProductRef keeps the symbol and finds the product again on each Get, matching in any case.
// After a reload that frees and reorders products, it reaches the new EURUSD with its new bid of
// 1.2.
TEST_F(RecordRules, AProductHeldByItsSymbolSurvivesAReload) {
  TProducts products;
  for (const char* symbol : {"EURUSD", "USDJPY"}) {
    TProductItem* p = products.Add();
    p->Symbol = symbol;
    p->Bid = symbol[0] == 'E' ? 1.1 : 150.0;
  }
  TProductRef held(products, "eurusd");
  ASSERT_NE(held.Get(), nullptr);
  // The reload frees every product; the new list has them in another order.
  TProducts reloaded;
  for (const char* symbol : {"USDJPY", "EURUSD"}) {
    TProductItem* p = reloaded.Add();
    p->Symbol = symbol;
    p->Bid = symbol[0] == 'E' ? 1.2 : 151.0;
  }
  // clearFirst defaults to true, so this read replaces both held products with the reloaded ones.
  ASSERT_TRUE(Read(products, Bytes(*reloaded.Items(0)) + Bytes(*reloaded.Items(1))));
  ASSERT_NE(held.Get(), nullptr);
  EXPECT_EQ(held.Get()->Symbol, "EURUSD");
  EXPECT_EQ(held.Get()->Bid, 1.2);
  // A product that has gone is never reached.
  ASSERT_TRUE(Read(products, Bytes(*reloaded.Items(0))));
  EXPECT_EQ(held.Get(), nullptr);
  EXPECT_EQ(TProductRef().Get(), nullptr);
}

}  // namespace
