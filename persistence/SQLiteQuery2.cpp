/*
 * Wraps one SQLite statement from compile to finalize. The constructor compiles it and registers
 * it with the connection, the bind methods fill parameters, Step advances and caches the row's
 * column names and types, and the getters look fields up in those caches before reading the value
 * from SQLite. Field reads therefore need a Step that returned true first. Finalize is the single
 * place that frees the handle; Release turns its codes into exceptions, while the destructor and
 * the connection's close drop them.
 */
#include "persistence/SQLiteQuery2.h"

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "persistence/DBException.h"

namespace df {
namespace {

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_MISUSE); }
int ErrorCode(sqlite3* db, int rc) { return db ? sqlite3_extended_errcode(db) : rc; }

}  // namespace

SQLiteQuery2::SQLiteQuery2(SQLiteDB2& sqliteDb, std::string_view query)
    : _sqlDb(&sqliteDb), _db(sqliteDb.Connection()) {
  // The length is passed because a string_view need not end in a null character. Only the first
  // statement in the text is compiled, and no tail pointer is taken.
  int rc = sqlite3_prepare_v2(_db, query.data(), static_cast<int>(query.size()), &_vm, nullptr);
  if (rc != SQLITE_OK) {
    _vm = nullptr;
    throw DBException("Error with prepare query! error:" + ErrorText(_db), ErrorCode(_db, rc));
  }
  // Registration comes last: a constructor that throws runs no destructor, so registering earlier
  // would leave a dangling pointer in the connection's list.
  _sqlDb->RegisterQuery(this);
}

SQLiteQuery2::~SQLiteQuery2() {
  int resetRc, finalizeRc;
  Finalize(resetRc, finalizeRc);
}

void SQLiteQuery2::Finalize(int& resetRc, int& finalizeRc) {
  resetRc = finalizeRc = SQLITE_OK;
  // _sqlDb is null once the connection has closed and cut this statement loose, so a later
  // destructor call does not touch it.
  if (_sqlDb) _sqlDb->UnregisterQuery(this);
  if (_vm) {
    // sqlite3_reset repeats the error of a failed last step, which is why Release can throw after
    // Step has already thrown.
    resetRc = sqlite3_reset(_vm);
    finalizeRc = sqlite3_finalize(_vm);
    _vm = nullptr;
  }
}

bool SQLiteQuery2::Step() {
  if (!_vm) throw DBException("SQLite step fail! error: " + std::string(sqlite3_errstr(SQLITE_MISUSE)), SQLITE_MISUSE);
  int rc = sqlite3_step(_vm);
  if (rc == SQLITE_ROW) {
    const int count = sqlite3_column_count(_vm);
    // Names belong to the prepared statement and do not change from row to row.
    if (static_cast<int>(_columnNames.size()) != count) {
      _columnNames.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(_vm, i);
        if (!name) {
          // Clearing makes the size check fail next time, so a half-filled name list is not
          // mistaken for a complete one.
          _columnNames.clear();
          throw DBException("SQLite fail to read column's names and types! error: " + ErrorText(_db),
                            ErrorCode(_db, SQLITE_NOMEM));
        }
        _columnNames[static_cast<size_t>(i)] = name;
      }
    }
    // SQLite types belong to values, not columns: the same column can be INTEGER in one row and
    // NULL in the next, so they are read again for each row, before a getter runs.
    _columnTypes.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) _columnTypes[static_cast<size_t>(i)] = sqlite3_column_type(_vm, i);
    return true;
  }
  if (rc == SQLITE_DONE) return false;
  throw DBException("SQLite step fail! error: " + ErrorText(_db), ErrorCode(_db, rc));
}

void SQLiteQuery2::Reset() {
  // Only the position restarts; SQLite keeps the old bound values until they are bound again.
  _bindIndex = 1;
  int rc = sqlite3_reset(_vm);
  if (rc != SQLITE_OK) throw DBException("Error with sqlite3_reset!", rc);
}

bool SQLiteQuery2::TryReset() noexcept {
  _bindIndex = 1;
  return !_vm || sqlite3_reset(_vm) == SQLITE_OK;
}

void SQLiteQuery2::Release() {
  if (!_vm) {
    if (_sqlDb) _sqlDb->UnregisterQuery(this);
    return;
  }
  int resetRc, finalizeRc;
  Finalize(resetRc, finalizeRc);
  if (resetRc != SQLITE_OK) throw DBException("Error with sqlite3_reset!", resetRc);
  if (finalizeRc != SQLITE_OK) throw DBException("Error with sqlite3_finalize!", finalizeRc);
}

int SQLiteQuery2::ChangeCount() const { return _db ? sqlite3_changes(_db) : 0; }

// With _bindIndex at 1, a bindAt of -1 returns 1 and leaves 2; an explicit 5 returns 5 and leaves
// the counter alone.
int SQLiteQuery2::Position(int bindAt) { return bindAt == -1 ? _bindIndex++ : bindAt; }

