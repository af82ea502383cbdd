#pragma once
// One prepared statement: positional binding, row stepping and typed column reads by name.
// Owned by whoever prepared it; the connection keeps a list so Close() can release it first,
// after which the object stays valid but dead (IsReleased()).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/SQLiteDB2.h"

struct sqlite3_stmt;

namespace df {

class SQLiteQuery2 {
 public:
  /// Type codes of a column in the current row.
  static constexpr int TYPE_INTEGER = 1, TYPE_FLOAT = 2, TYPE_TEXT = 3, TYPE_BLOB = 4, TYPE_NULL = 5;

  /// Throws "Error with prepare query! error:<SQLite's message>".
  SQLiteQuery2(SQLiteDB2& sqliteDb, std::string_view query);
  /// Releases if still live. Never throws.
  ~SQLiteQuery2();
  SQLiteQuery2(const SQLiteQuery2&) = delete;
  SQLiteQuery2& operator=(const SQLiteQuery2&) = delete;

  /// True with a row ready to read, false when done.
  bool Step();
  /// Back to before the first step; the automatic bind position restarts at 1.
  void Reset();
  /// Reset() that reports instead of throwing (cleanup paths); false when SQLite complained.
  bool TryReset() noexcept;
  /// Unregisters and finalizes; nothing when already released.
  void Release();
  bool IsReleased() const { return _vm == nullptr; }
  /// Rows changed by the connection's most recent data-changing statement.
  int ChangeCount() const;
  const std::vector<std::string>& Names() const { return _columnNames; }

  void Bind(std::string_view value) { BindAt(value, -1); }
  void Bind(int32_t value) { BindAt(value, -1); }
  void Bind(int64_t value) { BindAt(value, -1); }
  void Bind(double value) { BindAt(value, -1); }
  void Bind(const DBBlob& value) { BindAt(value, -1); }
  void BindNull() { BindNullAt(-1); }
  /// `bindAt` is the 1-based parameter; -1 takes the next automatic position.
  void BindAt(std::string_view value, int bindAt);
  void BindAt(int32_t value, int bindAt);
  void BindAt(int64_t value, int bindAt);
  void BindAt(double value, int bindAt);
  void BindAt(const DBBlob& value, int bindAt);
  void BindNullAt(int bindAt);
  /// Binds by the value's type at the next automatic position; a bool is logged and skipped.
  void BindValue(const DBValue& value);

  /// First column of the current row with that exact name; throws "SQLite unknown field name: ".
  int GetFieldIndex(std::string_view field) const;
  int GetFieldType(std::string_view field) const;
  bool IsNULL(std::string_view field) const;
  std::string GetString(std::string_view field) const;
  int32_t GetInt(std::string_view field) const;
  int64_t GetLong(std::string_view field) const;
  float GetFloat(std::string_view field) const;
  double GetDouble(std::string_view field) const;
  DBBlob GetBlob(std::string_view field) const;

 private:
  friend class SQLiteDB2;
  int Position(int bindAt);
  int Checked(std::string_view field, int type, const char* message) const;
  // Finalizes without throwing (connection close); returns SQLite's codes.
  void Finalize(int& resetRc, int& finalizeRc);

  SQLiteDB2* _sqlDb;
  sqlite3* _db;
  sqlite3_stmt* _vm = nullptr;
  std::vector<std::string> _columnNames;
  std::vector<int> _columnTypes;
  int _bindIndex = 1;
};

}  // namespace df
