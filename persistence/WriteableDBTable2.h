#pragma once
// The storage format of user.db and the code that reads and writes it. Each record is stored
// as (id, field, value) text rows in the table named after its record class. Protected fields
// carry an "h_" + name hash row; tables with integrity hashes also keep a per-record "profico"
// row and the record-count row (0, "rc"). Every hash is the SHA-1 hex of a text that ends with
// the installation's device id, so edits by hand fail the checks at the next load: the field
// falls back to its rollback text and the table is marked tampered.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "persistence/DBTable.h"
#include "persistence/WriteableDBRecord.h"

namespace df {

class SQLiteQuery2;

class WriteableDBTable2 : public DBTable {
 public:
  /// The LIKE pattern of hash row names: h, backslash, underscore, percent, with the underscore
  /// as the escape character. It matches only names such as "h\%", never "h_..."; the stored
  /// "profico" rows depend on exactly that.
  static constexpr const char* HASH_NAME_PATTERN = "h\\_%";

  /// Leaves UserDBManager::initedTables.
  ~WriteableDBTable2() override;

  template <class R>
  R* GetObjectById(int32_t id) const {
    return GetRecordById<R>(id);
  }
  /// A new record with id = largest id seen + 1, added to the table, not stored.
  template <class R>
  R* MakeNewObject() {
    return dynamic_cast<R*>(MakeWritableRecord(-1));
  }
  /// A new record with the given id, added to the table, not stored; the id counter stays.
  template <class R>
  R* MakeNewObject(int32_t targetId) {
    return dynamic_cast<R*>(MakeWritableRecord(targetId));
  }
  /// -1: next id. Throws DBException when the id is already in the table.
  WriteableDBRecord* MakeWritableRecord(int32_t targetObjectId);

  /// Writes the record's fields in one transaction (see the .cpp). Does nothing while the
  /// connection is closed. On an SQLite error the transaction is rolled back, the saved-text
  /// cache is restored and the error is rethrown, so the next save writes the same fields again.
  /// Inside an outer transaction the cache is restored too when that one rolls back later.
  void SaveObject(WriteableDBRecord& record, bool saveOnlyChanged, bool isInsertOnly);
  /// Deletes a record's rows (and refreshes "rc") in one transaction; unknown ids do nothing.
  void DeleteObject(int32_t id);

  /// Called by the user database manager on every table once all have loaded.
  virtual void OnLoadComplete() {}
  /// Deletes every row (then stores "rc" for 0 records when the table keeps hashes) and forgets
  /// every record; the id counter keeps its value.
  virtual void DeleteAll();
  virtual void ReInit() {}

  /// Reads `fieldValue` as the field's type and stores it in the record; throws DBException
  /// (SQLITE_MISMATCH) when the text does not read as that type.
  void SetFieldValue(DBRecord& record, std::string_view fieldName, std::string_view fieldValue,
                     const DBFieldInfo& dbFieldInfo);
  std::string GetHash(const Sha1& crypto, std::string_view input) const { return crypto.Hex(input); }

  void CreateTableIfNotExists();
  /// Distinct record ids above 0, ascending.
  std::vector<int32_t> GetObjectIds();
  int32_t GetRecordCountInDb();
  std::string CalculateRecordCountHash(int32_t recordCount);
  void UpdateRecordCountHash();
  bool CheckRecordCountHash();
  int32_t GetProtectedFieldCountInDb(int32_t recordId);
  std::string CalculateProtectedFieldCountHash(int32_t recordId, int32_t pfc);
  void UpdateProtectedFieldCountHash(int32_t recordId);
  bool CheckProtectedFieldCountHash(int32_t recordId);

  void LoadDataFromDisk() override;

  int32_t MaxId() const { return _maxId; }
  /// The texts last loaded or saved for a record, or null (tests and diagnostics).
  const std::map<std::string, std::string, std::less<>>* SavedTexts(int32_t id) const;

 protected:
  WriteableDBTable2(std::shared_ptr<SQLiteDB2> database, std::string tableName, const DBRecordClass& rowType,
                    bool useTableHash);
  /// Registers with UserDBManager::initedTables.
  void OnMade() override;
  /// D of the hashes: the deviceId of the device table's current record, read at each use.
  virtual std::string DeviceIdentity() const;

  int32_t _maxId = 0;
  std::unordered_map<int32_t, std::map<std::string, std::string, std::less<>>> _lastSavedRecordFields;

 private:
  enum Stmt {
    CREATE, LIST_IDS, READ_ALL, READ_ROW, COUNT_IDS, COUNT_HASH_NAMES,
    INSERT_ROW, UPDATE_ROW, DELETE_RECORD, DELETE_ALL, STMT_COUNT
  };
  // The table's statements are prepared once and reused; a dead one (closed connection) is
  // prepared again.
  SQLiteQuery2& Statement(Stmt which);
  std::optional<std::string> ReadRowValue(int32_t id, std::string_view field);
  int32_t CountRows(Stmt which, int32_t id);
  void InsertRow(int32_t id, std::string_view field, std::string_view value);
  int UpdateRow(int32_t id, std::string_view field, std::string_view value);
  std::vector<int32_t> ReadObjectIds(bool& sawBadId);
  struct StoredRow;
  void LoadRecord(int32_t id, const StoredRow* begin, const StoredRow* end);

  // (field, text before the save; none when the field had none), in the order changed.
  using SavedTextUndo = std::vector<std::pair<std::string, std::optional<std::string>>>;
  void RestoreSavedTexts(int32_t id, bool wasNew, const SavedTextUndo& undo);

  std::array<std::unique_ptr<SQLiteQuery2>, STMT_COUNT> _statements;
  bool _registered = false;
};

}  // namespace df