void SQLiteQuery2::BindAt(std::string_view value, int bindAt) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's buffer may go away
  // before Step.
  int rc = sqlite3_bind_text(_vm, Position(bindAt), value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind string with error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindAt(int32_t value, int bindAt) {
  int rc = sqlite3_bind_int(_vm, Position(bindAt), value);
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind integer with error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindAt(int64_t value, int bindAt) {
  int rc = sqlite3_bind_int64(_vm, Position(bindAt), value);
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind integer64 with error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindAt(double value, int bindAt) {
  int rc = sqlite3_bind_double(_vm, Position(bindAt), value);
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind double with error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindAt(const DBBlob& value, int bindAt) {
  static const uint8_t kEmpty = 0;  // a null pointer would bind NULL instead of an empty blob
  const void* data = value.empty() ? &kEmpty : value.data();
  int rc = sqlite3_bind_blob(_vm, Position(bindAt), data, static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind blob with error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindNullAt(int bindAt) {
  int rc = sqlite3_bind_null(_vm, Position(bindAt));
  if (rc != SQLITE_OK) throw DBException("SQLite fail to bind null error: " + ErrorText(_db), rc);
}

void SQLiteQuery2::BindValue(const DBValue& value) {
  struct Visitor {
    SQLiteQuery2& q;
    void operator()(std::nullptr_t) const { q.BindNull(); }
    void operator()(const std::string& s) const { q.Bind(std::string_view(s)); }
    void operator()(int32_t i) const { q.Bind(i); }
    void operator()(int64_t i) const { q.Bind(i); }
    void operator()(float f) const { q.Bind(static_cast<double>(f)); }
    void operator()(double d) const { q.Bind(d); }
    void operator()(const DBBlob& b) const { q.Bind(b); }
    void operator()(bool) const { Log::Error("DB: bind error, not supported type: bool"); }
  };
  std::visit(Visitor{*this}, value);
}

// The names are filled by the first Step that yields a row, so a lookup before that throws.
int SQLiteQuery2::GetFieldIndex(std::string_view field) const {
  for (size_t i = 0; i < _columnNames.size(); ++i)
    if (_columnNames[i] == field) return static_cast<int>(i);
  throw DBException("SQLite unknown field name: " + std::string(field), SQLITE_RANGE);
}

int SQLiteQuery2::GetFieldType(std::string_view field) const {
  return _columnTypes[static_cast<size_t>(GetFieldIndex(field))];
}

bool SQLiteQuery2::IsNULL(std::string_view field) const { return GetFieldType(field) == TYPE_NULL; }

// Demands the exact stored type, with no conversion: GetDouble on a value stored as INTEGER 3
// throws, and so does a typed getter on NULL, so test IsNULL first on nullable columns.
int SQLiteQuery2::Checked(std::string_view field, int type, const char* message) const {
  int i = GetFieldIndex(field);
  if (_columnTypes[static_cast<size_t>(i)] != type) throw DBException(message + std::string(field), SQLITE_MISMATCH);
  return i;
}

std::string SQLiteQuery2::GetString(std::string_view field) const {
  int i = Checked(field, TYPE_TEXT, "SQLite wrong field type (expecting string) : ");
  const unsigned char* text = sqlite3_column_text(_vm, i);
  // Asked after sqlite3_column_text so that it counts the bytes of that text; using the count
  // keeps embedded null characters.
  int bytes = sqlite3_column_bytes(_vm, i);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
}

int32_t SQLiteQuery2::GetInt(std::string_view field) const {
  return sqlite3_column_int(_vm, Checked(field, TYPE_INTEGER, "SQLite wrong field type (expecting int) : "));
}

int64_t SQLiteQuery2::GetLong(std::string_view field) const {
  return sqlite3_column_int64(_vm, Checked(field, TYPE_INTEGER, "SQLite wrong field type (expecting long) : "));
}

float SQLiteQuery2::GetFloat(std::string_view field) const {
  return static_cast<float>(
      sqlite3_column_double(_vm, Checked(field, TYPE_FLOAT, "SQLite wrong field type (expecting float) : ")));
}

double SQLiteQuery2::GetDouble(std::string_view field) const {
  return sqlite3_column_double(_vm, Checked(field, TYPE_FLOAT, "SQLite wrong field type (expecting double) : "));
}

DBBlob SQLiteQuery2::GetBlob(std::string_view field) const {
  int i = Checked(field, TYPE_BLOB, "SQLite wrong field type (expecting byte[]) : ");
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(_vm, i));
  int bytes = sqlite3_column_bytes(_vm, i);
  // SQLite returns a null pointer for a zero-length blob, which becomes an empty vector.
  return data ? DBBlob(data, data + bytes) : DBBlob();
}

}  // namespace df
