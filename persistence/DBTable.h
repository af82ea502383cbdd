#pragma once
// Base of every table: discovers the declared fields of its record class, keeps the records in
// load order and by id, converts field values to and from their stored text, and offers the
// loading hooks the writeable tables and the player tables fill in.
//
// Tables are made with DBTable::Make<T>(...): C++ does not run a derived class's overrides
// from a base constructor, so loading (which uses them) runs right after construction.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "persistence/DBRecord.h"
#include "persistence/DateTime.h"
#include "persistence/Sha1.h"

namespace df {

class SQLiteDB2;

class DBTable {
 public:
  virtual ~DBTable() = default;
  DBTable(const DBTable&) = delete;
  DBTable& operator=(const DBTable&) = delete;

  /// Constructs T, then loads it (or LoadTestData) and runs its remaining construction steps.
  template <class T, class... A>
  static std::unique_ptr<T> Make(A&&... args) {
    std::unique_ptr<T> table(new T(std::forward<A>(args)...));
    table->FinishMaking();
    return table;
  }

  const std::string& TableName() const { return _tableName; }
  /// The records in load and creation order. Pointers stay valid until the record is deleted
  /// from the table or the table is destroyed.
  const std::vector<std::unique_ptr<DBRecord>>& Records() const { return _records; }
  bool WasAbuseChange() const { return _wasAbuseChange; }
  int32_t Count() const { return static_cast<int32_t>(_records.size()); }
  bool UseTableHash() const { return _useTableHash; }
  SQLiteDB2& Database() const { return *_database; }
  const DBRecordClass& RowType() const { return *_rowType; }

  /// Stored names of the declared fields, in discovery order (own fields first, `id` last).
  const std::vector<std::string>& FieldNames() const { return _fieldNames; }
  /// The declared field with that stored name, or null.
  const DBFieldInfo* Field(std::string_view storedName) const;
  /// Stored name -> rollback text of the protected fields.
  const std::map<std::string, std::string, std::less<>>& ProtectedHashFields() const { return _protectedHashFields; }

  /// 3000-12-31 00:00:00; the rollback "MaxDateTime" stands for its text.
  const DateTime MaxFutureDateTime = DateTime::FromParts(3000, 12, 31);

  /// Rebuilds the field lists from the record class. Throws DBException when two fields share
  /// a stored name.
  void CollectDbFieldInfos();
  /// A new record of the table's class with this table as its parent, not added anywhere.
  std::unique_ptr<DBRecord> MakeRecord();

  /// Stored text of a value; throws DBException for a string without a value.
  static std::string ConvertObjectToString(const DBFieldValue& value);
  /// Reads stored text as a field type; nullopt when the text does not read as that type.
  static std::optional<DBFieldValue> ConvertStringToValue(std::string_view text, DBFieldType type);
  /// Seconds since 0001-01-01 00:00:00 (kind ignored).
  static double ConvertToUnixTimestamp(const DateTime& dateTime);
  /// 0001-01-01 plus that many seconds, rounded to the millisecond; nullopt outside the calendar.
  static std::optional<DateTime> ConvertFromUnixTimestamp(double timestamp);

  DBRecord* GetRecordById(int32_t id) const;
  template <class R>
  R* GetRecordById(int32_t id) const {
    return dynamic_cast<R*>(GetRecordById(id));
  }

  auto begin() const { return _records.begin(); }
  auto end() const { return _records.end(); }

  // Hooks, in the order the model defines them.
  /// Loads the table's records; the writeable tables do the work.
  virtual void LoadDataFromDisk() {}
  /// Appends and indexes the record unless its id is already present (then it is dropped).
  /// Returns the record kept under that id.
  virtual DBRecord* AddRecord(std::unique_ptr<DBRecord> record);
  virtual bool IsSkipThisRecord(const DBRecord&) { return false; }
  /// Runs once, with false, at the end of loading.
  virtual void OnLoadDataFromDiskComplete(bool /*reinit*/) {}
  /// Runs instead of loading when the table is made without loading from disk.
  virtual void LoadTestData() {}

 protected:
  DBTable(std::shared_ptr<SQLiteDB2> database, std::string tableName, const DBRecordClass& rowType,
          bool loadFromDisk, bool useTableHash);
  /// Construction steps that come after loading (registration, clean-ups); derived tables
  /// call their base's first.
  virtual void OnMade() {}

  /// Removes a record from the list and the index (the writeable tables' deletes).
  void ForgetRecord(int32_t id);
  void ForgetAllRecords();

  std::shared_ptr<SQLiteDB2> _database;
  std::string _tableName;
  std::vector<std::string> _fieldNames;
  std::map<std::string, const DBFieldInfo*, std::less<>> _fields;
  std::vector<const DBFieldInfo*> _fieldsInOrder;
  std::map<std::string, std::string, std::less<>> _protectedHashFields;
  const DBRecordClass* _rowType;
  std::vector<std::unique_ptr<DBRecord>> _records;
  std::unordered_map<int32_t, DBRecord*> _recordById;
  bool _wasAbuseChange = false;
  bool _useTableHash;
  Sha1 _provider;

 private:
  void FinishMaking();
  bool _loadFromDisk;
};

}  // namespace df
