// corvanta-dealer end to end: each test starts its own dealer with a fresh
// data folder on free loopback ports and talks to it over the wire.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "Public/UFiles.h"
#include "Public/UDateTime.h"
#include "Public/UHashing.h"
#include "Public/UNumbers.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UOrderTicket.h"
#include "model/UProducts.h"
#include "protocol/UTickWire.h"
#include "server/DealerHarness.h"
#include "support/TestSupport.h"

namespace {
// Serializes a record through a TMemoryStream and copies the stream's bytes into a string, which
// is the form every Post and Request payload takes in these tests.
std::string Bytes(const TCollectionItemEx& record) {
  TMemoryStream s;
  record.WriteObjectToStream(s);
  return std::string(s.View());
}

// Decodes a whole list payload with the list's own ReadFromBuf, passing the two trailing flags as
// they stand, and returns whatever that call reports.
template <class List>
bool ReadList(const std::string& payload, List& list) {
  return list.ReadFromBuf(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), true,
                          false);
}

template <class Record>
bool ReadOne(const std::string& payload, Record& record) {
  // A read counts only when the record parses and `used` equals the payload size, so a reply with
  // trailing bytes fails too; for example, a 40-byte payload whose record takes 36 bytes returns
  // false.
  size_t used = 0;
  return record.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                                  used) &&
         used == payload.size();
}

// Builds a bill query for one customer. BillState selects what comes back: the tests use 1 for
// open positions, 2 for pending orders, 0 with kHistory for closed trades, and -1 for positions
// and pending orders together. CustiType and subCust are set as they stand.
std::unique_ptr<TCustBill_Query> BillQuery(const std::string& custId, int state) {
  auto q = std::make_unique<TCustBill_Query>();
  q->CustId = custId;
  q->BillState = state;
  q->CustiType = -1;
  q->subCust = 1;
  return q;
}

// A payload that does not decode records a non-fatal failure with its size and returns a default
// result, so the caller's checks on Status or Code then fail instead of reading garbage.
TTradeResult ResultOf(const TMessage& m) {
  TTradeResult r;
  EXPECT_TRUE(DecodeTradeResult(m.Payload, r)) << "payload of " << m.Payload.size() << " bytes";
  return r;
}

// The permission bits of a file or folder; -1 when it is missing.
int ModeOf(const std::string& path) {
  struct stat st {};
  // Masking with 0777 keeps only the permission bits and drops the file-type bits, so a folder
  // whose st_mode is 040700 yields 0700.
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Every byte of every file in the folder, one after the other.
std::string FolderBytes(const std::string& dir) {
  // Only regular files directly in the folder are read, and a file that cannot be read is skipped.
  // The tests search this concatenation of the database, its WAL and SHM files and the log for
  // password digests.
  std::string all, bytes;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && ReadFileBytes(entry.path().string(), bytes)) all += bytes;
  return all;
}

// The database as a local reader (or an earlier version of the dealer) sees it.
class TDatabaseFile {
 public:
  // Opens one SQLite connection on the dealer's file for the object's lifetime; the destructor
  // closes it, so the tests keep each instance in a narrow scope.
  explicit TDatabaseFile(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~TDatabaseFile() { sqlite3_close(db_); }
  // The bodies of the records of a kind, by key.
  std::map<std::string, std::string> Bodies(const char* kind) {
    std::map<std::string, std::string> out;
    sqlite3_stmt* s = nullptr;
    // Selects the rows of one kind from the records table. Keys become map keys, so two rows with
    // the same key would leave only the later body. Bodies are read as blobs with their byte
    // count, so zero bytes inside a record survive.
    sqlite3_prepare_v2(db_, "SELECT key, body FROM records WHERE kind=?", -1, &s, nullptr);
    // SQLITE_STATIC means `kind` must outlive the statement; callers pass string literals.
    sqlite3_bind_text(s, 1, kind, -1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW)
      out[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
          std::string(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                      static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    sqlite3_finalize(s);
    return out;
  }
  // Runs one statement and reports success only when it steps to SQLITE_DONE, so a statement that
  // yields a row counts as a failure.
  bool Exec(const std::string& sql, const std::string& blob = {}) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    // The blob is bound to the first parameter only when it is non-empty; an empty blob leaves
    // that parameter unbound. A null destructor lets SQLite use the caller's bytes, which stay
    // alive until finalize.
    if (!blob.empty()) sqlite3_bind_blob(s, 1, blob.data(), static_cast<int>(blob.size()), nullptr);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Each test gets a new temporary folder and its own dealer process, whose data folder is "data"
// inside it. `dir` is declared before `dealer`, so the folder exists before the dealer's path is
// taken from it.
class DealerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every fixture test starts the dealer with a tick rate of 5.
    ASSERT_TRUE(dealer.Start({"--tick-rate", "5"}));
    // Orders below must see the prices they were checked against.
    ASSERT_EQ(dealer.Admin({"pause-prices"}).substr(0, 2), "ok");
  }

  // The position update and the closed trade that a close pushes.
  static void ClosePushes(TTradeClient& client, TCustBillItem& position, TCustHistoryItem& h) {
    // Waits for the position update first and then the history record, the order in which a close
    // pushes them. An ASSERT failure here leaves only this helper, so the calling test goes on
    // unless it checks for the failure.
    TMessage m;
    ASSERT_TRUE(client.WaitPush(trade_code::kBillsUpdate, m));
    ASSERT_TRUE(ReadOne(m.Payload, position));
    ASSERT_TRUE(client.WaitPush(trade_code::kHistoryAdd, m));
    ASSERT_TRUE(ReadOne(m.Payload, h));
  }

  // Uses the id as the password, as the seeded accounts have it. `itype` must be the account's own
  // type, since LogInRefusals shows 9001 refused under itype 0 but accepted under itype 1.
  void LogIn(TTradeClient& client, const std::string& id, int itype) {
    ASSERT_TRUE(client.Connect(dealer.Port("trade")));
    ASSERT_EQ(client.Login(id, id, itype), trade_code::kLoginOk);
  }

  // The product list is requested with an empty payload, and the reply must carry the same code
  // before its payload is parsed as a list.
  void LoadProducts(TTradeClient& client, TProducts& products) {
    TMessage reply;
    ASSERT_TRUE(client.Request(trade_code::kProducts, {}, reply));
    ASSERT_EQ(reply.Code, trade_code::kProducts);
    ASSERT_TRUE(ReadList(reply.Payload, products));
  }

  // Builds a market order ("MO") by default. A buy (side 1) is priced at Ask and a sell at Bid,
  // and Amount is qty times the product's DAmount; for example, qty 2 on a DAmount of 100000 gives
  // 200000, which the round-trip test expects. Leverage is fixed at 100.
  std::unique_ptr<TCustBillItem> Order(const std::string& custId, const TProductItem& p, int side,
                                       int qty, const char* stype = "MO") {
    auto owned = std::make_unique<TCustBillItem>();
    TCustBillItem& b = *owned;
    b.CustId = custId;
    b.Symbol = p.Symbol;
    b.itype = side;
    b.stype = stype;
    b.Qty = qty;
    b.UnitSize = p.DAmount;
    b.Amount = qty * p.DAmount;
    b.Leverage = 100;
    b.dUnit = p.dUnit;
    b.OpenPrice = side == 1 ? p.Ask : p.Bid;
    return owned;
  }

  // Places a market order and returns the position the dealer pushed.
  void Open(TTradeClient& client, const TCustBillItem& order, TCustBillItem& position) {
    // Post does not wait for a reply. The dealer answers with a market-result push followed by a
    // bills-update push, and the pushed position must carry the result's BillId and price.
    ASSERT_TRUE(client.Post(trade_code::kNewOrder, Bytes(order)));
    TMessage m;
    ASSERT_TRUE(client.WaitPush(trade_code::kMarketResult, m));
    TTradeResult r = ResultOf(m);
    ASSERT_EQ(r.Status, kTradeStatusExecuted) << "code " << r.Code;
    ASSERT_TRUE(client.WaitPush(trade_code::kBillsUpdate, m));
    ASSERT_TRUE(ReadOne(m.Payload, position));
    EXPECT_EQ(position.BillId, r.BillId);
    EXPECT_DOUBLE_EQ(position.OpenPrice, r.Price);
  }

  // A fresh folder per test, so seeded balances and bills start the same every time.
  TempDir dir;
  TDealerProcess dealer{dir.File("data")};
};

// Covers the full set of loads a terminal performs after logging in, each checked against the
// dealer's seeded data.
TEST_F(DealerTest, LogInAndTheNineLoads) {
  TTradeClient c;
  ASSERT_TRUE(c.Connect(dealer.Port("trade")));
  TMessage m;
  // The 0xFFFF probe is answered before any log-in and echoes its code back, with a 1 KiB payload.
  ASSERT_TRUE(c.Request(0xFFFF, std::string(1024, 'x'), m));  // the server probe
  EXPECT_EQ(m.Code, 0xFFFF);
  ASSERT_EQ(c.Login("8001", "8001", 0), trade_code::kLoginOk);

  ASSERT_TRUE(c.Request(trade_code::kSysParams, {}, m));
  TSYSParams params;
  ASSERT_EQ(m.Code, trade_code::kSysParams);
  ASSERT_TRUE(ReadList(m.Payload, params));
  // The seeded system parameters: a 70 percent force-sell level, which
  // StopOutClosesTheWorstPosition relies on, close-all allowed, pending orders allowed, and no
  // margin for pending orders.
  EXPECT_EQ(params.GetInt("Account_ForceSell", 0), 70);
  EXPECT_TRUE(params.GetBool("BatchCloseAll", false));
  EXPECT_FALSE(params.GetBool("DisablePendBill", true));
  EXPECT_EQ(params.GetInt("PendBillUseMrg", -1), 0);
  TSYSParamItem* zone = nullptr;
  EXPECT_TRUE(params.Find("ServerTimeZone", zone));

  TCompanyItem root;
  ASSERT_TRUE(c.Request(trade_code::kCompany, "root", m));
  ASSERT_EQ(m.Code, trade_code::kCompany);
  ASSERT_TRUE(ReadOne(m.Payload, root));
  EXPECT_EQ(root.CompId, "root");

  TCustomerItem me;
  ASSERT_TRUE(c.Request(trade_code::kCustomer, "8001", m));
  ASSERT_EQ(m.Code, trade_code::kCustomer);
  ASSERT_TRUE(ReadOne(m.Payload, me));
  EXPECT_EQ(me.CustId, "8001");
  EXPECT_EQ(me.itype, 0);
  EXPECT_DOUBLE_EQ(me.Balance, 100000);
  EXPECT_EQ(me.password, HashPassword("8001"));

  TCompanyItem company;
  ASSERT_TRUE(c.Request(trade_code::kCompany, me.CompId, m));
  ASSERT_TRUE(ReadOne(m.Payload, company));
  EXPECT_FALSE(company.QtyList.empty());

  TProducts products;
  LoadProducts(c, products);
  // At least twelve products covering item types 1 to 4, each quoted with Ask above Bid and a
  // symbol of at most eight characters.
  ASSERT_GE(products.Count(), 12);
  std::set<int> kinds;
  for (int i = 0; i < products.Count(); ++i) {
    const TProductItem& p = *products.Items(i);
    kinds.insert(p.itype);
    EXPECT_GT(p.Ask, p.Bid) << p.Symbol;
    EXPECT_LE(p.Symbol.size(), 8u);
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));

  TCompParams terms;
  ASSERT_TRUE(c.Request(trade_code::kCompParams, me.CompId, m));
  ASSERT_EQ(m.Code, trade_code::kCompParams);
  ASSERT_TRUE(ReadList(m.Payload, terms));
  int closed = 0;
  for (int i = 0; i < products.Count(); ++i)
    closed += terms.IsTradable(me.CompId, products.Items(i)->Symbol) ? 0 : 1;
  // Exactly one seeded product is closed to this customer's company.
  EXPECT_EQ(closed, 1);

  TCustBills positions(false), pending(true);
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 1)), m));
  ASSERT_EQ(m.Code, trade_code::kBills);
  ASSERT_TRUE(ReadList(m.Payload, positions));
  // Account 8001 is seeded with three open positions and two pending orders, and each list carries
  // only its own State.
  EXPECT_EQ(positions.Count(), 3);
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 2)), m));
  ASSERT_TRUE(ReadList(m.Payload, pending));
  EXPECT_EQ(pending.Count(), 2);
  for (int i = 0; i < positions.Count(); ++i) EXPECT_EQ(positions.Items(i)->State, 1);
  for (int i = 0; i < pending.Count(); ++i) EXPECT_EQ(pending.Items(i)->State, 2);
}

