/*
 * Tests the record serializer. Each record class builds a property table from member pointers; the
 * table orders properties by name using WireOrderLess, and that order is the byte order on the
 * wire. Integers and enums are 4-byte little-endian, strings carry a 4-byte count, and date-times
 * are doubles. Further tests cover failure handling, collections that read and write buffers,
 * streams and files with a revision counter, copying properties by name between objects, INI
 * loading and filling a dataset. ListTest sends the log to a temporary file so that write failures
 * can be checked there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Public/UDateTime.h"
#include "Public/ULog.h"
#include "Public/UMemDataSet.h"
#include "Public/USerializer.h"
#include "support/AllKinds.h"
#include "support/TestSupport.h"

namespace {

// The layout of the bill query record, declared out of name order on purpose.
class TQuery : public TRecord<TQuery, TCollectionDBItem> {
 public:
  // The members are declared in a different order from the property table, which in turn differs
  // from the wire order.
  std::string CustId, CompId, Symbol;
  int32_t CustiType = 0, BillState = 0, subCust = 0;
  double dtStart = 0, dtEnd = 0;
  // Built once on first use and extends TCollectionDBItem's table; the two date fields are marked
  // DateTime so they go out as doubles.
  static const TPropertyTable& PropertyTable() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TQuery>("TQuery", &TCollectionDBItem::PropertyTable())
            .Add<&TQuery::CustId>("CustId")
            .Add<&TQuery::CompId>("CompId")
            .Add<&TQuery::CustiType>("CustiType")
            .Add<&TQuery::BillState>("BillState")
            .Add<&TQuery::Symbol>("Symbol")
            .Add<&TQuery::subCust>("subCust")
            .Add<&TQuery::dtStart, TPropKind::DateTime>("dtStart")
            .Add<&TQuery::dtEnd, TPropKind::DateTime>("dtEnd")
            .Build();
    return table;
  }
};

// Property names in table order, which is the order the properties are written in.
std::vector<std::string> Names(const TPropertyTable& t) {
  std::vector<std::string> out;
  for (const auto& p : t.Properties()) out.push_back(p.Name);
  return out;
}

// Writes into a fixed 8187-byte buffer, records any write failure as a test failure and returns
// the bytes as hex.
std::string Encode(const TCollectionItemEx& item) {
  uint8_t buf[8187];
  size_t len = 0;
  EXPECT_TRUE(item.WriteObjectToBuf(buf, sizeof buf, len));
  return ToHex(buf, len);
}

TEST(Serializer, WorkedExampleByteForByte) {
  TQuery q;
  q.BillState = 1;
  q.CompId = "01";
  q.CustId = "8001";
  // Noon adds a half day, which gives the 40268.5 checked below.
  q.dtEnd = EncodeDateTime(2010, 3, 31, 12, 0, 0);
  q.dtStart = EncodeDateTime(2010, 3, 1);
  EXPECT_EQ(q.dtEnd, 40268.5);
  EXPECT_EQ(q.dtStart, 40238.0);
  // The names sort without case: CustiType before dtEnd, and subCust before Symbol, because u is
  // below y.
  EXPECT_EQ(Names(TQuery::PropertyTable()),
            (std::vector<std::string>{"BillState", "CompId", "CustId", "CustiType", "dtEnd",
                                      "dtStart", "subCust", "Symbol"}));
  // Byte count: BillState 4 + CompId 4+2 + CustId 4+4 + CustiType 4 + dtEnd 8 + dtStart 8 +
  // subCust 4 + Symbol 4 (empty, count only) = 46.
  const std::string expected =
      "01000000"
      "020000003031"
      "0400000038303031"
      "00000000"
      "0000000090a9e340"
      "00000000c0a5e340"
      "00000000"
      "00000000";
  EXPECT_EQ(Encode(q), expected);
  EXPECT_EQ(expected.size() / 2, 46u);

  TQuery back;
  auto bytes = FromHex(expected);
  size_t used = 0;
  // The read reports in used that it consumed all 46 bytes.
  ASSERT_TRUE(back.ReadObjectFromBuf(bytes.data(), bytes.size(), used));
  EXPECT_EQ(used, 46u);
  EXPECT_EQ(back.CustId, "8001");
  EXPECT_EQ(back.CompId, "01");
  EXPECT_EQ(back.dtEnd, 40268.5);
}

// Each pair is in order. Letters compare without case, a prefix sorts before anything longer, and
// TickCenter_Port before Tick_Interval shows that '_' sorts after capital letters.
TEST(Serializer, WireOrderClearsBitFive) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"dtOpen", "dUnit"},           {"RefBillId", "ReOpenDt"},
      {"ReOpenDt", "reserved_1"},    {"TickCenter_Port", "Tick_Interval"},
      {"Tick_Interval", "Tick_Port"}, {"Bid", "bidHigh"},
      {"A1", "AB"},                  {"abc", "ABCD"},
  };
  // Checking both directions shows that the comparison is strict and the pairs are not equal.
  for (const auto& c : cases) {
    EXPECT_TRUE(WireOrderLess(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(WireOrderLess(c.after, c.before)) << c.after << " !< " << c.before;
  }
}

// Only integers: 4 bytes each; a later redeclaration replaces the base entry.
class TPorts : public TRecord<TPorts, TCollectionItemEx> {
 public:
  // Three 4-byte integers, so one record is always 12 bytes.
  int32_t Tick_Port = 0, TickCenter_Port = 0, Other = 0;
  static const TPropertyTable& PropertyTable() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TPorts>("TPorts")
            .Add<&TPorts::Tick_Port>("Tick_Port")
            .Add<&TPorts::TickCenter_Port>("TickCenter_Port")
            .Add<&TPorts::Other>("Other")
            .Build();
    return table;
  }
};

// Redeclares "Other" as a string. The table still has three entries, and "Other" now has the
// string kind.
class TPortsEx : public TRecord<TPortsEx, TPorts> {
 public:
  std::string OtherText;
  static const TPropertyTable& PropertyTable() {
    static const TPropertyTable table =
        TPropertyTableBuilder<TPortsEx>("TPortsEx", &TPorts::PropertyTable())
            .Add<&TPortsEx::OtherText>("Other")
            .Build();
    return table;
  }
};

TEST(Serializer, IntegersAreFourBytesAndDerivedEntriesReplaceByName) {
  TPorts p;
  p.Tick_Port = 0x1234;
  p.TickCenter_Port = 7;
  p.Other = -1;
  // Wire order is Other, TickCenter_Port, Tick_Port: -1, then 7, then 0x1234 in little-endian
  // order.
  EXPECT_EQ(Encode(p), "ffffffff" "07000000" "34120000");

  TPortsEx ex;
  ex.Tick_Port = 1;
  ex.OtherText = "";
  EXPECT_EQ(Names(TPortsEx::PropertyTable()),
            (std::vector<std::string>{"Other", "TickCenter_Port", "Tick_Port"}));
  EXPECT_EQ(TPortsEx::PropertyTable().Properties()[0].Kind, TPropKind::String);
  // Other is first on the wire as an empty string (count 0), then TickCenter_Port 0 and Tick_Port
  // 1.
  EXPECT_EQ(Encode(ex), "00000000" "00000000" "01000000");  // the empty string costs 4 bytes
}

TEST(Serializer, EveryKindEncodesAndReadsBack) {
  TAllKindsItem a;
  a.I8 = -2;
  a.U8 = 200;
  a.I16 = -300;
  a.U16 = 60000;
  a.I32 = -70000;
  a.U32 = 4000000000u;
  a.I64 = -5000000000ll;
  a.Flag = true;
  a.Colour = TTestColour::Blue;
  a.F32 = 1.5f;
  a.F64 = -2.25;
  a.F80 = 3.0L;
  a.CompValue = 41.5;  // rounds to the even 42
  a.Money = 12.34567;  // 123456.7 rounds to 123457
  a.dtWhen = 40268.5;
  a.Text = "黄金";
  a.WideText = "Añ";
  // Wire order: Colour CompValue dtWhen F32 F64 F80 Flag I16 I32 I64 I8 Money Text U16 U32 U8 WideText
  const std::string hex =
      "02000000"              // Colour (enum, 4 bytes)
      "2a00000000000000"      // CompValue 42
      "0000000090a9e340"      // dtWhen
      "0000c03f"              // F32 1.5
      "00000000000002c0"      // F64 -2.25
      "00000000000000c00040"  // F80 3.0: mantissa 0xC000..., exponent 0x4000
      "01000000"              // Flag
      "d4fe"                  // I16 -300
      "90eefeff"              // I32 -70000
      "000efad5feffffff"      // I64 -5000000000
      "fe"                    // I8 -2
      "41e2010000000000"      // Money 123457 ten-thousandths
      "04000000bbc6bdf0"      // Text in GBK
      "60ea"                  // U16 60000
      "00286bee"              // U32 4000000000
      "c8"                    // U8 200
      "020000004100f100";     // WideText in UTF-16LE
  // Text's count 4 is bytes of GBK. WideText's count 2 is UTF-16 characters, followed by 4 bytes.
  EXPECT_EQ(Encode(a), hex);

  TAllKindsItem b;
  auto bytes = FromHex(hex);
  size_t used = 0;
  // used equal to the buffer size shows that the reader consumes every field exactly.
  ASSERT_TRUE(b.ReadObjectFromBuf(bytes.data(), bytes.size(), used));
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(b.I8, -2);
  EXPECT_EQ(b.U32, 4000000000u);
  EXPECT_EQ(b.I64, -5000000000ll);
  EXPECT_TRUE(b.Flag);
  EXPECT_EQ(b.Colour, TTestColour::Blue);
  EXPECT_EQ(b.F80, 3.0L);
  EXPECT_EQ(b.CompValue, 42);
  EXPECT_EQ(b.Money, 12.3457);
  EXPECT_EQ(b.Text, "黄金");
  EXPECT_EQ(b.WideText, "Añ");
}

TEST(Serializer, ExtendedCoversSpecialValues) {
  for (long double v : {0.0L, -0.0L, 1.0L, -1e-4000L, 1e4000L, 3.14159265358979323846L,
                        HUGE_VALL, -HUGE_VALL}) {
    uint8_t b[10];
    EncodeExtended(v, b);
    // The round trip covers both zeros, values outside double range and both infinities; signbit
    // is checked separately because 0.0 == -0.0.
    EXPECT_EQ(DecodeExtended(b), v);
    EXPECT_EQ(std::signbit(DecodeExtended(b)), std::signbit(v));
  }
  uint8_t b[10];
  EncodeExtended(std::nanl(""), b);
  // NaN never compares equal, so it is checked with isnan.
  EXPECT_TRUE(std::isnan(DecodeExtended(b)));
}

TEST(Serializer, ReadFailuresAreContained) {
  TQuery q;
  q.CustiType = 99;
  size_t used = 123;
  uint8_t one = 0;
  // An empty buffer fails before any field or the used count changes.
  EXPECT_FALSE(q.ReadObjectFromBuf(&one, 0, used));  // length 0: false, untouched
  EXPECT_EQ(q.CustiType, 99);
  EXPECT_EQ(used, 123u);

  // Count 0 and a negative count read as empty strings, 4 bytes each.
  auto zero = FromHex("05000000" "00000000" "ffffffff" "07000000" "0000000000000000"
                      "0000000000000000" "00000000" "00000000");
  // The layout is BillState 5, CompId count 0, CustId count -1, CustiType 7, two zero doubles,
  // subCust, and Symbol count 0: 40 bytes in all.
  ASSERT_TRUE(q.ReadObjectFromBuf(zero.data(), zero.size(), used));
  EXPECT_EQ(used, zero.size());
  EXPECT_EQ(q.BillState, 5);
  EXPECT_EQ(q.CustId, "");
  EXPECT_EQ(q.CustiType, 7);

  // Each case fails after BillState has already been read. Only a count larger than the whole
  // 10-byte buffer (255) gets the specific length message. A count of 6 with 2 bytes left, or a
  // 2-byte stub of CustId's count, gives only the plain read error.
  struct Case {
    const char* hex;
    const char* error;
  } cases[] = {
      // A count larger than the whole buffer.
      {"01000000" "ff000000" "3031", "Stream read error: Invalid string length \"255\""},
      // Larger than what remains but not than the buffer: a read past the end.
      {"02000000" "06000000" "3031", "Stream read error"},
      {"03000000" "020000003031" "0400", "Stream read error"},
  };
  for (const auto& c : cases) {
    TQuery r;
    auto bytes = FromHex(c.hex);
    // TSerializerObj is used directly so that Error() can be checked; ReadObjectFromBuf reports
    // only true or false.
    TSerializerObj s;
    size_t pos = 0;
    EXPECT_FALSE(s.ReadObject(r, bytes.data(), bytes.size(), pos)) << c.hex;
    EXPECT_EQ(s.Error(), c.error) << c.hex;
    EXPECT_NE(r.BillState, 0) << "properties before the failure stay assigned";
    EXPECT_FALSE(r.ReadObjectFromBuf(bytes.data(), bytes.size(), used));
  }
}

TEST(Serializer, WriteObjectToBufRefusesShortBuffer) {
  TQuery q;
  q.CustId = "8001";  // 44 bytes in all
  std::vector<uint8_t> buf(44, 0xAA);
  size_t len = 77;
  // Writing into 43 bytes fails, and neither len nor the first byte of the buffer changes.
  EXPECT_FALSE(q.WriteObjectToBuf(buf.data(), 43, len));
  EXPECT_EQ(len, 77u);
  EXPECT_EQ(buf[0], 0xAA) << "the buffer stays untouched";
  EXPECT_TRUE(q.WriteObjectToBuf(buf.data(), 44, len));
  EXPECT_EQ(len, 44u);
}

// Each test logs to its own temporary file, and the log name is cleared afterwards so the
// directory can be removed.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLogFileName(dir.File("test.log")); }
  void TearDown() override { SetLogFileName(""); }
  TempDir dir;
};

// Concatenates one 12-byte TPorts record per port, with only Tick_Port set.
std::vector<uint8_t> PortsRecords(std::initializer_list<int> ports) {
  std::vector<uint8_t> out;
  for (int p : ports) {
    TPorts r;
    r.Tick_Port = p;
    uint8_t buf[12];
    size_t len = 0;
    r.WriteObjectToBuf(buf, sizeof buf, len);
    out.insert(out.end(), buf, buf + len);
  }
  return out;
}

TEST_F(ListTest, ReadFromBufOrderClearAndFailure) {
  using TPortsList = TCollectionOf<TPorts>;
  TPortsList list("TPortsList");
  auto bytes = PortsRecords({1, 2, 3});
  // The third argument clears the list first and the fourth inserts each item at the front, so
  // 1,2,3 is read back as 3,2,1. Each item points back to the list it is in.
  ASSERT_TRUE(list.ReadFromBuf(bytes.data(), bytes.size(), true, true));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0)->Tick_Port, 3);  // insert at front: reverse order
  EXPECT_EQ(list.Items(2)->Tick_Port, 1);
  EXPECT_EQ(list.Items(0)->Collection(), &list);

  // Without clearing, the three records are appended after the existing ones at index 3.
  ASSERT_TRUE(list.ReadFromBuf(bytes.data(), bytes.size(), false, false));
  EXPECT_EQ(list.Count(), 6);  // kept the existing items
  EXPECT_EQ(list.Items(3)->Tick_Port, 1);

  // A truncated last record: false, the failed item stays in the list.
  ASSERT_FALSE(list.ReadFromBuf(bytes.data(), bytes.size() - 1, true, false));
  // The list was cleared, so 3 means two complete records plus the one whose read failed.
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(ListTest, RevisionMovesWithEveryChangeOfTheItems) {
  TCollectionOf<TPorts> list("TPortsList");
  auto bytes = PortsRecords({1, 2});
  TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Order matters: the list goes 1, 2, 1, 0 items, then 2 from the buffer; the stream read
  // follows. Even Clear on a non-empty list and each read move the revision.
  const std::function<void()> changes[] = {
      [&] { list.Add(); },
      [&] { list.Insert(0); },
      [&] { list.Delete(0); },
      [&] { list.Clear(); },
      [&] { list.ReadFromBuf(bytes.data(), bytes.size(), false, false); },
      [&] { list.LoadFromStream(stream); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    const uint64_t before = list.Revision();
    changes[i]();
    EXPECT_NE(list.Revision(), before) << "change " << i;
  }
  const uint64_t before = list.Revision();
  // Editing a field and then writing the list leave the revision unchanged.
  list.Items(0)->Tick_Port = 7;  // a change inside an item is not a change of the list
  size_t len = 0;
  std::vector<uint8_t> buf(64);
  list.WriteToBuf(buf.data(), buf.size(), len);
  EXPECT_EQ(list.Revision(), before);
}

// Three 12-byte records fit exactly in 36 bytes.
TEST_F(ListTest, WriteToBufExactFitAndOneByteShort) {
  TCollectionOf<TPorts> list("TPortsList");
  for (int i = 0; i < 3; ++i) list.Add()->Tick_Port = i;
  std::vector<uint8_t> buf(36);
  size_t len = 0;
  EXPECT_TRUE(list.WriteToBuf(buf.data(), 36, len));
  EXPECT_EQ(len, 36u);
  // With 35 bytes the first two records are written (24 bytes) before the third fails, and a line
  // with the list name, count and limit is logged.
  EXPECT_FALSE(list.WriteToBuf(buf.data(), 35, len));
  EXPECT_EQ(len, 24u);
  EXPECT_NE(ReadAll(dir.File("test.log"))
                .find("TPortsList  WriteToBuf  Not enough buf  Count: 3  maxlen: 35)\r\n"),
            std::string::npos);
}

TEST_F(ListTest, FileRoundTripAndFailedRecordDeleted) {
  TAllKindsList list("TAllKindsList");
  list.FileName = dir.File("items.dat");
  // A missing file counts as success and leaves the list empty.
  EXPECT_TRUE(list.LoadFromFile());  // missing file: nothing
  EXPECT_EQ(list.Count(), 0);
  for (int i = 0; i < 3; ++i) {
    auto* item = list.Add();
    item->I32 = i;
    item->Text = "第" + std::to_string(i);
  }
  ASSERT_TRUE(list.SaveToFile());
  TAllKindsList back("TAllKindsList");
  back.FileName = list.FileName;
  // Loading appends to the item already there, giving 1 + 3 = 4, with the saved items at indexes 1
  // to 3.
  back.Add();  // not cleared first
  ASSERT_TRUE(back.LoadFromFile());
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Items(3)->Text, "第2");

  std::string bytes = ReadAll(list.FileName);
  TMemoryStream truncated(std::string_view(bytes).substr(0, bytes.size() - 1));
  TAllKindsList partial("TAllKindsList");
  // Unlike ReadFromBuf, loading from a stream deletes the item that failed, so two remain.
  EXPECT_FALSE(partial.LoadFromStream(truncated));
  EXPECT_EQ(partial.Count(), 2);  // the failed third item is deleted
}

// AssignTo copies every property with the same name. AssignExcept skips names matched without
// case, and a null source changes nothing.
TEST(Serializer, AssignCopiesByNameAcrossClasses) {
  TQuery a;
  a.CustId = "8001";
  a.BillState = 2;
  a.dtEnd = 40000.25;
  TQuery b;
  a.AssignTo(b);
  EXPECT_EQ(b.CustId, "8001");
  EXPECT_EQ(b.dtEnd, 40000.25);

  TQuery c;
  c.AssignExcept(&a, {"custid", "DTEND"});
  EXPECT_EQ(c.CustId, "");
  EXPECT_EQ(c.dtEnd, 0);
  EXPECT_EQ(c.BillState, 2);
  c.AssignExcept(nullptr, {});  // no source: nothing

  // Across classes only same-named properties move; kinds convert.
  TAllKindsItem all;
  all.I32 = 5;
  TPorts ports;
  ports.Other = 9;
  // TAllKindsItem has no property that reaches Other, so it stays 9.
  all.AssignTo(ports);
  EXPECT_EQ(ports.Other, 9);
  TPortsEx ex;
  ex.OtherText = "text";
  ex.Tick_Port = 4791;
  TPorts plain;
  ex.AssignTo(plain);
  EXPECT_EQ(plain.Tick_Port, 4791);
  EXPECT_EQ(plain.Other, 0) << "a string never lands in an integer";
}

TEST(Serializer, LoadObjectFromIni) {
  TempDir dir;
  std::string error;
  TQuery q;
  EXPECT_FALSE(TIniSerializer::LoadObjectFromIni("", &q, "S", &error));
  EXPECT_EQ(error, "FileName is null");
  EXPECT_FALSE(TIniSerializer::LoadObjectFromIni("x.ini", &q, "", &error));
  EXPECT_EQ(error, "Section is null");
  EXPECT_FALSE(TIniSerializer::LoadObjectFromIni("x.ini", nullptr, "S", &error));
  EXPECT_EQ(error, "obj is null");
  TCollectionItemEx bare;
  // An object without a property table of its own also fails.
  EXPECT_FALSE(TIniSerializer::LoadObjectFromIni("x.ini", &bare, "S"));

  q.BillState = 3;
  q.CustId = "x";
  // A missing file succeeds but resets each property to its default: BillState 0, CustId empty.
  EXPECT_TRUE(TIniSerializer::LoadObjectFromIni(dir.File("missing.ini"), &q, "S"));
  EXPECT_EQ(q.BillState, 0);
  EXPECT_EQ(q.CustId, "");

  // Keys match without case ("custid"). The Symbol in [Other] is not read when loading section
  // Query.
  WriteAll(dir.File("a.ini"), "[Query]\r\ncustid=8001\r\nBillState=2\r\ndtEnd=40268.5\r\n"
                              "[Other]\r\nSymbol=XAU\r\n");
  TAllKindsItem all;
  all.Flag = true;
  EXPECT_TRUE(TIniSerializer::LoadObjectFromIni(dir.File("a.ini"), &q, "Query"));
  EXPECT_EQ(q.CustId, "8001");
  EXPECT_EQ(q.BillState, 2);
  EXPECT_EQ(q.dtEnd, 40268.5);
  EXPECT_EQ(q.Symbol, "");
  // Flag is not in [Query], so loading resets it from true to false.
  EXPECT_TRUE(TIniSerializer::LoadObjectFromIni(dir.File("a.ini"), &all, "Query"));
  EXPECT_FALSE(all.Flag);
}

TEST(Serializer, SaveToDataSetFillsOnlyPresentWritableFields) {
  TAllKindsList list("TAllKindsList");
  for (int i = 1; i <= 2; ++i) {
    auto* item = list.Add();
    item->I32 = i;
    item->F64 = i * 1.5;
    item->Text = "行" + std::to_string(i);
    item->Flag = i == 2;
    item->I16 = 7;
  }
  TMemDataSet ds;
  ds.AddFieldDef("i32", TFieldType::Integer);
  ds.AddFieldDef("F64", TFieldType::Float);
  ds.AddFieldDef("TEXT", TFieldType::String, 20);
  ds.AddFieldDef("Flag", TFieldType::Boolean);
  ds.AddFieldDef("I16", TFieldType::Integer);
  ds.AddFieldDef("Extra", TFieldType::String, 10);
  ASSERT_TRUE(ds.CreateDataSet());
  // Set after CreateDataSet, so SaveToDataSet must skip I16.
  ds.FindField("I16")->ReadOnly = true;

  // A dataset that is only being browsed, or no dataset at all, makes the copy fail.
  EXPECT_FALSE(list.Items(0)->CopyToCurrentRecord(&ds)) << "browse state";
  EXPECT_FALSE(list.Items(0)->CopyToCurrentRecord(nullptr));

  // One record per item in list order. Field names match without case ("i32", "TEXT"), and fields
  // that no property matches, such as Extra, stay null.
  ASSERT_TRUE(list.SaveToDataSet(&ds));
  ASSERT_EQ(ds.RecordCount(), 2);
  ds.First();
  EXPECT_EQ(ds.FindField("I32")->AsInteger(), 1);
  EXPECT_EQ(ds.FindField("text")->AsString(), "行1");
  EXPECT_FALSE(ds.FindField("Flag")->AsBoolean());
  EXPECT_TRUE(ds.FindField("I16")->IsNull()) << "read-only fields are not set";
  EXPECT_TRUE(ds.FindField("Extra")->IsNull());
  ds.Next();
  EXPECT_EQ(ds.FindField("F64")->AsFloat(), 3.0);
  EXPECT_TRUE(ds.FindField("Flag")->AsBoolean());
}

}  // namespace
