// The record layouts the server relies on: every property, its type and the
// wire order, and the bytes of a query record.
#include <gtest/gtest.h>

#include <sstream>

#include "Public/UDateTime.h"
#include "Public/URecordRegistry.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UModelRecord.h"
#include "model/UProducts.h"
#include "support/TestSupport.h"

namespace {

// Hex text as ToHex writes it.
std::string Canonical(const char* hex) {
  // Running the expected text through FromHex and ToHex lets literals be split by spaces, as in
  // the fund query check, and still compare equal to ToHex output.
  const auto bytes = FromHex(hex);
  return ToHex(bytes.data(), bytes.size());
}

// Builds "Name:kind" pairs joined by single spaces in the table's own order, so a reordered
// property fails the comparison as surely as a renamed one.
std::string Layout(const TPropertyTable& table) {
  std::string out;
  for (const auto& p : table.Properties()) {
    if (!out.empty()) out += ' ';
    out += p.Name + ':' + PropKindName(p.Kind);
  }
  return out;
}

// Six reserved fields, two each of int32, string and double. R splices them into most tables at
// their sorted place.
const char* const kReserved =
    "reserved_1:int32 reserved_2:int32 reserved_3:string reserved_4:string reserved_5:double "
    "reserved_6:double";

// The table is taken through a function pointer, so each class's static property table is reached
// without an instance.
struct LayoutCase {
  const TPropertyTable& (*table)();
  std::string expected;
};

// The reserved block goes between the two halves. In the product table that is after RefSymbol and
// before Seq, keeping case-insensitive alphabetical order.
std::string R(const std::string& before, const std::string& after) {
  return before + " " + kReserved + " " + after;
}

// Every expected list is in case-insensitive alphabetical order of names, and this is the order
// fields are written to the wire. Adding, removing, renaming, retyping or moving a property
// changes the server bytes and fails here.
TEST(RecordLayout, EveryClassHasItsPropertiesInWireOrder) {
  const LayoutCase cases[] = {
      {&TSYSParamItem::PropertyTable, "ParamId:string ParamValue:string State:int32"},
      {&TProductItem::PropertyTable,
       R("Ask:double bCanClose:int32 bCanOpen:int32 Bid:double CanTrade:int32 Comm:double "
         "COMMCLOSE:double Currency:string CurrImgIdx:int32 CurrRefSymbol:string DAmount:int32 "
         "DesCurency:string DesImgIdx:int32 Digit:int32 DSymbol:string dUnit:double "
         "FCOMMCAL:int32 FMarginInit:double FMrgCal:int32 FMrgRate:double FPipValue:double "
         "FProfitCal:int32 HangPips:int32 itype:int32 LimitPips:int32 MRate:double Pips:int32 "
         "PrmBuy:double PRMCAL:int32 PrmSell:double Rate:double RefSymbol:string",
         "Seq:int32 sName:string State:int32 StopPips:int32 Symbol:string")},
      {&TCompParamItem::PropertyTable,
       R("CanTrade:int32 Comm:double COMMCLOSE:double CompId:string FCOMMCAL:int32 "
         "PrmBuy:double PRMCAL:int32 PrmSell:double",
         "Symbol:string")},
      {&TCustomerItem::PropertyTable,
       R("Address:string Amount:int32 Area:string Balance:double BankCode:string "
         "BankName:string bCanFund:int32 bCanTrade:int32 bOnline:int32 Checksum:string "
         "Comm:double CommScale:double CompId:string Currency:string CustId:string "
         "DefaultQty:int32 dtLogin:datetime dtLogout:datetime dtOpen:datetime Email:string "
         "Equity:double Fax:string FirstName:string iCustId:int32 IDCard:string IPLogin:string "
         "itype:int32 LastName:string Leverage:int32 MC:double MinMC:double Mnmt:double "
         "MnmtScale:double Mobile:string MTMpl:double Netpl:double OpenTrades:int32 "
         "password:string Prms:double Qty:int32",
         "Sale:string State:int32 Tel:string UnitSize:int32 usblMrg:double "
         "usblMrgScale:double usedMrg:double usedMrgScale:double")},
      {&TCompanyItem::PropertyTable,
       R("AccountId:string Address:string CheckSum:string CName:string Comm:double "
         "COMMRATE:double CompId:string CType:int32 CustIdPrefix:string dtLogin:datetime "
         "dtLogout:datetime dtOpen:datetime Email:string Fax:string Grade:int32 "
         "HomePage:string IPLogin:string Linker:string Mnmt:double Mobile:string "
         "MrgLimit:double MrgLimitRate:double MRGRATE:double MTMPLRATE:double Online:int32 "
         "OrderIdPrefix:string Password:string PCompID:string PCustIdPrefix:string "
         "POrderIdPrefix:string PostCode:string QtyList:string",
         "ShortName:string state:int32 TAXRATE:double Tel:string")},
      {&TCustBillItem::PropertyTable,
       R("AlertAlias:string AlertEmail:string Amount:int32 BillId:string Checksum:string "
         "CloseAmount:int32 ClosePrice:double CloseQty:int32 Comm:double CompId:string "
         "CustId:string CustName:string dtOpen:datetime dUnit:double FId:int32 itype:int32 "
         "Leverage:int32 Limit:double MTMpl:double OpenPrice:double pips:int32 Price:double "
         "Prms:double Qty:int32 RefBillId:string ReOpenDt:datetime",
         "State:int32 Stop:double StopMPips:int32 stype:string Symbol:string UnitSize:int32 "
         "usedMrg:double validDt:datetime")},
      {&TCustHistoryItem::PropertyTable,
       R("AMOUNT:int32 Checksum:string CLOSEBILLID:string CLOSEDT:datetime CLOSEPRICE:double "
         "Comm:double CommSett:int32 CompId:string CUSTID:string CustName:string DUNIT:double "
         "FID:int32 ITYPE:int32 LEVERAGE:int32 Limit:double MTMPL:double Netpl:double "
         "OPENBILLID:string OPENDT:datetime OPENPRICE:double PIPS:int32 Prms:double QTY:int32",
         "STATE:int32 Stop:double SYMBOL:string UNITSIZE:int32")},
      {&TCustTradeLogItem::PropertyTable,
       R("AMOUNT:int32 BILLID:string CompId:string CUSTID:string CustName:string "
         "DTOPEN:datetime FID:int32 ITYPE:int32 MESSAGE:string PRICE:double",
         "STYPE:string SYMBOL:string")},
      {&TCustBill_Query::PropertyTable,
       "BillState:int32 CompId:string CustId:string CustiType:int32 dtEnd:datetime "
       "dtStart:datetime subCust:int32 Symbol:string"},
      {&TCustFundItem::PropertyTable,
       "ACTIVE:int32 AMOUNT:double AUTODO:int32 BEFAMOUNT:double BILLID:string "
       "BILLTYPE:string CLOSEPRICE:double CompId:string CUSTID:string CustName:string "
       "DES:string DTCLOSE:datetime DTLOG:datetime DTOPEN:datetime FID:int32 FUNDTYPE:string "
       "ITYPE:int32 LASTAMOUNT:double OPENPRICE:double QTY:int32 STYPE:string SYMBOL:string"},
      {&TCustFundSummItem::PropertyTable,
       "Amount_AD:double Amount_CF:double Amount_DP:double Amount_DV:double Amount_FC:double "
       "Amount_PF:double Amount_PL:double Amount_WH:double Balance:double Balance_End:double "
       "Balance_Start:double compid:string CompName:string CustId:string custname:string "
       "dtEnd:datetime dtStart:datetime Equity:double HBillAmount:int32 HBillNum:double "
       "HBillQty:int32 iCustId:int32 MTMpl:double Sale:string usedMrg:double"},
      {&TCustFund_Query::PropertyTable,
       "CompId:string CustId:string CustiType:int32 dtEnd:datetime dtStart:datetime "
       "ProState:int32 stype:string SubCust:int32"},
      {&TMailItem::PropertyTable,
       "content:string cType:int32 dt:datetime dtEnd:datetime dtStart:datetime FId:int32 "
       "itype:int32 mailfrom:string mailto:string remark:string sendok:int32 state:int32 "
       "subject:string"},
  };
  for (const auto& c : cases) {
    const TPropertyTable& table = c.table();
    EXPECT_EQ(Layout(table), c.expected) << table.ClassName();
  }
}

TEST(RecordLayout, EveryRecordClassIsRegisteredForTheRecordTool) {
  // Registration must happen before Create. Each listed name must then build a record that reports
  // the same ClassName.
  RegisterModelRecords();
  for (const char* name :
       {"TSYSParamItem", "TProductItem", "TCompParamItem", "TCustomerItem", "TCompanyItem",
        "TCustBillItem", "TCustBillSummItem", "TCustHistoryItem", "TCustTradeLogItem",
        "TCustBill_Query", "TCustFundItem", "TCustFundSummItem", "TCustFund_Query",
        "TMailItem"}) {
    auto record = TRecordRegistry::Instance().Create(name);
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(record->ClassName(), name);
  }
}

// The query is written to a 64-byte buffer, read back into a fresh object, and compared field by
// field. Symbol is left unset and still takes its place in the bytes.
TEST(RecordLayout, BillQueryRecordMatchesTheServerBytes) {
  TCustBill_Query query;
  query.BillState = 1;
  query.CompId = "01";
  query.CustId = "8001";
  query.CustiType = 0;
  // The dates are day counts with the time as a fraction. Noon adds 0.5, so dtEnd is 40268.5 and
  // midnight on 1 March is 40238.0, which is 30.5 days earlier.
  query.dtEnd = EncodeDateTime(2010, 3, 31, 12, 0);
  query.dtStart = EncodeDateTime(2010, 3, 1);
  query.subCust = 0;
  uint8_t buffer[64];
  size_t length = 0;
  ASSERT_TRUE(query.WriteObjectToBuf(buffer, sizeof buffer, length));
  EXPECT_EQ(ToHex(buffer, length),
            Canonical(("01000000"
                          "020000003031"
                          "0400000038303031"
                          "00000000"
                          "0000000090A9E340"
                          "00000000C0A5E340"
                          "00000000"
                          "00000000")));
  // The writer reports the byte count, and the read below must consume exactly the same 46 bytes.
  EXPECT_EQ(length, 46u);

  TCustBill_Query back;
  size_t used = 0;
  ASSERT_TRUE(back.ReadObjectFromBuf(buffer, length, used));
  EXPECT_EQ(used, 46u);
  EXPECT_EQ(back.CustId, "8001");
  EXPECT_EQ(back.dtEnd, 40268.5);
  EXPECT_EQ(back.dtStart, 40238.0);
}

TEST(RecordLayout, FundQueryAndBillRecordsRoundTripThroughBytes) {
  TCustFund_Query fq;
  fq.CompId = "01";
  fq.CustId = "8001";
  fq.CustiType = 1;
  fq.dtStart = 40238.0;
  fq.dtEnd = 40268.5;
  fq.ProState = 2;
  fq.SubCust = 1;
  // The buffer is reused for the bill, and length is overwritten by each write.
  uint8_t buffer[512];
  size_t length = 0;
  ASSERT_TRUE(fq.WriteObjectToBuf(buffer, sizeof buffer, length));
  // CompId, CustId, CustiType, dtEnd, dtStart, ProState, stype (empty), SubCust.
  EXPECT_EQ(ToHex(buffer, length),
            Canonical(("020000003031 0400000038303031 01000000 0000000090A9E340 "
                          "00000000C0A5E340 02000000 00000000 01000000")));

  // Strings include a non-ASCII customer name to check that multi-byte text round-trips. A
  // reserved double is set to show the reserved fields travel too.
  TCustBillItem bill;
  bill.BillId = "B1";
  bill.Symbol = "XAUUSD";
  bill.CustName = "张三";
  bill.OpenPrice = 1234.5;
  bill.dtOpen = 40238.25;
  bill.reserved_6 = -1.5;
  bill.PipValue = 99;  // not serialised
  ASSERT_TRUE(bill.WriteObjectToBuf(buffer, sizeof buffer, length));
  TCustBillItem back;
  size_t used = 0;
  ASSERT_TRUE(back.ReadObjectFromBuf(buffer, length, used));
  // Reading consumes exactly the bytes written, so records placed back to back in a list stay
  // aligned.
  EXPECT_EQ(used, length);
  EXPECT_EQ(back.BillId, "B1");
  EXPECT_EQ(back.Symbol, "XAUUSD");
  EXPECT_EQ(back.CustName, "张三");
  EXPECT_EQ(back.OpenPrice, 1234.5);
  EXPECT_EQ(back.dtOpen, 40238.25);
  EXPECT_EQ(back.reserved_6, -1.5);
  // PipValue is not in the property table, so the fresh object keeps its zero.
  EXPECT_EQ(back.PipValue, 0);
}

}  // namespace
