/*
 * An in-memory dataset on an SQLite table: CreateDataSet builds the table from FieldDefs, rows_
 * lists the record rowids in display order, cursor_ indexes rows_, and each TField holds the
 * current record's value as a buffer. Navigation fills the buffer from the table through
 * LoadCurrent; Append or Edit open the buffer for writes, Post writes it back with a prepared
 * statement, and Cancel reloads it. Navigating while inserting or editing cancels the pending
 * changes.
 */
#include "Public/UMemDataSet.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "Public/UStrings.h"

// ---- TField ----------------------------------------------------------------

std::string TField::AsString() const {
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&value_)) {
    char buf[64];
    // %.15g gives a short text such as "0.1" for 0.1, where 17 digits would show the binary error.
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return "";
}

int64_t TField::AsInteger() const {
  if (auto* i = std::get_if<int64_t>(&value_)) return *i;
  // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (auto* d = std::get_if<double>(&value_)) return std::llround(*d);
  if (auto* s = std::get_if<std::string>(&value_)) {
    int64_t v = 0;
    // Text that does not parse as an integer gives 0.
    return TryStrToInt(*s, v) ? v : 0;
  }
  return 0;
}

double TField::AsFloat() const {
  if (auto* d = std::get_if<double>(&value_)) return *d;
  if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&value_)) {
    double v = 0;
    return TryStrToFloat(*s, v) ? v : 0;
  }
  return 0;
}

bool TField::Editable() const {
  // Values can change only while the owning dataset inserts or edits.
  return owner_->state_ == TDataSetState::Insert || owner_->state_ == TDataSetState::Edit;
}

namespace {
// Cuts UTF-8 text to at most `size` characters.
std::string CutToChars(const std::string& s, int size) {
  // A size of zero or less means no limit.
  if (size <= 0) return s;
  size_t chars = 0, i = 0;
  while (i < s.size()) {
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) start a character. Example:
    // "aé!" with size 2 counts "a" and "é", meets "!" as a third and returns the first three
    // bytes, "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == static_cast<size_t>(size)) return s.substr(0, i);
      ++chars;
    }
    ++i;
  }
  return s;
}
}  // namespace

bool TField::Store(Value v) {
  if (!Editable()) return false;
  value_ = std::move(v);
  // A value IsNull reports null stays null without conversion.
  if (IsNull()) return true;
  // Keep the value in the field's own type.
  switch (def_.DataType) {
    // Conversion goes through the As* readers: a double 2.5 stored in an Integer field becomes 3,
    // and 7 stored in a Float field becomes 7.0.
    case TFieldType::String: value_ = CutToChars(AsString(), def_.Size); break;
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Boolean: value_ = AsInteger(); break;
    case TFieldType::Float:
    case TFieldType::DateTime: value_ = AsFloat(); break;
  }
  return true;
}

bool TField::SetAsString(const std::string& value) { return Store(value); }
bool TField::SetAsInteger(int64_t value) { return Store(value); }
bool TField::SetAsFloat(double value) { return Store(value); }
bool TField::Clear() { return Store(std::monostate{}); }

// ---- TMemDataSet -----------------------------------------------------------