// Each refusal uses a new connection and checks both the refusal reply and the result code it
// carries.
TEST_F(DealerTest, LogInRefusals) {
  struct Case {
    std::string Id, Password;
    int IType;
    int32_t Code;
  };
  // 9001 exists but is refused under itype 0, the same code as an id that does not exist; an empty
  // id has a code of its own.
  for (const Case& k : {Case{"8001", "wrong", 0, result_code::kWrongPassword},
                        Case{"7777", "7777", 0, result_code::kNoAccount},
                        Case{"9001", "9001", 0, result_code::kNoAccount},
                        Case{"", "x", 0, result_code::kEmptyAccount}}) {
    TTradeClient c;
    ASSERT_TRUE(c.Connect(dealer.Port("trade")));
    int32_t code = 0;
    EXPECT_EQ(c.Login(k.Id, k.Password, k.IType, &code), trade_code::kRefused) << k.Id;
    EXPECT_EQ(code, k.Code) << k.Id;
  }
  // Nothing is served before a log-in.
  TTradeClient c;
  // Before a log-in, a data request gets kRefused with kOperationRefused, and the same connection
  // can still log in afterwards.
  ASSERT_TRUE(c.Connect(dealer.Port("trade")));
  TMessage m;
  ASSERT_TRUE(c.Request(trade_code::kProducts, {}, m));
  EXPECT_EQ(m.Code, trade_code::kRefused);
  EXPECT_EQ(ResultCodeOf(m), result_code::kOperationRefused);
  EXPECT_EQ(c.Login("9001", "9001", 1), trade_code::kLoginOk);

  // Repeated failures are answered later and later.
  TTradeClient slow;
  ASSERT_TRUE(slow.Connect(dealer.Port("trade")));
  // Three failed log-ins first; the fourth must take at least 200 ms to be answered.
  for (int i = 0; i < 3; ++i) slow.Login("8001", "bad", 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(slow.Login("8001", "bad", 0), trade_code::kRefused);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

// Opens a two-lot EURUSD buy, lifts the price, closes it, and checks that the balance, fund
// movements, period summary and history all agree.
TEST_F(DealerTest, MarketOrderRoundTripMovesTheBalance) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  const TProductItem& eur = *products.FindItem("EURUSD");
  TCustBillItem position;
  Open(c, *Order("8001", eur, 1, 2), position);
  EXPECT_EQ(position.State, 1);
  EXPECT_DOUBLE_EQ(position.OpenPrice, eur.Ask);
  EXPECT_EQ(position.Amount, 200000);
  EXPECT_LT(position.Comm, 0);
  // Margin is Amount divided by Leverage times the mid price rounded to four places; for example,
  // a mid of 1.0850 gives 200000 / 100 × 1.0850 = 2170.
  EXPECT_NEAR(position.usedMrg, 200000 / 100.0 * RoundTo((eur.Ask + eur.Bid) / 2, -4), 0.01);
  TMessage m;
  TCustomerItem after;
  ASSERT_TRUE(c.WaitPush(trade_code::kCustomer, m));
  ASSERT_TRUE(ReadOne(m.Payload, after));
  EXPECT_DOUBLE_EQ(after.Balance, 100000);  // the commission waits for the close

  // The admin "shock" command moves the symbol's price by the given number of pips; its answer
  // starts with "ok" on success.
  ASSERT_EQ(dealer.Admin({"shock", "EURUSD", "30"}).substr(0, 2), "ok");
  TCustBillItem close;
  // The close ticket copies the position, clears BillId so the dealer issues a new id for the
  // close, names the position in RefBillId, and sets stype "CT" with itype 0.
  close.Assign(position);
  close.BillId.clear();
  close.stype = "CT";
  close.itype = 0;
  close.RefBillId = position.BillId;
  // Dropping the pushes queued so far, such as the price updates from the shock, means the waits
  // below see only what the close produces.
  c.DropPushes();
  ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(close)));
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
  TTradeResult r = ResultOf(m);
  ASSERT_EQ(r.Status, kTradeStatusExecuted) << r.Code;
  TCustBillItem closed;
  TCustHistoryItem h;
  ClosePushes(c, closed, h);
  EXPECT_EQ(closed.BillId, position.BillId);
  EXPECT_EQ(closed.State, 3);
  EXPECT_EQ(h.OPENBILLID, position.BillId);
  EXPECT_EQ(h.CLOSEBILLID, r.BillId);
  EXPECT_DOUBLE_EQ(h.CLOSEPRICE, r.Price);
  // Mark-to-market profit is the price move times the amount, rounded to cents; for example, an
  // open of 1.0850 and a close of 1.0880 give 0.0030 × 200000 = 600.
  EXPECT_NEAR(h.MTMPL, RoundTo((r.Price - position.OpenPrice) * 200000, -2), 0.005);
  EXPECT_GT(h.MTMPL, 0);  // the price was shocked up by 30 pips
  ASSERT_TRUE(c.WaitPush(trade_code::kCustomer, m));
  ASSERT_TRUE(ReadOne(m.Payload, after));
  // The balance moves by Netpl, which includes the commission charged at the close.
  EXPECT_NEAR(after.Balance, 100000 + h.Netpl, 0.005);

  // The fund movements and the period summary tell the same story.
  TCustFund_Query q;
  // A period from 0 to just after now covers every movement of this fresh account.
  q.CustId = "8001";
  q.SubCust = 1;
  q.dtStart = 0;
  q.dtEnd = Now() + 1;
  ASSERT_TRUE(c.Request(trade_code::kFundSumms, Bytes(q), m));
  ASSERT_EQ(m.Code, trade_code::kFundSumms);
  TCustFundSummItem s;
  ASSERT_TRUE(ReadOne(m.Payload, s));
  EXPECT_DOUBLE_EQ(s.Amount_DP, 100000);
  // Profit plus the CF movement add up to the trade's net result, and the closing balance matches
  // the one just pushed.
  EXPECT_NEAR(s.Amount_PL + s.Amount_CF, h.Netpl, 0.005);
  EXPECT_NEAR(s.Balance_End, after.Balance, 0.005);
  EXPECT_DOUBLE_EQ(s.HBillNum, 1);
  ASSERT_TRUE(c.Request(trade_code::kFunds, Bytes(q), m));
  TCustFunds funds;
  ASSERT_TRUE(ReadList(m.Payload, funds));
  EXPECT_EQ(funds.Count(), 3);  // deposit, profit, commission
  // Without an end date the history runs up to now; a period after the
  // close holds nothing.
  ASSERT_TRUE(c.Request(trade_code::kHistory, Bytes(*BillQuery("8001", 0)), m));
  TCustHistorys history;
  ASSERT_TRUE(ReadList(m.Payload, history));
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.Items(0)->CLOSEBILLID, r.BillId);
  // A window that starts after now holds none of the closes, so the same list decodes to zero
  // items.
  auto hqOwned = BillQuery("8001", 0);
  TCustBill_Query& hq = *hqOwned;
  hq.dtStart = Now() + 1;
  hq.dtEnd = Now() + 2;
  ASSERT_TRUE(c.Request(trade_code::kHistory, Bytes(hq), m));
  ASSERT_TRUE(ReadList(m.Payload, history));
  EXPECT_EQ(history.Count(), 0);
}

