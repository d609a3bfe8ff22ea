// Fund movements, fund summaries, closed trades, trade logs and system
// messages: lists filled from server replies and copied into report datasets.
#include <gtest/gtest.h>

#include <vector>

#include "Public/UMemDataSet.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UMails.h"

namespace {

// Serializes the record into a 4096-byte buffer and trims it to the length written. A failed write
// fails the test through the expectation.
template <class Record>
std::vector<uint8_t> Bytes(const Record& record) {
  std::vector<uint8_t> out(4096);
  size_t length = 0;
  EXPECT_TRUE(record.WriteObjectToBuf(out.data(), out.size(), length));
  out.resize(length);
  return out;
}

// With the third argument false, each read adds to the list, so two pushes give two items in
// arrival order. Chinese text and an embedded CRLF come back unchanged.
TEST(Mails, PushedMessagesAccumulateInArrivalOrder) {
  TMails mails;
  TMailItem first;
  first.subject = "维护通知";
  first.content = "第一行\r\n第二行";
  first.mailfrom = "system";
  TMailItem second;
  second.subject = "second";
  const auto a = Bytes(first);
  const auto b = Bytes(second);
  ASSERT_TRUE(mails.ReadFromBuf(a.data(), a.size(), false, false));
  ASSERT_TRUE(mails.ReadFromBuf(b.data(), b.size(), false, false));
  ASSERT_EQ(mails.Count(), 2);
  EXPECT_EQ(mails.Items(0)->subject, "维护通知");
  EXPECT_EQ(mails.Items(0)->content, "第一行\r\n第二行");
  EXPECT_EQ(mails.Items(1)->subject, "second");
}

// With the third argument true, a null buffer of length zero is accepted and leaves the list
// empty.
TEST(Funds, AnEmptyReplyEmptiesTheList) {
  TCustFunds funds;
  TCustFundItem movement;
  movement.AMOUNT = 500;
  const auto bytes = Bytes(movement);
  ASSERT_TRUE(funds.ReadFromBuf(bytes.data(), bytes.size(), true, false));
  ASSERT_EQ(funds.Count(), 1);
  EXPECT_TRUE(funds.ReadFromBuf(nullptr, 0, true, false));
  EXPECT_EQ(funds.Count(), 0);
}

// The dataset columns are looked up under spellings that differ from the members (FID as "FId",
// AMOUNT as "Amount", AUTODO as "autodo"). The layout has 20 columns.
TEST(Funds, MovementsAndSummaryFillTheReportDatasets) {
  TCustFunds funds;
  TCustFundItem* f = funds.Add();
  f->FID = 7;
  f->BILLID = "T100";
  f->DTCLOSE = 40239.5;
  f->FUNDTYPE = "PL";
  f->BEFAMOUNT = 1000;
  f->AMOUNT = -20.5;
  f->LASTAMOUNT = 979.5;
  f->AUTODO = 1;
  TMemDataSet ds;
  TCustFunds::FillFieldDefs(ds.FieldDefs);
  EXPECT_EQ(ds.FieldDefs.size(), 20u);
  ASSERT_TRUE(ds.CreateDataSet()) << ds.Error();
  ASSERT_TRUE(funds.SaveToDataSet(&ds));
  ds.First();
  EXPECT_EQ(ds.FindField("FId")->AsInteger(), 7);
  EXPECT_EQ(ds.FindField("BillId")->AsString(), "T100");
  EXPECT_EQ(ds.FindField("dtClose")->AsDateTime(), 40239.5);
  EXPECT_EQ(ds.FindField("Fundtype")->AsString(), "PL");
  EXPECT_EQ(ds.FindField("Amount")->AsFloat(), -20.5);
  EXPECT_EQ(ds.FindField("LastAmount")->AsFloat(), 979.5);
  EXPECT_EQ(ds.FindField("autodo")->AsInteger(), 1);

  // The fund summary layout has 21 columns; HBillNum is set only to show that a member outside the
  // layout gets no column.
  TCustFundSumms summs;
  TCustFundSummItem* s = summs.Add();
  s->iCustId = 8001;
  s->CompName = "总公司";
  s->Balance_Start = 10000;
  s->Amount_PL = -520;
  s->Balance_End = 9480;
  s->HBillNum = 3;  // not in the layout
  TMemDataSet sds;
  TCustFundSumms::FillFieldDefs(sds.FieldDefs);
  EXPECT_EQ(sds.FieldDefs.size(), 21u);
  ASSERT_TRUE(sds.CreateDataSet()) << sds.Error();
  ASSERT_TRUE(summs.SaveToDataSet(&sds));
  sds.First();
  EXPECT_EQ(sds.FindField("iCustId")->AsInteger(), 8001);
  EXPECT_EQ(sds.FindField("CompName")->AsString(), "总公司");
  EXPECT_EQ(sds.FindField("Amount_PL")->AsFloat(), -520);
  EXPECT_EQ(sds.FindField("Balance_End")->AsFloat(), 9480);
  EXPECT_EQ(sds.FindField("HBillNum"), nullptr);
}

// The trade goes through WriteObjectToBuf and ReadFromBuf before it is saved, so the dataset
// reflects what was read back. The layout has 24 columns.
TEST(History, ClosedTradesFillTheReportDataset) {
  TCustHistorys history;
  TCustHistoryItem trade;
  trade.OPENBILLID = "T1";
  trade.CLOSEBILLID = "T2";
  trade.SYMBOL = "XAUUSD";
  trade.ITYPE = 1;
  trade.AMOUNT = 100;
  trade.MTMPL = 125.5;
  trade.Limit = 1300;
  trade.CLOSEDT = 40240.75;
  const auto bytes = Bytes(trade);
  ASSERT_TRUE(history.ReadFromBuf(bytes.data(), bytes.size(), true, false));
  TMemDataSet ds;
  TCustHistorys::FillFieldDefs(ds.FieldDefs);
  EXPECT_EQ(ds.FieldDefs.size(), 24u);
  ASSERT_TRUE(ds.CreateDataSet()) << ds.Error();
  ASSERT_TRUE(history.SaveToDataSet(&ds));
  ds.First();
  EXPECT_EQ(ds.FindField("OPENBILLID")->AsString(), "T1");
  EXPECT_EQ(ds.FindField("Symbol")->AsString(), "XAUUSD");
  EXPECT_EQ(ds.FindField("itype")->AsInteger(), 1);
  EXPECT_EQ(ds.FindField("MTMpl")->AsFloat(), 125.5);
  EXPECT_EQ(ds.FindField("Limit")->AsFloat(), 1300);
  EXPECT_EQ(ds.FindField("CLOSEDT")->AsDateTime(), 40240.75);

  // Trade logs read back what the server sends, in order.
  TCustTradeLogs logs;
  // One entry is serialized twice with only BILLID changed, and the two buffers are joined. A
  // single ReadFromBuf then reads both records in order, and MESSAGE is the same in each.
  TCustTradeLogItem entry;
  entry.BILLID = "T1";
  entry.MESSAGE = "成交";
  const auto a = Bytes(entry);
  entry.BILLID = "T2";
  const auto b = Bytes(entry);
  std::vector<uint8_t> both(a);
  both.insert(both.end(), b.begin(), b.end());
  ASSERT_TRUE(logs.ReadFromBuf(both.data(), both.size(), true, false));
  ASSERT_EQ(logs.Count(), 2);
  EXPECT_EQ(logs.Items(1)->BILLID, "T2");
  EXPECT_EQ(logs.Items(1)->MESSAGE, "成交");
}

}  // namespace
