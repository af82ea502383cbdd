#pragma once
// Thin connection over SQLite: open/close, a nesting counter for transactions, statements made
// from a template with format arguments and positional bind values, and the list of live
// statements so that closing the connection releases them. Every failure throws DBException
// with one of the layer's fixed messages. SQLite's own types stay opaque here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace df {

class SQLiteQuery2;

using DBBlob = std::vector<uint8_t>;
/// A format or bind argument. Bind takes null, text, integers, reals and blobs; a bool is
/// accepted as a format argument only (binding one is logged and skipped).
using DBValue = std::variant<std::nullptr_t, std::string, int32_t, int64_t, float, double, DBBlob, bool>;
using DBValues = std::vector<DBValue>;

class SQLiteDB2 {
 public:
  SQLiteDB2() = default;
  /// Disposes: closes the connection if open. Never throws.
  ~SQLiteDB2();
  SQLiteDB2(const SQLiteDB2&) = delete;
  SQLiteDB2& operator=(const SQLiteDB2&) = delete;

  /// Opens `filename`, creating it only when `createIfNotExist`. Sets UTF-8 text, the rollback
  /// journal (journal_mode DELETE: the file stays one plain SQLite file) and synchronous FULL
  /// (a commit is on disk when it returns), and waits up to 2 s for another reader's lock.
  /// Throws "DB: '<filename>' already opened" / "no such db" / "open error"; a failed open
  /// leaves the connection closed.
  void Open(const std::string& filename, bool createIfNotExist);
  /// Opens an existing `filename` for reading only, with no pragma: nothing of the file, its
  /// header or its journal mode is changed, so a file can be checked before it is trusted.
  /// Throws "DB: '<filename>' no such db" / "open error".
  void OpenReadOnly(const std::string& filename);
  /// How long a statement waits for another program's lock before it fails as busy; 0 fails
  /// at once. Nothing when closed.
  void SetBusyTimeout(int milliseconds);
  /// Releases every live statement and closes; nothing when closed. Never throws.
  void Close();
  /// Close() once; later calls do nothing.
  void Dispose();
  bool IsOpen() const { return _db != nullptr; }
  bool IsDisposed() const { return _disposed; }
  /// The raw handle, null when closed.
  sqlite3* Connection() const { return _db; }

  /// Nested transactions: only the outermost Begin/End pair talks to SQLite. Once an inner
  /// level gave up, a new inner level is refused ("DB: transaction already failed") until the
  /// outermost one ends: after some errors SQLite has already rolled back, and further writes
  /// would each commit on their own.
  void BeginTransaction();
  void EndTransaction();
  /// Outermost level only ("DB: you can't use nested rollback" otherwise).
  void RollbackTransaction();
  /// Current nesting depth, 0 outside any transaction.
  int TransactionDepth() const { return _transactions; }
  /// Inside a transaction: `undo` runs, newest first, when the outermost level rolls back
  /// (explicitly, after a failed inner level, or after a failed commit), so state kept in memory
  /// goes back to what the file holds. Forgotten when the outermost level commits or the
  /// connection closes. Outside a transaction it does nothing.
  void OnRollback(std::function<void()> undo);

  /// Makes a statement from `queryFormat`. With format arguments, {0}, {1}, ... are replaced by
  /// each argument's text, single quotes in string arguments doubled. Bind arguments go to the
  /// positional parameters in order.
  std::unique_ptr<SQLiteQuery2> PrepareQuery(std::string_view queryFormat, const DBValues& queryFormatArgs = {},
                                             const DBValues& queryBindArgs = {});
  std::unique_ptr<SQLiteQuery2> Query(std::string_view queryFormat, const DBValues& queryFormatArgs = {},
                                      const DBValues& queryBindArgs = {});
  /// Prepares, steps once, releases; returns the changed-row count.
  int Exec(std::string_view queryFormat, const DBValues& queryFormatArgs = {}, const DBValues& queryBindArgs = {});

  void RegisterQuery(SQLiteQuery2* qr);
  void UnregisterQuery(SQLiteQuery2* qr);
  /// Releases every live statement (their owners keep dead objects), then empties the list.
  void ReleaseAllQueries();
  size_t LiveQueryCount() const { return _currentQueries.size(); }

 private:
  friend class DBTransaction;
  // An inner level gave up (its DBTransaction was destroyed uncommitted): the level count
  // goes back down and the outermost End rolls back instead of committing half a change.
  void AbandonNestedTransaction();
  void RawExec(const char* sql);
  void RunRollbackUndo();

  sqlite3* _db = nullptr;
  std::vector<SQLiteQuery2*> _currentQueries;
  std::vector<std::function<void()>> _rollbackUndo;
  int _transactions = 0;
  bool _disposed = false;
  bool _doomed = false;
};

/// One transaction level on a connection: rolls back when destroyed uncommitted. Destructors
/// never throw; a failure to roll back is logged.
class DBTransaction {
 public:
  explicit DBTransaction(SQLiteDB2& db);
  ~DBTransaction();
  DBTransaction(const DBTransaction&) = delete;
  DBTransaction& operator=(const DBTransaction&) = delete;

  /// Ends this level (commits when it is the outermost).
  void Commit();

 private:
  SQLiteDB2& _db;
  bool _done = false;
};

}  // namespace df