// Places a pending buy above the market and shocks the price through it to check that it fills.
TEST_F(DealerTest, PendingOrderFillsWhenTheMarketReachesIt) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  const TProductItem& eur = *products.FindItem("EURUSD");
  auto orderOwned = Order("8001", eur, 1, 1, "ES");
  TCustBillItem& order = *orderOwned;
  // The entry sits HangPips plus five steps above Ask, rounded to the product's digits; for
  // example, Ask 1.0850, HangPips 10 and dUnit 0.0001 give 1.0865.
  order.OpenPrice = RoundTo(eur.Ask + (eur.HangPips + 5) * eur.dUnit, -eur.Digit);
  ASSERT_TRUE(c.Post(trade_code::kNewOrder, Bytes(order)));
  TMessage m;
  // A pending order is answered on the pending-result code and then shows up in the pending list
  // with State 2.
  ASSERT_TRUE(c.WaitPush(trade_code::kPendingResult, m));
  TTradeResult placed = ResultOf(m);
  ASSERT_EQ(placed.Status, kTradeStatusExecuted) << placed.Code;
  TCustBillItem waiting;
  ASSERT_TRUE(c.WaitPush(trade_code::kPendBillsUpdate, m));
  ASSERT_TRUE(ReadOne(m.Payload, waiting));
  EXPECT_EQ(waiting.State, 2);
  EXPECT_EQ(waiting.stype, "ES");

  ASSERT_EQ(dealer.Admin({"shock", "EURUSD", "40"}).substr(0, 2), "ok");
  TCustBillItem filled, position;
  // A fill first pushes the pending record with State 1, which removes it from the pending list,
  // and then pushes the same BillId as an open position priced at or above the entry.
  ASSERT_TRUE(c.WaitPush(trade_code::kPendBillsUpdate, m));
  ASSERT_TRUE(ReadOne(m.Payload, filled));
  EXPECT_EQ(filled.BillId, placed.BillId);
  EXPECT_EQ(filled.State, 1);  // leaves the pending list
  ASSERT_TRUE(c.WaitPush(trade_code::kBillsUpdate, m));
  ASSERT_TRUE(ReadOne(m.Payload, position));
  EXPECT_EQ(position.BillId, placed.BillId);
  EXPECT_GE(position.OpenPrice, order.OpenPrice);
}

TEST_F(DealerTest, StopLossClosesThePosition) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  const TProductItem& gold = *products.FindItem("XAUUSD");
  auto orderOwned = Order("8001", gold, 1, 1);
  TCustBillItem& order = *orderOwned;
  // The stop is placed StopPips plus 100 steps below Bid, clear of the minimum stop distance, and
  // the position keeps it unchanged.
  order.Stop = RoundTo(gold.Bid - (gold.StopPips + 100) * gold.dUnit, -gold.Digit);
  TCustBillItem position;
  Open(c, order, position);
  EXPECT_DOUBLE_EQ(position.Stop, order.Stop);
  c.DropPushes();
  // A fall of 1000 pips passes the stop, so the dealer closes the position by itself at or below
  // the stop price, at a loss.
  ASSERT_EQ(dealer.Admin({"shock", "XAUUSD", "-1000"}).substr(0, 2), "ok");
  TCustBillItem closed;
  TCustHistoryItem h;
  ClosePushes(c, closed, h);
  EXPECT_EQ(closed.BillId, position.BillId);
  EXPECT_EQ(closed.State, 3);
  EXPECT_LE(h.CLOSEPRICE, order.Stop);
  EXPECT_LT(h.MTMPL, 0);
}

TEST_F(DealerTest, PartialCloseKeepsTheRemainder) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  TCustBillItem position;
  // Opens a three-lot USDJPY sell (side 0) and then closes it in two parts.
  Open(c, *Order("8001", *products.FindItem("USDJPY"), 0, 3), position);
  // Every close request is built from the original three-lot position, with Qty and Amount
  // overridden to the part being closed and RefBillId naming the position.
  auto close = [&](int qty, TCustBillItem& after, TCustHistoryItem& h) {
    TCustBillItem request;
    request.Assign(position);
    request.stype = "CT";
    request.RefBillId = position.BillId;
    request.BillId.clear();
    request.Qty = qty;
    request.Amount = qty * position.UnitSize;
    c.DropPushes();
    ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(request)));
    TMessage m;
    ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
    ASSERT_EQ(ResultOf(m).Status, kTradeStatusExecuted) << ResultOf(m).Code;
    ClosePushes(c, after, h);
  };
  TCustBillItem after;
  TCustHistoryItem h;
  close(1, after, h);
  EXPECT_EQ(after.State, 1);
  EXPECT_EQ(after.CloseQty, 1);
  EXPECT_EQ(after.CloseAmount, position.UnitSize);
  // After one of three lots is closed, the position stays open with CloseQty 1 and keeps two
  // thirds of its margin; for example, 3000 becomes 2000.
  EXPECT_NEAR(after.usedMrg, position.usedMrg * 2 / 3, 0.02);
  EXPECT_EQ(h.QTY, 1);
  EXPECT_EQ(h.AMOUNT, position.UnitSize);

  // More than what is left is refused; the rest closes it.
  TCustBillItem tooMuch;
  tooMuch.Assign(position);
  tooMuch.stype = "CT";
  tooMuch.RefBillId = position.BillId;
  // Asking for 3 lots when 2 remain gets kBadQuantity, and closing the last 2 then moves the
  // position to State 3.
  tooMuch.Qty = 3;
  ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(tooMuch)));
  TMessage m;
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kBadQuantity);
  close(2, after, h);
  EXPECT_EQ(after.State, 3);
  EXPECT_EQ(h.QTY, 2);
}

TEST_F(DealerTest, ModifyCancelCloseAllAndRefresh) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TMessage m;
  TCustBills positions(false), pending(true);
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, positions));
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 2)), m));
  ASSERT_TRUE(ReadList(m.Payload, pending));
  ASSERT_EQ(pending.Count(), 2);

  // A pending order's stop moves; then it is cancelled.
  TCustBillItem& order = *pending.Items(0);
  TCustBillItem modify;
  modify.Assign(order);
  const double step = order.dUnit;
  // Moves the stop 500 steps to the losing side of the entry, below it for a buy and above it for
  // a sell; for example, a buy at 1.0900 with dUnit 0.0001 gets a stop of 1.0400. The result is
  // rounded to six places.
  modify.Stop =
      RoundTo(order.itype == 1 ? order.OpenPrice - 500 * step : order.OpenPrice + 500 * step, -6);
  // Modify and cancel are Requests answered with kOk, with the trade result in the payload; the
  // changed order then arrives as a pending-list push.
  ASSERT_TRUE(c.Request(trade_code::kModifyOrder, Bytes(modify), m));
  ASSERT_EQ(m.Code, trade_code::kOk);
  EXPECT_EQ(ResultOf(m).Status, kTradeStatusExecuted) << ResultOf(m).Code;
  TCustBillItem pushed;
  ASSERT_TRUE(c.WaitPush(trade_code::kPendBillsUpdate, m));
  ASSERT_TRUE(ReadOne(m.Payload, pushed));
  // The tolerance of a tenth of a step allows for the dealer rounding the stop to the product's
  // digits.
  EXPECT_NEAR(pushed.Stop, modify.Stop, step / 10);
  ASSERT_TRUE(c.Request(trade_code::kCancelOrder, Bytes(order), m));
  EXPECT_EQ(ResultOf(m).Status, kTradeStatusExecuted);
  ASSERT_TRUE(c.WaitPush(trade_code::kPendBillsUpdate, m));
  ASSERT_TRUE(ReadOne(m.Payload, pushed));
  // A cancelled order comes back with State 4, and cancelling it a second time gets kNotPending.
  EXPECT_EQ(pushed.State, 4);
  ASSERT_TRUE(c.Request(trade_code::kCancelOrder, Bytes(order), m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kNotPending) << "already cancelled";

  // Close-all empties the positions and books every close.
  c.DropPushes();
  // The close-all payload is the customer id, and one history record is pushed for each position
  // loaded at the start.
  ASSERT_TRUE(c.Post(trade_code::kCloseAll, "8001"));
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseAllResult, m));
  EXPECT_EQ(ResultOf(m).Status, kTradeStatusExecuted);
  for (int i = 0; i < positions.Count(); ++i)
    ASSERT_TRUE(c.WaitPush(trade_code::kHistoryAdd, m)) << i;

  // A refresh pushes the account's current state.
  c.DropPushes();
  // A refresh pushes the customer, the positions, the pending orders and the history, in that
  // order. One of the two pending orders is left after the cancel, and the history holds only this
  // test's closes.
  ASSERT_TRUE(c.Post(trade_code::kRefresh, "8001"));
  TCustBills reloaded(false), reloadedPending(true);
  TCustHistorys history;
  ASSERT_TRUE(c.WaitPush(trade_code::kCustomer, m));
  ASSERT_TRUE(c.WaitPush(trade_code::kBillsReload, m));
  ASSERT_TRUE(ReadList(m.Payload, reloaded));
  EXPECT_EQ(reloaded.Count(), 0);
  ASSERT_TRUE(c.WaitPush(trade_code::kPendBillsReload, m));
  ASSERT_TRUE(ReadList(m.Payload, reloadedPending));
  EXPECT_EQ(reloadedPending.Count(), 1);
  ASSERT_TRUE(c.WaitPush(trade_code::kHistory, m));
  ASSERT_TRUE(ReadList(m.Payload, history));
  EXPECT_EQ(history.Count(), positions.Count());
}

