// The core against a trading server that misbehaves on purpose after a
// normal log-in: a product list replaced while an order waits, oversized
// lists, unexpected replies, nonsense numbers, stray replies and dropped
// connections. Each case asserts what the terminal does instead.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "ScriptedCoreFixture.h"
#include "model/UCustBillItem.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"

namespace {

// An account logged in and loaded from a scripted server.
struct THostileFixture : TScriptedCoreFixture {
  void SetUp() override {
    TScriptedCoreFixture::SetUp();
    ScriptDemoAccount(server);
    server.Answer(306, 103);
    server.Answer(307, 103);
    t->TimeOut = 25000;  // as the application sets it
    ASSERT_NO_FATAL_FAILURE(LogInAndLoad());
  }

  static TProductItem& AddProduct(TProducts& list, const char* symbol, double bid) {
    TProductItem* p = list.Add();
    p->Symbol = symbol;
    p->Digit = 4;
    p->dUnit = 0.0001;
    p->itype = 1;
    p->DAmount = 100000;
    p->Bid = bid;
    p->Ask = bid + 0.0002;
    return *p;
  }
  // The symbol and price of the last one-way order the server received.
  std::pair<std::string, double> LastOrder() {
    TCustBillItem bill;
    const auto* request = server.Last(5301);
    size_t used = 0;
    if (request)
      bill.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(request->Payload.data()),
                             request->Payload.size(), used);
    return {bill.Symbol, bill.OpenPrice};
  }
};

TEST_F(THostileFixture, AnOrderWaitingForAPriceKeepsItsProductAcrossAProductPush) {
  const TProductRef product(*dm->Products, "EURUSD");
  ASSERT_NE(product.Get(), nullptr);
  // While the order waits, the server replaces the product list: the old
  // items are freed and USDJPY takes the first place.
  TProducts replaced;
  AddProduct(replaced, "USDJPY", 150.0);
  AddProduct(replaced, "EURUSD", 1.1);
  server.Push(2012, ListBytes(replaced));
  ASSERT_TRUE(WaitUntil([&] { return product.Get() && product.Get()->Bid == 1.1; }));

  const TProductItem& now = *product.Get();
  TCustBillItem bill;
  bill.Symbol = now.Symbol;
  bill.CustId = "8001";
  bill.itype = 1;
  bill.stype = "MO";
  bill.Qty = 1;
  bill.OpenPrice = now.Ask;
  std::string error;
  ASSERT_TRUE(t->NewOrder(bill, error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return server.Count(5301) == 1; }));
  EXPECT_EQ(LastOrder(), (std::pair<std::string, double>{"EURUSD", 1.1002}));

  // A product that the next list drops is never reached.
  TProducts without;
  AddProduct(without, "USDJPY", 151.0);
  server.Push(2012, ListBytes(without));
  ASSERT_TRUE(WaitUntil([&] { return dm->Products->Count() == 1; }));
  EXPECT_EQ(product.Get(), nullptr);
}