TMemDataSet::TMemDataSet(std::string tableName) : tableName_(std::move(tableName)) {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
    // db_ is left null on failure; Exec then fails with "no database".
    error_ = db_ ? sqlite3_errmsg(db_) : "cannot open an in-memory database";
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

TMemDataSet::~TMemDataSet() { sqlite3_close(db_); }

void TMemDataSet::AddFieldDef(const std::string& name, TFieldType type, int size) {
  // Definitions take effect only at the next CreateDataSet.
  FieldDefs.push_back({name, type, size});
}

std::string TMemDataSet::Quoted(const std::string& identifier) const {
  std::string q = "\"";
  for (char c : identifier) {
    // Embedded double quotes are doubled, so a"b becomes "a""b", which SQLite reads as one
    // identifier.
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool TMemDataSet::Exec(const std::string& sql) {
  char* msg = nullptr;
  if (!db_ || sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    // With no database there is no message, hence the fixed text; sqlite3_free accepts null.
    error_ = msg ? msg : "no database";
    sqlite3_free(msg);
    return false;
  }
  return true;
}

bool TMemDataSet::CreateDataSet() {
  // Closes first, so a failed check below leaves the dataset inactive.
  Close();
  std::string sql = "CREATE TABLE " + Quoted(tableName_) + " (";
  for (size_t i = 0; i < FieldDefs.size(); ++i) {
    const auto& def = FieldDefs[i];
    if (def.Name.empty()) {
      error_ = "Field name missing";
      return false;
    }
    // Names compare without regard to case, as in FindField, so "Price" and "PRICE" clash.
    for (size_t j = 0; j < i; ++j)
      if (SameText(FieldDefs[j].Name, def.Name)) {
        error_ = "Duplicate field name '" + def.Name + "'";
        return false;
      }
    const char* type = def.DataType == TFieldType::String                 ? "TEXT"
                       : def.DataType == TFieldType::Float ||
                               def.DataType == TFieldType::DateTime ? "REAL"
                                                                           : "INTEGER";
    sql += (i ? ", " : "") + Quoted(def.Name) + " " + type;
  }
  // SQLite needs at least one column, so a dataset without fields gets a placeholder column "_"
  // that no TField maps.
  if (FieldDefs.empty()) sql += "\"_\" INTEGER";
  sql += ")";
  if (!Exec("DROP TABLE IF EXISTS " + Quoted(tableName_)) || !Exec(sql)) return false;
  fields_.clear();
  // The table's columns are in FieldDefs order, which LoadCurrent relies on to pair SELECT *
  // columns with fields_.
  for (const auto& def : FieldDefs) fields_.push_back(std::unique_ptr<TField>(new TField(this, def)));
  state_ = TDataSetState::Browse;
  sortField_.clear();
  ReloadRows();
  First();
  return true;
}

void TMemDataSet::Close() {
  state_ = TDataSetState::Inactive;
  rows_.clear();
  cursor_ = -1;
  eof_ = bof_ = true;
}

void TMemDataSet::EmptyDataSet() {
  if (!Active()) return;
  Exec("DELETE FROM " + Quoted(tableName_));
  state_ = TDataSetState::Browse;
  ReloadRows();
  First();
}

void TMemDataSet::ClearBuffer() {
  for (auto& f : fields_) f->value_ = {};
}

bool TMemDataSet::Append() {
  if (!Active()) return false;
  // A pending insert or edit is posted before the new buffer starts.
  if (state_ != TDataSetState::Browse) Post();
  ClearBuffer();
  state_ = TDataSetState::Insert;
  return true;
}

bool TMemDataSet::Edit() {
  if (!Active() || cursor_ < 0) return false;
  // The record being inserted cannot be edited; it must be posted or cancelled first.
  if (state_ == TDataSetState::Insert) return false;
  state_ = TDataSetState::Edit;
  return true;
}

bool TMemDataSet::Post() {
  if (state_ != TDataSetState::Insert && state_ != TDataSetState::Edit) return false;
  std::string sql;
  if (state_ == TDataSetState::Insert) {
    sql = "INSERT INTO " + Quoted(tableName_) + " (";
    std::string values;
    for (size_t i = 0; i < fields_.size(); ++i) {
      sql += (i ? ", " : "") + Quoted(fields_[i]->FieldName());
      values += i ? ", ?" : "?";
    }
    // With no fields the placeholder column takes its default.
    sql = fields_.empty() ? "INSERT INTO " + Quoted(tableName_) + " DEFAULT VALUES"
                          : sql + ") VALUES (" + values + ")";
  } else {
    sql = "UPDATE " + Quoted(tableName_) + " SET ";
    for (size_t i = 0; i < fields_.size(); ++i)
      sql += (i ? ", " : "") + Quoted(fields_[i]->FieldName()) + " = ?";
    sql += " WHERE rowid = ?";
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  // Parameters are 1-based and follow fields_ order; the UPDATE's rowid is the last one, at field
  // count + 1.
  int n = 1;
  for (auto& f : fields_) {
    // The buffer's variant alternative picks the SQLite binding, so each value keeps its stored
    // type.
    if (auto* i = std::get_if<int64_t>(&f->value_)) sqlite3_bind_int64(stmt, n, *i);
    else if (auto* d = std::get_if<double>(&f->value_)) sqlite3_bind_double(stmt, n, *d);
    else if (auto* s = std::get_if<std::string>(&f->value_))
      sqlite3_bind_text(stmt, n, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(stmt, n);
    ++n;
  }
  const bool inserting = state_ == TDataSetState::Insert;
  if (!inserting) sqlite3_bind_int64(stmt, n, rows_[cursor_]);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  int64_t rowid = inserting ? sqlite3_last_insert_rowid(db_) : rows_[cursor_];
  state_ = TDataSetState::Browse;
  // Without a sort order the new rowid is appended with no reload; with one, reloading finds its
  // sorted place.
  if (inserting && sortField_.empty()) {
    rows_.push_back(rowid);
  } else {
    ReloadRows();
  }
  // The posted record is the current one.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == rowid) cursor_ = static_cast<int>(i);
  eof_ = bof_ = false;
  LoadCurrent();
  return true;
}

void TMemDataSet::Cancel() {
  if (state_ == TDataSetState::Insert || state_ == TDataSetState::Edit) {
    state_ = TDataSetState::Browse;
    LoadCurrent();
  }
}

bool TMemDataSet::Delete() {
  if (state_ != TDataSetState::Browse || cursor_ < 0) return false;
  if (!Exec("DELETE FROM " + Quoted(tableName_) + " WHERE rowid = " +
            std::to_string(rows_[cursor_])))
    return false;
  rows_.erase(rows_.begin() + cursor_);
  // Deleting the last row moves the cursor to the new last record.
  if (cursor_ >= RecordCount()) cursor_ = RecordCount() - 1;
  eof_ = bof_ = rows_.empty();
  LoadCurrent();
  return true;
}

void TMemDataSet::ReloadRows() {
  rows_.clear();
  std::string sql = "SELECT rowid FROM " + Quoted(tableName_);
  // rowid breaks ties, so equal sort values keep rowid order and the order stays the same between
  // reloads.
  if (!sortField_.empty())
    sql += " ORDER BY " + Quoted(sortField_) + (sortDescending_ ? " DESC" : " ASC") + ", rowid";
  else
    sql += " ORDER BY rowid";
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves rows_ empty.
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW) rows_.push_back(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  // Keeps the cursor inside the reloaded rows when some were removed.
  if (cursor_ >= RecordCount()) cursor_ = RecordCount() - 1;
}

void TMemDataSet::LoadCurrent() {
  ClearBuffer();
  // The buffer stays cleared with no current record, or when only the placeholder column exists.
  if (cursor_ < 0 || cursor_ >= RecordCount() || fields_.empty()) return;
  std::string sql = "SELECT * FROM " + Quoted(tableName_) + " WHERE rowid = ?";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return;
  sqlite3_bind_int64(stmt, 1, rows_[cursor_]);
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
      auto& v = fields_[i]->value_;
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: v = static_cast<int64_t>(sqlite3_column_int64(stmt, i)); break;
        case SQLITE_FLOAT: v = sqlite3_column_double(stmt, i); break;
        case SQLITE_TEXT:
          v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
          break;
        // NULL and BLOB columns load as null.
        default: v = std::monostate{}; break;
      }
    }
  }
  sqlite3_finalize(stmt);
}

void TMemDataSet::First() {
  // Navigation first discards a pending insert or edit.
  if (state_ != TDataSetState::Browse) Cancel();
  cursor_ = rows_.empty() ? -1 : 0;
  // Bof is set on the first record, while Eof is set only when there are no rows.
  bof_ = true;
  eof_ = rows_.empty();
  LoadCurrent();
}

void TMemDataSet::Last() {
  if (state_ != TDataSetState::Browse) Cancel();
  cursor_ = RecordCount() - 1;
  eof_ = true;
  bof_ = rows_.empty();
  LoadCurrent();
}

void TMemDataSet::Next() {
  if (state_ != TDataSetState::Browse) Cancel();
  bof_ = false;
  // At the last record Eof is set and the cursor and buffer stay where they were.
  if (cursor_ + 1 >= RecordCount()) {
    eof_ = true;
    return;
  }
  ++cursor_;
  LoadCurrent();
}

void TMemDataSet::Prior() {
  if (state_ != TDataSetState::Browse) Cancel();
  eof_ = false;
  // At the first record Bof is set and nothing moves.
  if (cursor_ <= 0) {
    bof_ = true;
    return;
  }
  --cursor_;
  LoadCurrent();
}

bool TMemDataSet::SetRecNo(int recNo) {
  // Record numbers are 1-based: recNo 1 is rows_[0].
  if (recNo < 1 || recNo > RecordCount()) return false;
  if (state_ != TDataSetState::Browse) Cancel();
  cursor_ = recNo - 1;
  eof_ = bof_ = false;
  LoadCurrent();
  return true;
}

bool TMemDataSet::SortOn(const std::string& fieldName, bool descending) {
  if (!Active()) return false;
  if (!fieldName.empty()) {
    TField* f = FindField(fieldName);
    if (!f) {
      error_ = "Field '" + fieldName + "' not found";
      return false;
    }
    // Stores the defined spelling of the name, since the lookup ignores case.
    sortField_ = f->FieldName();
  } else {
    // An empty name returns to rowid order.
    sortField_.clear();
  }
  sortDescending_ = descending;
  if (state_ != TDataSetState::Browse) Cancel();
  ReloadRows();
  First();
  return true;
}

TField* TMemDataSet::FindField(const std::string& name) {
  // The first field whose name matches without regard to case, or null when none does.
  for (auto& f : fields_)
    if (SameText(f->FieldName(), name)) return f.get();
  return nullptr;
}