TEST_F(DealerTest, StopOutClosesTheWorstPosition) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  TCustBillItem position;
  // A 40-lot gold buy uses enough of the 100000 balance that a modest fall breaks the force-sell
  // level.
  Open(c, *Order("8001", *products.FindItem("XAUUSD"), 1, 40), position);
  c.DropPushes();
  // Twenty dollars an ounce on 4,000 ounces leaves far less than 70 % cover.
  ASSERT_EQ(dealer.Admin({"shock", "XAUUSD", "-2000"}).substr(0, 2), "ok");
  TMessage m;
  TCustHistoryItem h;
  ASSERT_TRUE(c.WaitPush(trade_code::kHistoryAdd, m));
  ASSERT_TRUE(ReadOne(m.Payload, h));
  EXPECT_EQ(h.OPENBILLID, position.BillId);
  // The forced close loses more than 70000 on this one position.
  EXPECT_LT(h.MTMPL, -70000);
  TCustomerItem me;
  ASSERT_TRUE(c.Request(trade_code::kCustomer, "8001", m));
  ASSERT_TRUE(ReadOne(m.Payload, me));
  // After the stop-out, either no margin is in use or equity covers at least 70 percent of it, the
  // seeded Account_ForceSell level; for example, equity of 7000 against 10000 of margin is exactly
  // 70.
  EXPECT_TRUE(me.usedMrg == 0 || me.Equity / me.usedMrg * 100 >= 70);
}

TEST_F(DealerTest, RefusalsOfOrders) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  const TProductItem& gold = *products.FindItem("XAUUSD");
  const TProductItem& eur = *products.FindItem("EURUSD");
  // Each order below breaks one rule: too large for the margin, a product closed to the company, a
  // stop at Bid, a quantity over the limit, an unknown order type, and a zero quantity.
  auto tooBigOwned = Order("8001", gold, 1, 500);
  TCustBillItem& tooBig = *tooBigOwned;
  auto closedProductOwned = Order("8001", *products.FindItem("XPDUSD"), 1, 1);
  TCustBillItem& closedProduct = *closedProductOwned;
  auto tightStopOwned = Order("8001", eur, 1, 1);
  TCustBillItem& tightStop = *tightStopOwned;
  tightStop.Stop = eur.Bid;
  auto overLimitOwned = Order("8001", eur, 1, 5000);
  TCustBillItem& overLimit = *overLimitOwned;
  auto badKindOwned = Order("8001", eur, 1, 1, "XX");
  TCustBillItem& badKind = *badKindOwned;
  auto zeroOwned = Order("8001", eur, 1, 0);
  TCustBillItem& zero = *zeroOwned;
  struct Case {
    const TCustBillItem* Order;
    uint16_t Push;
    int Code;
  };
  for (const Case& k : {Case{&tooBig, trade_code::kMarketResult, result_code::kNoMargin},
                        Case{&closedProduct, trade_code::kMarketResult, result_code::kBadProduct},
                        Case{&tightStop, trade_code::kMarketResult, result_code::kBadOrder},
                        Case{&overLimit, trade_code::kMarketResult, result_code::kOverLimit},
                        Case{&badKind, trade_code::kPendingResult, result_code::kUnknownTradeType},
                        Case{&zero, trade_code::kMarketResult, result_code::kBadQuantity}}) {
    ASSERT_TRUE(c.Post(trade_code::kNewOrder, Bytes(*k.Order)));
    TMessage m;
    ASSERT_TRUE(c.WaitPush(k.Push, m));
    TTradeResult r = ResultOf(m);
    EXPECT_NE(r.Status, kTradeStatusExecuted);
    EXPECT_EQ(r.Code, k.Code) << k.Order->Symbol << " qty " << k.Order->Qty;
  }
  TMessage m;
  // A 300 ms silence on the position-update code shows that none of the six refused orders opened
  // a position.
  EXPECT_FALSE(c.WaitPush(trade_code::kBillsUpdate, m, std::chrono::milliseconds(300)))
      << "nothing was opened";

  // The demo account whose trading is stopped logs in and looks, but trades nothing.
  TTradeClient stopped;
  // Account 8002 logs in and reads normally, but every order is refused with kStopTrading.
  LogIn(stopped, "8002", 0);
  ASSERT_TRUE(stopped.Post(trade_code::kNewOrder, Bytes(*Order("8002", eur, 1, 1))));
  ASSERT_TRUE(stopped.WaitPush(trade_code::kMarketResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kStopTrading);
  // Nor does it close one position or all of them.
  TCustBills own(false);
  ASSERT_TRUE(stopped.Request(trade_code::kBills, Bytes(*BillQuery("8002", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, own));
  ASSERT_GT(own.Count(), 0);
  TCustBillItem close;
  close.Assign(*own.Items(0));
  close.stype = "CT";
  close.RefBillId = own.Items(0)->BillId;
  ASSERT_TRUE(stopped.Post(trade_code::kCloseOrder, Bytes(close)));
  ASSERT_TRUE(stopped.WaitPush(trade_code::kCloseResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kStopTrading);
  // Close-all for a stopped account is refused outright, no history record follows, and its
  // positions are counted as before.
  ASSERT_TRUE(stopped.Post(trade_code::kCloseAll, "8002"));
  ASSERT_TRUE(stopped.WaitPush(trade_code::kCloseAllResult, m));
  EXPECT_EQ(ResultOf(m).Status, kTradeStatusRefused);
  EXPECT_EQ(ResultOf(m).Code, result_code::kStopTrading);
  EXPECT_FALSE(stopped.WaitPush(trade_code::kHistoryAdd, m, std::chrono::milliseconds(300)));
  TCustBills still(false);
  ASSERT_TRUE(stopped.Request(trade_code::kBills, Bytes(*BillQuery("8002", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, still));
  EXPECT_EQ(still.Count(), own.Count());
}

// The dealer judges with the terminal's rule book: every request below is
// built by the order ticket from the prices the dealer sent, and the dealer
// refuses exactly what the ticket refuses.
TEST_F(DealerTest, RefusesWhatTheTicketRefuses) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  TMessage m;
  TCustomerItem me;
  ASSERT_TRUE(c.Request(trade_code::kCustomer, "8001", m));
  ASSERT_TRUE(ReadOne(m.Payload, me));
  const TProductItem& eur = *products.FindItem("EURUSD");
  // The ticket and its rules are built from the same product and customer records the dealer sent,
  // so both sides judge with the same prices.
  const TOrderTicket ticket(eur, me);
  const TTradeRules& rules = ticket.Rules();
  // The distances are prices: pips times dUnit. `point` is the smallest price step of the rules,
  // so "a point close" is one step inside a bound.
  const double point = rules.Point();
  const double stop = eur.StopPips * eur.dUnit, limit = eur.LimitPips * eur.dUnit;
  const double hang = eur.HangPips * eur.dUnit;
  const auto None = TTicketField::None, Stop = TTicketField::Stop, Limit = TTicketField::Limit,
             Price = TTicketField::OrderPrice;
  struct Case {
    const char* what;
    TNewOrderEntry entry;
    TTicketField expected;
  };
  const Case cases[] = {
      {"market buy, stop and limit at their bounds",
       {.Quantity = 1, .UseStop = true, .StopDistance = stop, .UseLimit = true,
        .LimitDistance = limit},
       None},
      {"market buy, stop a point close",
       {.Quantity = 1, .UseStop = true, .StopDistance = stop - point},
       Stop},
      {"market sell, limit a point close",
       {.Sell = true, .Quantity = 1, .UseLimit = true, .LimitDistance = limit - point},
       Limit},
      {"market buy, a stop below zero",
       {.Quantity = 1, .UseStop = true, .StopDistance = eur.Ask + 1},
       Stop},
      {"pending sell at Bid",
       {.Pending = true, .Sell = true, .Quantity = 1, .OrderPrice = eur.Bid},
       Price},
      {"pending buy stop entry a point close",
       {.Pending = true, .Quantity = 1, .OrderPrice = rules.RoundPrice(eur.Ask + hang - point)},
       Price},
      {"pending buy stop entry, stop a point close",
       {.Pending = true, .Quantity = 1, .OrderPrice = rules.RoundPrice(eur.Ask + hang),
        .UseStop = true, .StopDistance = eur.StopPips * point - point},
       Stop},
      {"pending sell limit entry, stop and limit at their bounds",
       {.Pending = true, .Sell = true, .Quantity = 1,
        .OrderPrice = rules.RoundPrice(eur.Bid + hang), .UseStop = true,
        .StopDistance = eur.StopPips * point, .UseLimit = true,
        .LimitDistance = eur.LimitPips * point},
       None},
  };
  // Only the cases expected to pass open anything: the first one opens a position and the last one
  // places a pending order, and their BillIds are kept here for the changes below.
  std::string position, order;  // the tickets the dealer took
  for (const Case& k : cases) {
    TCustBillItem request;
    ticket.BuildNewOrder(k.entry, request);
    // The ticket's own verdict must match the case before the request is sent; the dealer must
    // then accept exactly the cases marked None and answer every other case with kBadOrder.
    ASSERT_EQ(ticket.CheckNewOrder(request), k.expected) << k.what;
    c.DropPushes();
    ASSERT_TRUE(c.Post(trade_code::kNewOrder, Bytes(request)));
    ASSERT_TRUE(
        c.WaitPush(k.entry.Pending ? trade_code::kPendingResult : trade_code::kMarketResult, m))
        << k.what;
    const TTradeResult r = ResultOf(m);
    if (k.expected == None) {
      EXPECT_EQ(r.Status, kTradeStatusExecuted) << k.what << ": code " << r.Code;
      (k.entry.Pending ? order : position) = r.BillId;
    } else {
      EXPECT_EQ(r.Code, result_code::kBadOrder) << k.what;
    }
  }

  // Changes of stop and limit, judged the same way on both sides.
  TCustBills positions(false), pending(true);
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, positions));
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 2)), m));
  ASSERT_TRUE(ReadList(m.Payload, pending));
  TCustBillItem* bought = nullptr;
  TCustBillItem* waiting = nullptr;
  ASSERT_TRUE(positions.FindBill(position, bought));
  ASSERT_TRUE(pending.FindBill(order, waiting));
  struct Change {
    const char* what;
    TCustBillItem* bill;
    double stop, limit;
    TTicketField expected;
  };
  // The starting prices are the bounds a stop or limit may reach. One point beyond the bound is
  // refused, and the bound itself is accepted.
  const double buyStop = ticket.PositionStartingPrice(*bought, true);
  const double sellLimit = ticket.PendingStartingPrice(*waiting, false);
  const Change changes[] = {
      {"position, stop a point close", bought, buyStop + point, bought->Limit, Stop},
      {"position, stop at its bound", bought, buyStop, bought->Limit, None},
      {"pending order, limit a point close", waiting, waiting->Stop, sellLimit + point, Limit},
      {"pending order, limit at its bound", waiting, waiting->Stop, sellLimit, None},
      {"pending order, a limit below zero", waiting, waiting->Stop, -sellLimit, Limit},
  };
  for (const Change& k : changes) {
    // Whether a change concerns the position or the pending order is decided by pointer identity
    // with `bought`.
    const bool isPosition = k.bill == bought;
    const TTicketField verdict = isPosition ? rules.CheckPositionChange(*k.bill, k.stop, k.limit)
                                            : rules.CheckPendingChange(*k.bill, k.stop, k.limit);
    ASSERT_EQ(verdict, k.expected) << k.what;
    TCustBillItem modify;
    modify.Assign(*k.bill);
    modify.Stop = k.stop;
    modify.Limit = k.limit;
    ASSERT_TRUE(c.Request(trade_code::kModifyOrder, Bytes(modify), m));
    const TTradeResult r = ResultOf(m);
    if (verdict == None)
      EXPECT_EQ(r.Status, kTradeStatusExecuted) << k.what << ": code " << r.Code;
    else
      EXPECT_EQ(r.Code, result_code::kBadOrder) << k.what;
  }
}

