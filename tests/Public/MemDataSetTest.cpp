/*
 * Tests TMemDataSet, a dataset backed by an SQLite table. Fields are defined before CreateDataSet,
 * rows change only between Append or Edit and Post or Cancel, and sorting reorders the cursor.
 * AddRow fills one row through case-blind FindField calls and asserts that each step succeeds.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "Public/UMemDataSet.h"

namespace {

void AddRow(TMemDataSet& ds, const char* symbol, int lots, double price) {
  // An ASSERT in a void helper returns from the helper only, not from the test.
  ASSERT_TRUE(ds.Append());
  ds.FindField("Symbol")->SetAsString(symbol);
  ds.FindField("Lots")->SetAsInteger(lots);
  ds.FindField("Price")->SetAsFloat(price);
  ASSERT_TRUE(ds.Post());
}

TEST(MemDataSet, AppendEditSortAndBrowse) {
  TMemDataSet ds("bills");
  ds.AddFieldDef("Symbol", TFieldType::String, 6);
  ds.AddFieldDef("Lots", TFieldType::Integer);
  ds.AddFieldDef("Price", TFieldType::Float);
  EXPECT_EQ(ds.State(), TDataSetState::Inactive);
  // Append is refused until CreateDataSet has made the table.
  EXPECT_FALSE(ds.Append());
  ASSERT_TRUE(ds.CreateDataSet());
  EXPECT_EQ(ds.State(), TDataSetState::Browse);
  EXPECT_TRUE(ds.Eof());
  EXPECT_FALSE(ds.FindField("lots")->SetAsInteger(1)) << "browse state refuses writes";

  AddRow(ds, "XAUUSD", 3, 1900.5);
  AddRow(ds, "EURUSD", 1, 1.205);
  AddRow(ds, "GBPUSDX", 2, 1.3);  // cut to the field's 6 characters
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FindField("SYMBOL")->AsString(), "GBPUSD");

  // SortOn also takes field names without regard to case; ascending by price puts EURUSD first.
  ASSERT_TRUE(ds.SortOn("price"));
  EXPECT_EQ(ds.FindField("Symbol")->AsString(), "EURUSD");
  ds.Next();
  EXPECT_EQ(ds.FindField("Symbol")->AsString(), "GBPUSD");
  ASSERT_TRUE(ds.Edit());
  ds.FindField("Price")->SetAsFloat(9999);
  ASSERT_TRUE(ds.Post());
  // Post re-sorts and the cursor follows the edited row, so RecNo is its new 1-based place.
  EXPECT_EQ(ds.RecNo(), 3) << "the edited row moved to its sorted place";
  ds.Last();
  EXPECT_EQ(ds.FindField("Price")->AsFloat(), 9999);

  ds.First();
  ASSERT_TRUE(ds.Edit());
  ds.FindField("Lots")->SetAsInteger(50);
  // Cancel drops the pending write, so Lots reads 1 again.
  ds.Cancel();
  EXPECT_EQ(ds.FindField("Lots")->AsInteger(), 1);

  ASSERT_TRUE(ds.SortOn("Lots", true));
  std::vector<int64_t> lots;
  for (ds.First(); !ds.Eof(); ds.Next()) lots.push_back(ds.FindField("Lots")->AsInteger());
  EXPECT_EQ(lots, (std::vector<int64_t>{3, 2, 1}));
  EXPECT_FALSE(ds.SortOn("NoSuchField"));

  // The table is plain SQL for the reports.
  sqlite3_stmt* stmt = nullptr;
  // The name given to the constructor is the SQL table, which can be queried through Database(); 3
  // + 1 + 2 gives 6.
  ASSERT_EQ(sqlite3_prepare_v2(ds.Database(), "SELECT SUM(Lots) FROM bills", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 6);
  sqlite3_finalize(stmt);

  ASSERT_TRUE(ds.SetRecNo(1));
  // Delete removes the current record, which SetRecNo has just set.
  ASSERT_TRUE(ds.Delete());
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(MemDataSet, RefusesDuplicateFieldNames) {
  TMemDataSet ds;
  ds.AddFieldDef("A", TFieldType::Integer);
  // Names that differ only by case count as duplicates, and CreateDataSet fails with a message
  // saying so.
  ds.AddFieldDef("a", TFieldType::String);
  EXPECT_FALSE(ds.CreateDataSet());
  EXPECT_NE(ds.Error().find("Duplicate"), std::string::npos);
}

}  // namespace