TEST_F(THostileFixture, AListBeyondItsCapIsRefused) {
  TProducts many;
  many.MaxCount = 0;
  for (int i = 0; i <= 10000; ++i) AddProduct(many, ("P" + std::to_string(i)).c_str(), 1.0);
  server.Answer(2012, 2012, ListBytes(many));
  std::string error;
  EXPECT_FALSE(t->LoadProducts(*dm->Products, error));
  EXPECT_EQ(error, kSerializeText);
  EXPECT_EQ(log.Count("TProducts.ReadFromBuf refused: more than 10000 records"), 1);
  EXPECT_EQ(log.Count("TClientTrading.LoadProducts failed: the product list is refused"), 1);
  EXPECT_EQ(dm->Products->Count(), 2);  // the loaded list stays

  many.Delete(0);  // exactly at the cap: loaded
  server.Answer(2012, 2012, ListBytes(many));
  EXPECT_TRUE(t->LoadProducts(*dm->Products, error)) << error;
  EXPECT_EQ(dm->Products->Count(), 10000);

  // A position push that would merge the list beyond its cap is refused the
  // same way, the positions held kept.
  dm->Bills->MaxCount = 1;
  int changes = 0;
  QObject listener;
  QObject::connect(dm->Session.get(), &TTradingSession::positionsChanged, &listener,
                   [&] { ++changes; });
  TCustBills update(false);
  TCustBillItem& bill = *update.Add();
  bill.Assign(*dm->Bills->Items(0));
  bill.BillId = "B101";
  server.Push(5105, ListBytes(update));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("push 5105 refused") == 1; }));
  EXPECT_EQ(log.Count("TCustBills.MergeFrom refused: more than 1 records"), 1);
  EXPECT_EQ(log.Count("TClientTrading push 5105 refused: the positions are refused"), 1);
  EXPECT_EQ(dm->Bills->Count(), 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(THostileFixture, EveryFailingLoadStepNamesItsCause) {
  // An unexpected reply code on each step that can get one.
  const uint16_t steps[] = {2041, 2001, 2501, 6021};
  for (uint16_t code : steps) {
    SCOPED_TRACE(code);
    auto saved = server.Script[code];
    server.Answer(code, 999);
    std::string error;
    EXPECT_FALSE(dm->LoadInitData(error));
    EXPECT_EQ(error, kUnexpectedText);
    EXPECT_GE(log.Count("failed: unexpected reply code 999"), 3);
    server.Script[code] = saved;
  }
  EXPECT_EQ(log.Count("TClientTrading.LoadSysParams failed: unexpected reply code 999"), 3);
  EXPECT_EQ(log.Count("TClientTrading.LoadCompParams failed: unexpected reply code 999"), 3);
  EXPECT_EQ(log.Count("TClientTrading.LoadBills failed: unexpected reply code 999"), 3);

  // A customer or company record that does not parse.
  for (uint16_t code : {uint16_t{301}, uint16_t{2001}}) {
    auto saved = server.Script[code];
    server.Answer(code, code, "\x01\x02");
    std::string error;
    EXPECT_FALSE(dm->LoadInitData(error));
    EXPECT_EQ(error, kSerializeText);
    server.Script[code] = saved;
  }
  EXPECT_EQ(log.Count("TClientTrading.LoadCustomer failed: the customer record does not parse"), 3);
  EXPECT_EQ(log.Count("TClientTrading.LoadCompany failed: the company record does not parse"), 3);
  std::string error;
  EXPECT_TRUE(dm->LoadInitData(error)) << error;
}

TEST_F(THostileFixture, NonsenseNumbersAreRefusedAndThePreviousStateKept) {
  const double balance = dm->Customer->Balance;
  TCustomerItem customer;
  customer.CustId = "8001";
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), double{INFINITY}}) {
    customer.Balance = bad;
    server.Push(301, RecordBytes(customer));
  }
  // A product with 99 decimals, a position with nothing open and a huge amount.
  TProducts products;
  AddProduct(products, "EURUSD", 1.2).Digit = 99;
  server.Push(2012, ListBytes(products));
  TCustBills positions(false);
  TCustBillItem& bill = *positions.Add();
  bill.BillId = "B9";
  bill.Symbol = "EURUSD";
  bill.CustId = "8001";
  bill.State = 1;
  bill.Amount = INT32_MAX;
  server.Push(5105, ListBytes(positions));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("push 5105 refused") == 1; }));

  EXPECT_EQ(dm->Customer->Balance, balance);
  EXPECT_TRUE(std::isfinite(dm->Customer->Equity));
  EXPECT_EQ(dm->Products->FindItem("EURUSD")->Digit, 4);
  EXPECT_EQ(dm->Bills->FindBill("B9"), nullptr);
  // One line per record kind and minute.
  EXPECT_EQ(log.Count("TClientTrading push 301 refused: Balance is not a finite number"), 1);
  EXPECT_EQ(log.Count("refused a TProductItem record: Digit 99 outside 0-10"), 1);
  EXPECT_EQ(log.Count("refused a TCustBillItem record: no open quantity in state 1"), 1);
}

TEST_F(THostileFixture, AReplyToATagNeverIssuedIsDropped) {
  const double balance = dm->Customer->Balance;
  TCustomerItem customer;
  customer.CustId = "8001";
  customer.Balance = 777;
  server.Reply(0x00ABCD01, 301, RecordBytes(customer));
  TProducts products;
  AddProduct(products, "USDJPY", 150.0);
  server.Reply(0x00ABCD02, 2012, ListBytes(products));
  ASSERT_TRUE(WaitUntil([&] { return log.Count("TIPClientTrading dropped a reply") == 2; }));
  EXPECT_EQ(dm->Customer->Balance, balance);
  EXPECT_EQ(dm->Products->Count(), 2);
  EXPECT_NE(dm->Products->FindItem("EURUSD"), nullptr);
}

TEST_F(THostileFixture, ADropEndsTheWaitingStepAtOnceAndItsRetryRunsOnTheNewConnection) {
  // The server drops the connection on the first request of every step.
  for (uint16_t code : {uint16_t{2041}, uint16_t{2001}, uint16_t{301}, uint16_t{2012},
                        uint16_t{2501}, uint16_t{6021}})
    server.DropOn(code, code == 2001 || code == 6021 ? 2 : 1);
  const int relogins = server.Count(307);
  QElapsedTimer clock;
  clock.start();
  std::string error;
  ASSERT_TRUE(dm->LoadInitData(error)) << error;
  EXPECT_LT(clock.elapsed(), 10000);  // each drop would cost 25 s of waiting
  EXPECT_EQ(server.Count(307) - relogins, 8);  // a new log-in on every new connection
  EXPECT_EQ(log.Count("TIPClientTrading.SendData connection lost"), 8);
  EXPECT_EQ(log.Count("TimeOut"), 0);
  EXPECT_EQ(dm->Products->Count(), 2);

  // A one-way order while the link is down fails at once with the network text.
  dm->Trading->Channel().SetKeepAliveInterval(60000);
  server.DropOn(2041, 1);
  std::string ignored;
  t->LoadSysParams(*dm->SysParams, ignored);
  ASSERT_FALSE(t->Connected());
  TCustBillItem bill;
  bill.Symbol = "EURUSD";
  clock.restart();
  EXPECT_FALSE(t->NewOrder(bill, error));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(error, kNetworkText);
  EXPECT_EQ(log.Count("TClientTrading.NewOrder failed: not sent"), 1);
}

}  // namespace