TEST_F(DealerTest, NothingOfAnotherAccountIsReadOrChanged) {
  TTradeClient other, c;
  // Account 9001 logs in with its own itype of 1 and supplies the tickets that 8001 then tries to
  // read or change.
  LogIn(other, "9001", 1);
  TMessage m;
  TCustBills theirs(false), theirPending(true);
  ASSERT_TRUE(other.Request(trade_code::kBills, Bytes(*BillQuery("9001", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, theirs));
  ASSERT_TRUE(other.Request(trade_code::kBills, Bytes(*BillQuery("9001", 2)), m));
  ASSERT_TRUE(ReadList(m.Payload, theirPending));
  ASSERT_GT(theirs.Count(), 0);
  ASSERT_GT(theirPending.Count(), 0);
  TCustBillItem& their = *theirs.Items(0);

  LogIn(c, "8001", 0);
  // Every cross-account read must be answered with kRefused carrying kBadAccount.
  auto refused = [&](uint16_t code, const std::string& payload, int32_t expected) {
    TMessage reply;
    ASSERT_TRUE(c.Request(code, payload, reply));
    EXPECT_EQ(reply.Code, trade_code::kRefused) << code;
    EXPECT_EQ(ResultCodeOf(reply), expected) << code;
  };
  refused(trade_code::kCustomer, "9001", result_code::kBadAccount);
  refused(trade_code::kBills, Bytes(*BillQuery("9001", 1)), result_code::kBadAccount);
  refused(trade_code::kHistory, Bytes(*BillQuery("9001", 0)), result_code::kBadAccount);
  TCustFund_Query fq;
  fq.CustId = "9001";
  refused(trade_code::kFunds, Bytes(fq), result_code::kBadAccount);
  refused(trade_code::kFundSumms, Bytes(fq), result_code::kBadAccount);
  refused(trade_code::kChangePassword, EncodePasswordChange({"9001", 0, HashPassword("x")}),
          result_code::kBadAccount);

  // Their tickets, named in requests of ours, are unknown to us.
  TCustBillItem close;
  close.Assign(their);
  close.CustId = "8001";
  close.stype = "CT";
  close.RefBillId = their.BillId;
  close.Qty = their.Qty;
  // Naming their ticket under our id finds no open position of ours (kAlreadyClosed), while naming
  // their id outright is kBadAccount.
  ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(close)));
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kAlreadyClosed);
  close.CustId = "9001";
  ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(close)));
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kBadAccount);
  TCustBillItem modify;
  modify.Assign(their);
  modify.CustId = "8001";
  modify.Stop = 1;
  // A modify of their ticket still gets a kOk reply, but the result inside it is kBadOrder.
  ASSERT_TRUE(c.Request(trade_code::kModifyOrder, Bytes(modify), m));
  EXPECT_EQ(m.Code, trade_code::kOk);
  EXPECT_EQ(ResultOf(m).Code, result_code::kBadOrder);
  TCustBillItem cancel;
  cancel.Assign(*theirPending.Items(0));
  cancel.CustId = "8001";
  ASSERT_TRUE(c.Request(trade_code::kCancelOrder, Bytes(cancel), m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kNotPending);
  TCustBillItem order;
  order.Assign(their);
  order.BillId.clear();
  order.stype = "MO";
  // The copied order still carries 9001 as CustId, so the new order names the other account.
  ASSERT_TRUE(c.Post(trade_code::kNewOrder, Bytes(order)));  // names 9001
  ASSERT_TRUE(c.WaitPush(trade_code::kMarketResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kBadAccount);
  ASSERT_TRUE(c.Post(trade_code::kCloseAll, "9001"));
  ASSERT_TRUE(c.WaitPush(trade_code::kCloseAllResult, m));
  EXPECT_EQ(ResultOf(m).Code, result_code::kBadAccount);

  // And their books are as they were.
  TCustBills again(false);
  // State -1 returns positions and pending orders together, so the total must equal both earlier
  // lists combined.
  ASSERT_TRUE(other.Request(trade_code::kBills, Bytes(*BillQuery("9001", -1)), m));
  ASSERT_TRUE(ReadList(m.Payload, again));
  EXPECT_EQ(again.Count(), theirs.Count() + theirPending.Count());
  TCustBillItem* still = nullptr;
  ASSERT_TRUE(again.FindBill(their.BillId, still));
  EXPECT_EQ(still->CloseQty, 0);
  EXPECT_DOUBLE_EQ(still->Stop, their.Stop);
  // The other session gets no position update, since nothing of theirs changed.
  EXPECT_FALSE(other.WaitPush(trade_code::kBillsUpdate, m, std::chrono::milliseconds(200)));
}

TEST_F(DealerTest, RestartAfterKillKeepsEverythingCommitted) {
  std::string billId;
  double balance = 0;
  {
    TTradeClient c;
    LogIn(c, "8001", 0);
    TProducts products;
    LoadProducts(c, products);
    TCustBillItem position;
    Open(c, *Order("8001", *products.FindItem("GBPUSD"), 0, 1), position);
    billId = position.BillId;
    TCustBills positions(false);
    TMessage m;
    ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 1)), m));
    ASSERT_TRUE(ReadList(m.Payload, positions));
    // Close one of the seeded positions so history and balance move too.
    TCustBillItem* seeded = positions.Items(0);
    TCustBillItem close;
    close.Assign(*seeded);
    close.stype = "CT";
    close.RefBillId = seeded->BillId;
    ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(close)));
    ASSERT_TRUE(c.WaitPush(trade_code::kCloseResult, m));
    ASSERT_EQ(ResultOf(m).Status, kTradeStatusExecuted);
    TCustomerItem me;
    ASSERT_TRUE(c.Request(trade_code::kCustomer, "8001", m));
    ASSERT_TRUE(ReadOne(m.Payload, me));
    balance = me.Balance;
  }
  // SIGKILL gives the dealer no chance to save anything at exit, so only what it had already
  // committed can come back.
  dealer.Kill(SIGKILL);
  ASSERT_TRUE(dealer.Start());
  TTradeClient c;
  LogIn(c, "8001", 0);
  TMessage m;
  TCustomerItem me;
  ASSERT_TRUE(c.Request(trade_code::kCustomer, "8001", m));
  ASSERT_TRUE(ReadOne(m.Payload, me));
  EXPECT_DOUBLE_EQ(me.Balance, balance);
  TCustBills positions(false);
  ASSERT_TRUE(c.Request(trade_code::kBills, Bytes(*BillQuery("8001", 1)), m));
  ASSERT_TRUE(ReadList(m.Payload, positions));
  // The restart must bring back the latest balance and history, and revalue the kept position,
  // which gets a non-zero ClosePrice again.
  EXPECT_EQ(positions.Count(), 3);  // three seeded, one closed, one opened
  TCustBillItem* kept = nullptr;
  ASSERT_TRUE(positions.FindBill(billId, kept));
  EXPECT_NE(kept->ClosePrice, 0) << "marked to market again";
  auto hqOwned = BillQuery("8001", 0);
  TCustBill_Query& hq = *hqOwned;
  // The start of 1 lies before every trade, and the end of now plus one covers them all.
  hq.dtStart = 1;
  hq.dtEnd = Now() + 1;
  TCustHistorys history;
  ASSERT_TRUE(c.Request(trade_code::kHistory, Bytes(hq), m));
  ASSERT_TRUE(ReadList(m.Payload, history));
  EXPECT_EQ(history.Count(), 1);
}

