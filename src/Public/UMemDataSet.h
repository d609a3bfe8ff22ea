#pragma once
// An in-memory table over SQLite ":memory:": field definitions, append, edit
// and post, read-only fields, field lookup without regard to case, sorting by
// a field and row access. The account reports query its table with SQL.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
class TMemDataSet;

enum class TFieldType { String, Integer, LargeInt, Float, Boolean, DateTime };
enum class TDataSetState { Inactive, Browse, Insert, Edit };

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::String;
  int Size = 0;  // characters of a string field; 0 = unlimited
};

class TField {
 public:
  const std::string& FieldName() const { return def_.Name; }
  TFieldType DataType() const { return def_.DataType; }
  int Size() const { return def_.Size; }
  bool ReadOnly = false;

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const { return AsInteger() != 0; }
  double AsDateTime() const { return AsFloat(); }

  // Each is false (nothing changed) unless the dataset is in insert or edit state.
  bool SetAsString(const std::string& value);
  bool SetAsInteger(int64_t value);
  bool SetAsFloat(double value);
  bool SetAsBoolean(bool value) { return SetAsInteger(value ? 1 : 0); }
  bool SetAsDateTime(double value) { return SetAsFloat(value); }
  bool Clear();

 private:
  friend class TMemDataSet;
  using Value = std::variant<std::monostate, int64_t, double, std::string>;
  TField(TMemDataSet* owner, TFieldDef def) : owner_(owner), def_(std::move(def)) {}
  bool Editable() const;
  bool Store(Value v);
  TMemDataSet* owner_;
  TFieldDef def_;
  Value value_;
};

class TMemDataSet {
 public:
  explicit TMemDataSet(std::string tableName = "data");
  ~TMemDataSet();
  TMemDataSet(const TMemDataSet&) = delete;
  TMemDataSet& operator=(const TMemDataSet&) = delete;

  std::vector<TFieldDef> FieldDefs;
  void AddFieldDef(const std::string& name, TFieldType type, int size = 0);

  // Creates the table from FieldDefs and opens it (browse state). False, with
  // Error() set, on duplicate or empty field names.
  bool CreateDataSet();
  void Close();
  void EmptyDataSet();
  bool Active() const { return state_ != TDataSetState::Inactive; }
  TDataSetState State() const { return state_; }

  // Starts a new record at the end (insert state).
  bool Append();
  // Edits the current record.
  bool Edit();
  // Stores the record being inserted or edited; back to browse state.
  bool Post();
  void Cancel();
  bool Delete();

  int RecordCount() const { return static_cast<int>(rows_.size()); }
  bool IsEmpty() const { return rows_.empty(); }
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecNo() const { return cursor_ + 1; }  // 1-based; 0 when empty
  bool SetRecNo(int recNo);

  // Orders the rows by a field (then by insertion); an empty name restores
  // insertion order.
  bool SortOn(const std::string& fieldName, bool descending = false);

  TField* FindField(const std::string& name);  // without regard to case
  const std::vector<std::unique_ptr<TField>>& Fields() const { return fields_; }

  sqlite3* Database() const { return db_; }
  const std::string& TableName() const { return tableName_; }
  const std::string& Error() const { return error_; }

 private:
  friend class TField;
  bool Exec(const std::string& sql);
  void ReloadRows();
  void LoadCurrent();
  void ClearBuffer();
  std::string Quoted(const std::string& identifier) const;

  std::string tableName_;
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<int64_t> rows_;  // rowids in browse order
  int cursor_ = -1;
  bool eof_ = true, bof_ = true;
  TDataSetState state_ = TDataSetState::Inactive;
  std::string sortField_;
  bool sortDescending_ = false;
  std::string error_;
};