TEST_F(DealerTest, HistoryRepliesPerPeriod) {
  TFrameClient h;
  ASSERT_TRUE(h.Connect(dealer.Port("history")));
  // Periods are in minutes, from one minute up; the request's last two fields are passed as they
  // stand.
  for (int period : {1, 5, 10, 15, 30, 60, 120, 240, 1440, 10080, 43200}) {
    THistoryRequest request{"XAUUSD", period, 2, 8};
    ASSERT_TRUE(h.SendBody(EncodeHistoryRequest(request)));
    std::string body;
    ASSERT_TRUE(h.NextBody(body)) << period;
    THistoryReply reply;
    ASSERT_TRUE(DecodeHistoryReply(body, reply));
    // A reply is a fixed header record followed by whole bars, so what follows the header divides
    // evenly by the bar size.
    EXPECT_EQ((body.size() - kHistoryRecordSize) % kHistoryBarSize, 0u);
    EXPECT_EQ(reply.Header.DSymbol, "XAUUSD");
    EXPECT_EQ(reply.Header.Period, period);
    ASSERT_FALSE(reply.Bars.empty()) << period;
    EXPECT_LE(reply.Bars.size(), 1500u);
    if (period <= 1440) {
      // Up to a day, a reply holds at least 90 days of bars, capped at 1500; for example, 60
      // minutes gives 2160 (1500 bars) and 1440 gives 90.
      EXPECT_GE(reply.Bars.size(), std::min<size_t>(1500, 90 * 1440 / period)) << period;
    }
    for (size_t i = 0; i < reply.Bars.size(); ++i) {
      const THistoryBar& b = reply.Bars[i];
      if (i) {
        EXPECT_GT(b.Time, reply.Bars[i - 1].Time);
      }
      EXPECT_LE(b.Low, std::min(b.Open, b.Close));
      EXPECT_GE(b.High, std::max(b.Open, b.Close));
      if (period < 10080) {
        // Bar times are multiples of the period in seconds, capped at a day; for example, a period
        // of 240 gives multiples of 14400. Week and month bars are not checked.
        EXPECT_EQ(b.Time % (static_cast<uint32_t>(std::min(period, 1440)) * 60u), 0u);
      }
    }
    // The end of the last bar is no more than a minute behind now.
    EXPECT_GE(int64_t{reply.Bars.back().Time} + int64_t{period} * 60, UnixNow() - 60)
        << "the history reaches the live prices";
  }
  THistoryRequest unknown{"NOPE", 30, 2, 8};
  ASSERT_TRUE(h.SendBody(EncodeHistoryRequest(unknown)));
  std::string body;
  ASSERT_TRUE(h.NextBody(body));
  // An unknown symbol gets a header with no bars.
  EXPECT_EQ(body.size(), kHistoryRecordSize);
}

TEST_F(DealerTest, TicksReachEveryClient) {
  // SetUp paused the prices, so they are resumed here for the ticks to flow.
  ASSERT_EQ(dealer.Admin({"resume-prices"}).substr(0, 2), "ok");
  TFrameClient a, b;
  ASSERT_TRUE(a.Connect(dealer.Port("tick")));
  ASSERT_TRUE(b.Connect(dealer.Port("tick")));
  for (TFrameClient* c : {&a, &b}) {
    std::set<std::string> symbols;
    for (int i = 0; i < 3; ++i) {
      std::string body;
      ASSERT_TRUE(c->NextBody(body));
      TPriceMessage message;
      ASSERT_TRUE(DecodePriceMessage(body, message));
      // Every tick message carries code 401, and each client, over its first three messages, sees
      // at least twelve symbols.
      EXPECT_EQ(message.Code, 401);
      std::vector<TTickRecord> ticks;
      ASSERT_TRUE(DecodeTickPayload(message.Payload, ticks));
      for (const TTickRecord& t : ticks) {
        symbols.insert(t.Symbol);
        EXPECT_GT(t.Ask, t.Bid);
        EXPECT_GE(t.High, t.Low);
      }
    }
    EXPECT_GE(symbols.size(), 12u);
  }
}

TEST_F(DealerTest, AdministrationPushesAndKicks) {
  TTradeClient c;
  LogIn(c, "8001", 0);
  // Posting ClientReady hands out the waiting mail, of which the seeded account has one.
  ASSERT_TRUE(c.Post(trade_code::kClientReady, {}));  // ClientReady hands out the waiting messages
  TMessage m;
  TMails mails;
  ASSERT_TRUE(c.WaitPush(trade_code::kMails, m));
  ASSERT_TRUE(ReadList(m.Payload, mails));
  EXPECT_EQ(mails.Count(), 1);
  int rc = -1;
  // Broadcast takes the subject first and joins the remaining words with spaces into the content,
  // as the two checks after it show.
  EXPECT_EQ(dealer.Admin({"broadcast", "维护通知", "今晚", "22:00", "维护"}, &rc), "ok\n");
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(c.WaitPush(trade_code::kMails, m));
  ASSERT_TRUE(ReadList(m.Payload, mails));
  ASSERT_EQ(mails.Count(), 1);
  EXPECT_EQ(mails.Items(0)->subject, "维护通知");
  EXPECT_EQ(mails.Items(0)->content, "今晚 22:00 维护");
  std::string status = dealer.Admin({"status"});
  // The status counts the one trade connection and nine open positions across the seeded accounts.
  EXPECT_NE(status.find("connections trade=1"), std::string::npos) << status;
  EXPECT_NE(status.find("open-positions 9"), std::string::npos) << status;
  // Kick answers with the number of sessions it ended. The client receives kForcedExit and then
  // sees its connection closed.
  EXPECT_EQ(dealer.Admin({"kick", "8001"}), "ok\nkicked 1\n");
  ASSERT_TRUE(c.WaitPush(trade_code::kForcedExit, m));
  EXPECT_TRUE(c.Frames().WaitClosed());
  // An unknown admin command exits with status 1.
  dealer.Admin({"nonsense"}, &rc);
  EXPECT_EQ(rc, 1);

  TFrameClient ticks;
  ASSERT_TRUE(ticks.Connect(dealer.Port("tick")));
  std::string body;
  // A tick client gets the current quotes as soon as it connects, even while prices are paused,
  // and drop-connections closes it without resuming the prices.
  ASSERT_TRUE(ticks.NextBody(body)) << "the current quotes on connect";
  EXPECT_EQ(dealer.Admin({"drop-connections"}), "ok\n");
  EXPECT_TRUE(ticks.WaitClosed());
  EXPECT_NE(dealer.Admin({"status"}).find("prices paused"), std::string::npos);
}

TEST_F(DealerTest, RegistrationAndPasswordChange) {
  TTradeClient c;
  ASSERT_TRUE(c.Connect(dealer.Port("trade")));
  TCustomerItem request;
  request.FirstName = "练习者";
  request.Email = "a@b.c";
  TMessage m;
  // Registration works without a log-in and replies kOk with the new customer record, which has
  // type 0.
  ASSERT_TRUE(c.Request(trade_code::kRegister, Bytes(request), m));
  ASSERT_EQ(m.Code, trade_code::kOk);
  TCustomerItem created;
  ASSERT_TRUE(ReadOne(m.Payload, created));
  ASSERT_FALSE(created.CustId.empty());
  EXPECT_EQ(created.itype, 0);
  // A name of spaces only counts as missing.
  request.FirstName = "  ";
  ASSERT_TRUE(c.Request(trade_code::kRegister, Bytes(request), m));
  EXPECT_EQ(ResultCodeOf(m), result_code::kNameMissing);

  // The new account's first password is its own id.
  ASSERT_EQ(c.Login(created.CustId, created.CustId, 0), trade_code::kLoginOk);
  ASSERT_TRUE(c.Request(trade_code::kChangePassword,
                        EncodePasswordChange({created.CustId, 0, HashPassword("secret")}), m));
  EXPECT_EQ(m.Code, trade_code::kOk);
  TTradeClient again;
  ASSERT_TRUE(again.Connect(dealer.Port("trade")));
  // After the change the old password is refused.
  EXPECT_EQ(again.Login(created.CustId, created.CustId, 0), trade_code::kRefused);
  EXPECT_EQ(again.Login(created.CustId, "SECRET", 0), trade_code::kLoginOk);  // digests ignore case
}

TEST_F(DealerTest, GarbageAndFloodsAreDisconnected) {
  TFrameClient garbage;
  ASSERT_TRUE(garbage.Connect(dealer.Port("trade")));
  // Twenty-five chunks of bytes that form no valid frame; the dealer must close the connection.
  for (int i = 0; i < 25; ++i) garbage.SendRaw("\x01\x02\x03\x04\x05\x06\x07SendOK");
  EXPECT_TRUE(garbage.WaitClosed());
  TFrameClient huge;
  ASSERT_TRUE(huge.Connect(dealer.Port("trade")));
  // A single 200 KiB write with no frame structure must also get the connection closed.
  huge.SendRaw(std::string(200 * 1024, 'A'));
  EXPECT_TRUE(huge.WaitClosed());
  TFrameClient bomb;
  ASSERT_TRUE(bomb.Connect(dealer.Port("history")));
  // Twenty-five junk bodies on the history port are a flood of their own and must be cut off too.
  for (int i = 0; i < 25; ++i) bomb.SendBody(std::string(100, 'z'));
  EXPECT_TRUE(bomb.WaitClosed());
  // The dealer serves on.
  TTradeClient c;
  // The dealer still serves a normal log-in after all three.
  LogIn(c, "8001", 0);
}

TEST_F(DealerTest, NewsFeedsAndPages) {
  httplib::Client web("127.0.0.1", dealer.Port("http"));
  // The news feed is served under both paths, as RSS 2.0 with dates in "Month d, yyyy hh:mm:ss"
  // form.
  for (const char* path : {"/CHS/news/content/xml/rss.xml", "/x/EN/news/content/xml/rss.xml"}) {
    auto r = web.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<rss version=\"2.0\">"), std::string::npos);
    std::smatch date;
    ASSERT_TRUE(std::regex_search(r->body, date,
                                  std::regex("<pubDate>([A-Z][a-z]+ \\d{1,2}, \\d{4} "
                                             "\\d\\d:\\d\\d:\\d\\d)</pubDate>")))
        << r->body.substr(0, 500);
  }
  auto page = web.Get("/cvt/SendData.asp?CustId=8001");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("8001"), std::string::npos);
  // A deposit of 500 for a known customer returns 200, while an unknown customer returns 400.
  auto sent = web.Post("/cvt/SendData.asp", "CustId=8001&Kind=DP&Amount=500",
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->status, 200) << sent->body;
  auto refused = web.Post("/cvt/SendData.asp", "CustId=nobody&Kind=DP&Amount=500",
                          "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  // The registration page carries the new id inside the element whose id is CustId, and that
  // account logs in with the id as its password.
  auto reg = web.Post("/register", "Name=Web&Email=w@x.y", "application/x-www-form-urlencoded");
  ASSERT_TRUE(reg);
  std::smatch id;
  ASSERT_TRUE(std::regex_search(reg->body, id, std::regex("id=\"CustId\">(\\d+)<")));
  TTradeClient c;
  ASSERT_TRUE(c.Connect(dealer.Port("trade")));
  EXPECT_EQ(c.Login(id[1], id[1], 0), trade_code::kLoginOk);
}
TEST_F(DealerTest, RestartResumesAtTheLastPublishedPrice) {
  // A price far from any saved before, published just before the crash.
  const std::string shocked = dealer.Admin({"shock", "EURUSD", "4800"});
  ASSERT_EQ(shocked.substr(0, 3), "ok\n") << shocked;
  std::istringstream words(shocked.substr(3));
  std::string symbol;
  double bid = 0;
  ASSERT_TRUE(words >> symbol >> bid) << shocked;
  dealer.Kill(SIGKILL);
  ASSERT_TRUE(dealer.Start());
  // The prices are paused straight after the restart, so the random walk moves little before the
  // bid is read.
  ASSERT_EQ(dealer.Admin({"pause-prices"}).substr(0, 2), "ok");
  TTradeClient c;
  LogIn(c, "8001", 0);
  TProducts products;
  LoadProducts(c, products);
  const TProductItem& eur = *products.FindItem("EURUSD");
  // At most a few steps of the walk away, never the 4800 pips of the shock.
  EXPECT_NEAR(eur.Bid, bid, 100 * eur.dUnit);
}

TEST(DealerStart, RelativeDataFolderServesTheAdminCommands) {
  TempDir dir;
  // The data folder is given relative to the process's working folder, and the admin command must
  // still find it.
  TDealerProcess dealer("data", dir.Path());  // relative to its working folder
  ASSERT_TRUE(dealer.Start());
  int rc = -1;
  const std::string answer = dealer.Admin({"status"}, &rc);
  EXPECT_EQ(answer.substr(0, 3), "ok\n") << answer;
  EXPECT_EQ(rc, 0);
}

// The stamp a latency benchmark reads: the time of sending, the same in every
// record of a message, never behind the previous message; the snapshot on
// connecting keeps the real day low.
TEST(DealerStart, TestFeedCarriesTheSendTimeInTheDayLow) {
  TempDir dir;
  TDealerProcess dealer("data", dir.Path());
  ASSERT_TRUE(dealer.Start({"--tick-rate", "50", "--test-stamp-send-time", "1"}));
  TFrameClient client;
  // The stamp taken before connecting is the floor for the first stamped message.
  const double connecting = TickSendStampNow();
  ASSERT_TRUE(client.Connect(dealer.Port("tick")));
  auto next = [&client](std::vector<TTickRecord>& ticks) {
    std::string body;
    TPriceMessage message;
    return client.NextBody(body) && DecodePriceMessage(body, message) &&
           DecodeTickPayload(message.Payload, ticks);
  };
  std::vector<TTickRecord> ticks;
  ASSERT_TRUE(next(ticks));
  // The snapshot sent on connect keeps the real day low, which lies at or below Bid.
  for (const TTickRecord& t : ticks) EXPECT_LE(t.Low, t.Bid) << t.Symbol;
  double previous = connecting;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(next(ticks));
    const double received = TickSendStampNow();
    ASSERT_FALSE(ticks.empty());
    // Each stamp is no earlier than the previous one and no later than the moment the message was
    // received. Every record of a message shares it, and High still stays at or above Bid.
    EXPECT_GE(ticks[0].Low, previous);
    EXPECT_LE(ticks[0].Low, received);
    for (const TTickRecord& t : ticks) {
      EXPECT_EQ(t.Low, ticks[0].Low) << t.Symbol;
      EXPECT_GE(t.High, t.Bid) << t.Symbol;
    }
    previous = ticks[0].Low;
  }
}

TEST_F(DealerTest, HttpRequestHeadsAreCapped) {
  httplib::Client web("127.0.0.1", dealer.Port("http"));
  httplib::Headers many;
  // Two thousand header lines must get 431.
  for (int i = 0; i < 2000; ++i) many.emplace("X-Filler-" + std::to_string(i), "x");
  auto refused = web.Get("/CHS/news/content/xml/rss.xml", many);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 431);
  httplib::Headers huge{{"X-Huge", std::string(20000, 'h')}};
  auto tooLong = web.Get("/CHS/news/content/xml/rss.xml", huge);
  // One 20000-byte header may either get 431 or have the connection dropped, which leaves no
  // response.
  EXPECT_TRUE(!tooLong || tooLong->status == 431);
  // A plain request right after must still be answered normally.
  auto fine = web.Get("/CHS/news/content/xml/rss.xml");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

// A log-in that sends `digest` as it is: the reply code.
uint16_t LoginWithDigest(TTradeClient& client, const std::string& custId, int itype,
                         const std::string& digest) {
  TCustomerItem c;
  c.CustId = custId;
  c.password = digest;
  c.itype = itype;
  TMessage reply;
  // Returns 0 when the request itself fails, so a transport failure never matches kRefused.
  return client.Request(trade_code::kLogin, Bytes(c), reply) ? reply.Code : 0;
}

TEST_F(DealerTest, TheDataFolderIsPrivateAndHoldsNoUsableSecret) {
  const std::string data = dealer.DataDir();
  // The data folder is 0700, and the database, its WAL and SHM files and the log are each 0600.
  EXPECT_EQ(ModeOf(data), 0700);
  for (const char* name : {"dealer.db", "dealer.db-wal", "dealer.db-shm", "corvanta-dealer.log"})
    EXPECT_EQ(ModeOf(data + "/" + name), 0600) << name;

  // The session's customer record carries the digest it logged in with.
  TTradeClient c;
  LogIn(c, "9001", 1);
  TMessage m;
  TCustomerItem me;
  ASSERT_TRUE(c.Request(trade_code::kCustomer, "9001", m));
  ASSERT_TRUE(ReadOne(m.Payload, me));
  // The session's own customer record carries the digest of the password it logged in with.
  EXPECT_EQ(me.password, HashPassword("9001"));

  // What a reader of the files finds does not log in, and no digest is there.
  TDatabaseFile file(data + "/dealer.db");
  TCustomerItem stored;
  ASSERT_TRUE(ReadOne(file.Bodies("customer").at("9001"), stored));
  // The stored customer record keeps an empty password, and the credential record is a
  // PBKDF2-SHA256 verifier with 100000 iterations.
  EXPECT_EQ(stored.password, "");
  const std::string verifier = file.Bodies("credential").at("9001");
  EXPECT_EQ(verifier.rfind("pbkdf2-sha256$100000$", 0), 0u) << verifier;
  TTradeClient thief;
  ASSERT_TRUE(thief.Connect(dealer.Port("trade")));
  // Sending either what is stored in place of a password digest must be refused.
  for (const std::string& found : {stored.password, verifier})
    EXPECT_EQ(LoginWithDigest(thief, "9001", 1, found), trade_code::kRefused) << found;
  // None of the seeded digests appears in any file of the data folder, the WAL and log included.
  const std::string bytes = FolderBytes(data);
  for (const char* id : {"8001", "8002", "9001"})
    EXPECT_EQ(bytes.find(HashPassword(id)), std::string::npos) << id;
}

TEST_F(DealerTest, AnEarlierDatabaseIsConvertedAndItsAccountsStillLogIn) {
  const std::string data = dealer.DataDir();
  {
    TTradeClient c;
    // The log-in makes the dealer write before it is stopped.
    LogIn(c, "8001", 0);  // the first log-in also leaves a session digest behind
  }
  // SIGTERM stops the dealer normally, so the database is not in use while the test rewrites it.
  dealer.Kill(SIGTERM);
  {
    // As an earlier version kept it: the digest in each customer record, no
    // verifiers, and files anyone could read.
    TDatabaseFile file(data + "/dealer.db");
    // Each customer record is rewritten with its digest inside, and every credential row is
    // deleted afterwards.
    for (const auto& [id, body] : file.Bodies("customer")) {
      TCustomerItem c;
      ASSERT_TRUE(ReadOne(body, c));
      c.password = HashPassword(id);
      ASSERT_TRUE(file.Exec("UPDATE records SET body=? WHERE kind='customer' AND key='" + id + "'",
                            Bytes(c)));
    }
    ASSERT_TRUE(file.Exec("DELETE FROM records WHERE kind='credential'"));
  }
  // Confirms the older layout is in place before the restart, with the digest readable in the
  // files.
  ASSERT_NE(FolderBytes(data).find(HashPassword("9001")), std::string::npos);
  ::chmod(data.c_str(), 0755);
  // Loosens the database and log to 0644, while the folder was set to 0755 above.
  for (const char* name : {"dealer.db", "corvanta-dealer.log"})
    ::chmod((data + "/" + name).c_str(), 0644);

  ASSERT_TRUE(dealer.Start());
  // On start the dealer tightens the modes back, logs both changes, and replaces the digests of
  // all three accounts, so that none is left in any file.
  EXPECT_EQ(ModeOf(data), 0700);
  for (const char* name : {"dealer.db", "corvanta-dealer.log"})
    EXPECT_EQ(ModeOf(data + "/" + name), 0600) << name;
  std::string log;
  ASSERT_TRUE(ReadFileBytes(data + "/corvanta-dealer.log", log));
  EXPECT_NE(log.find("was open to others (mode 0755), now 0700"), std::string::npos);
  EXPECT_NE(log.find("replaced the stored passwords of 3 accounts"), std::string::npos);
  const std::string bytes = FolderBytes(data);
  for (const char* id : {"8001", "8002", "9001"})
    EXPECT_EQ(bytes.find(HashPassword(id)), std::string::npos) << id << " gone from every file";

  TTradeClient c;
  // Both converted accounts still log in with their old passwords.
  LogIn(c, "9001", 1);
  TTradeClient practice;
  LogIn(practice, "8001", 0);
  // And the password can still be changed.
  TMessage m;
  ASSERT_TRUE(practice.Request(trade_code::kChangePassword,
                               EncodePasswordChange({"8001", 0, HashPassword("new one")}), m));
  EXPECT_EQ(m.Code, trade_code::kOk);
  TCustomerItem me;
  ASSERT_TRUE(practice.Request(trade_code::kCustomer, "8001", m));
  ASSERT_TRUE(ReadOne(m.Payload, me));
  // After a change, the session's record shows the new digest, the old password is refused, and
  // the new one is accepted.
  EXPECT_EQ(me.password, HashPassword("new one")) << "the record follows the new password";
  TTradeClient again;
  ASSERT_TRUE(again.Connect(dealer.Port("trade")));
  EXPECT_EQ(again.Login("8001", "8001", 0), trade_code::kRefused);
  EXPECT_EQ(again.Login("8001", "new one", 0), trade_code::kLoginOk);
}

TEST_F(DealerTest, AdminOfAnotherUserIsDeniedNotMissing) {
  // Acting as another user needs root and setpriv; without them the test is skipped.
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to act as another user";
  // The temporary folder lets others pass; only the data folder keeps them out.
  ::chmod(dir.Path().c_str(), 0711);
  // Runs "admin status" as another uid with no groups, with stderr merged into the output that is
  // read.
  const std::string command = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                              std::string(CORVANTA_DEALER_PATH) + " --data '" + dealer.DataDir() +
                              "' admin status 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_NE(out.find("corvanta-dealer admin: permission denied"), std::string::npos) << out;
  // The command must say "permission denied" and exit with status 2, which tells a denial apart
  // from a missing folder.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
}

TEST_F(DealerTest, MinuteBarsSurviveAKillAndHoldEveryFill) {
  // Prices must move for minute bars to be drawn, so they are resumed here.
  ASSERT_EQ(dealer.Admin({"resume-prices"}).substr(0, 2), "ok");
  TTradeClient c;
  LogIn(c, "8001", 0);
  // Fills at the bid, as the bars are drawn: a sell opened, a buy closed.
  struct TFill {
    double Price;
    TDateTime At;
  };
  std::vector<TFill> fills;
  // Each round opens a sell and a buy, shocks gold by 300 pips up or down in turn, and closes the
  // buy. Both the sell's open and the buy's close happen at the bid, so both are recorded as
  // fills.
  for (int round = 0; round < 3; ++round) {
    TProducts products;
    LoadProducts(c, products);
    const TProductItem& gold = *products.FindItem("XAUUSD");
    TCustBillItem sold, bought, after;
    Open(c, *Order("8001", gold, 0, 1), sold);
    fills.push_back({sold.OpenPrice, sold.dtOpen});
    Open(c, *Order("8001", gold, 1, 1), bought);
    ASSERT_EQ(dealer.Admin({"shock", "XAUUSD", round % 2 ? "-300" : "300"}).substr(0, 2), "ok");
    TCustBillItem close;
    close.Assign(bought);
    close.stype = "CT";
    close.RefBillId = bought.BillId;
    ASSERT_TRUE(c.Post(trade_code::kCloseOrder, Bytes(close)));
    TCustHistoryItem h;
    ClosePushes(c, after, h);
    fills.push_back({h.CLOSEPRICE, h.CLOSEDT});
  }
  // Asks for one-minute XAUUSD bars over a new history connection; a failed read leaves the bar
  // list empty.
  auto minutes = [&] {
    TFrameClient history;
    EXPECT_TRUE(history.Connect(dealer.Port("history")));
    EXPECT_TRUE(history.SendBody(EncodeHistoryRequest({"XAUUSD", 1, 2, 8})));
    std::string body;
    THistoryReply reply;
    EXPECT_TRUE(history.NextBody(body) && DecodeHistoryReply(body, reply));
    return reply.Bars;
  };
  const std::vector<THistoryBar> before = minutes();
  // The reply is full at 1500 bars, so the comparison covers a whole window.
  ASSERT_EQ(before.size(), 1500u);
  dealer.Kill(SIGKILL);
  ASSERT_TRUE(dealer.Start());
  const std::vector<THistoryBar> after = minutes();

  std::map<uint32_t, THistoryBar> byTime;
  for (const THistoryBar& b : after) byTime[b.Time] = b;
  // Every bar from before the kill must come back with the same open. All but the last must match
  // exactly, while the last, the minute of the kill, may only have widened.
  for (size_t i = 0; i < before.size(); ++i) {
    const THistoryBar& b = before[i];
    ASSERT_TRUE(byTime.count(b.Time)) << i;
    const THistoryBar& a = byTime[b.Time];
    EXPECT_EQ(a.Open, b.Open) << i;
    if (i + 1 == before.size()) {
      // The minute of the kill went on trading until it.
      EXPECT_GE(a.High, b.High);
      EXPECT_LE(a.Low, b.Low);
    } else {
      EXPECT_EQ(a.High, b.High) << i;
      EXPECT_EQ(a.Low, b.Low) << i;
      EXPECT_EQ(a.Close, b.Close) << i;
    }
  }
  for (const TFill& f : fills) {
    // Turns the fill's day-based TDateTime into whole seconds on the same scale as the bar times,
    // rounding down.
    const int64_t second = static_cast<int64_t>(std::floor((f.At - 25569.0) * 86400.0));
    // Rounds down to the start of the minute; for example, second 125 gives minute 120.
    const uint32_t minute = static_cast<uint32_t>(second - second % 60);
    ASSERT_TRUE(byTime.count(minute)) << f.Price;
    // Each fill must lie within its minute's low and high, with a margin of 1e-9 for
    // floating-point rounding.
    EXPECT_GE(f.Price, byTime[minute].Low - 1e-9) << "fill at " << second;
    EXPECT_LE(f.Price, byTime[minute].High + 1e-9) << "fill at " << second;
  }
}

}  // namespace
