#include "persistence/SQLiteDB2.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "persistence/DBException.h"
#include "persistence/SQLiteQuery2.h"
#include "persistence/ValueText.h"

namespace df {
namespace {

std::string ArgumentText(const DBValue& v) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return {}; }
    std::string operator()(const std::string& s) const {
      std::string out;
      out.reserve(s.size());
      for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
      }
      return out;
    }
    std::string operator()(int32_t i) const { return ValueText::FormatInt(i); }
    std::string operator()(int64_t i) const { return ValueText::FormatInt(i); }
    std::string operator()(float f) const { return ValueText::FormatFloat(f); }
    std::string operator()(double d) const { return ValueText::FormatDouble(d); }
    std::string operator()(const DBBlob&) const { return {}; }
    std::string operator()(bool b) const { return ValueText::FormatBool(b); }
  };
  return std::visit(Visitor{}, v);
}

[[noreturn]] void BadFormat(std::string_view format) {
  throw DBException("DB: bad query format: " + std::string(format), SQLITE_MISUSE);
}

// Composite formatting for statement templates: {index}, {index,width}, {index:0000}, with
// "{{" and "}}" for literal braces.
std::string Compose(std::string_view format, const DBValues& args) {
  std::string out;
  out.reserve(format.size() + 16);
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out.push_back('}');
        ++i;
        continue;
      }
      BadFormat(format);
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out.push_back('{');
      ++i;
      continue;
    }
    size_t close = format.find('}', i);
    if (close == std::string_view::npos) BadFormat(format);
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view pattern;
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      pattern = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    int width = 0;
    if (size_t comma = item.find(','); comma != std::string_view::npos) {
      auto w = ValueText::ParseInt32(item.substr(comma + 1));
      if (!w) BadFormat(format);
      width = *w;
      item = item.substr(0, comma);
    }
    auto index = ValueText::ParseInt32(item);
    if (!index || *index < 0 || static_cast<size_t>(*index) >= args.size()) BadFormat(format);
    const DBValue& arg = args[static_cast<size_t>(*index)];
    std::string text = ArgumentText(arg);
    if (!pattern.empty()) {
      // Only zero padding of integers ("0000") is understood.
      if (pattern.find_first_not_of('0') != std::string_view::npos) BadFormat(format);
      if (std::holds_alternative<int32_t>(arg) || std::holds_alternative<int64_t>(arg)) {
        bool negative = !text.empty() && text[0] == '-';
        std::string digits = negative ? text.substr(1) : text;
        if (digits.size() < pattern.size()) digits.insert(0, pattern.size() - digits.size(), '0');
        text = negative ? "-" + digits : digits;
      }
    }
    size_t pad = static_cast<size_t>(width < 0 ? -width : width);
    if (text.size() < pad) {
      if (width > 0)
        text.insert(0, pad - text.size(), ' ');
      else
        text.append(pad - text.size(), ' ');
    }
    out += text;
    i = close;
  }
  return out;
}

}  // namespace

SQLiteDB2::~SQLiteDB2() { Dispose(); }

void SQLiteDB2::Open(const std::string& filename, bool createIfNotExist) {
  if (_db) throw DBException("DB: '" + filename + "' already opened", SQLITE_MISUSE);
  std::error_code ec;
  const bool memory = filename == ":memory:" || filename.empty();
  if (!createIfNotExist && !memory && !std::filesystem::exists(filename, ec))
    throw DBException("DB: '" + filename + "' no such db", SQLITE_CANTOPEN);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(filename.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    int code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw DBException("DB: '" + filename + "' open error", code);
  }
  sqlite3_extended_result_codes(db, 1);
  // Someone reading the file with the sqlite3 tool holds a lock for a moment; wait for it
  // instead of failing the save.
  sqlite3_busy_timeout(db, 2000);
  _db = db;
  _currentQueries.clear();
  _rollbackUndo.clear();
  _transactions = 0;
  _doomed = false;
  try {
    Exec("PRAGMA encoding = \"UTF-8\"");
    // Durability: every save is one transaction, and a committed one must survive the process
    // being killed at any moment, and on a phone a power cut too. The rollback journal (DELETE)
    // keeps user.db a single self-contained file that any sqlite3 tool can read and that can be
    // copied on its own (WAL would park committed saves in a side file). synchronous=FULL syncs
    // the journal and the database before the commit completes, on the desktop and on a phone.
    // The journal_mode statement also reads the header, so a file that is no database at all
    // fails here, as an open error, before anything is written.
    Exec("PRAGMA journal_mode = DELETE");
    Exec("PRAGMA synchronous = FULL");
  } catch (const DBException& e) {
    Close();
    throw DBException("DB: '" + filename + "' open error", e.Code());
  }
}

void SQLiteDB2::OpenReadOnly(const std::string& filename) {
  if (_db) throw DBException("DB: '" + filename + "' already opened", SQLITE_MISUSE);
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) throw DBException("DB: '" + filename + "' no such db", SQLITE_CANTOPEN);
  // Without a write-ahead log beside it the file is all there is: read it as immutable, so not
  // even the side files a WAL-mode file asks for are made. With a log, read both as they are.
  std::string name = filename;
  int flags = SQLITE_OPEN_READONLY;
  if (!std::filesystem::exists(filename + "-wal", ec)) {
    name = "file:";
    for (char c : filename) {
      if (c == '%' || c == '?' || c == '#') {
        static const char hex[] = "0123456789ABCDEF";
        name += '%';
        name += hex[static_cast<unsigned char>(c) >> 4];
        name += hex[static_cast<unsigned char>(c) & 15];
      } else {
        name += c;
      }
    }
    name += "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    int code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw DBException("DB: '" + filename + "' open error", code);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  _db = db;
  _currentQueries.clear();
  _rollbackUndo.clear();
  _transactions = 0;
  _doomed = false;
}

void SQLiteDB2::SetBusyTimeout(int milliseconds) {
  if (_db) sqlite3_busy_timeout(_db, milliseconds);
}

void SQLiteDB2::Close() {
  if (!_db) return;
  ReleaseAllQueries();
  sqlite3_close_v2(_db);  // an open transaction is rolled back by SQLite
  _db = nullptr;
  // Whoever registered these may already be gone; after a close nothing more is saved anyway.
  _rollbackUndo.clear();
  _transactions = 0;
  _doomed = false;
}

void SQLiteDB2::Dispose() {
  if (_disposed) return;
  Close();
  _disposed = true;
}

void SQLiteDB2::RawExec(const char* sql) { Exec(sql); }

void SQLiteDB2::RunRollbackUndo() {
  auto undo = std::move(_rollbackUndo);
  _rollbackUndo.clear();
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
}

void SQLiteDB2::OnRollback(std::function<void()> undo) {
  if (_db && _transactions > 0 && undo) _rollbackUndo.push_back(std::move(undo));
}

void SQLiteDB2::BeginTransaction() {
  if (!_db) throw DBException("DB: not ready", SQLITE_MISUSE);
  if (_transactions > 0 && _doomed) throw DBException("DB: transaction already failed", SQLITE_ABORT);
  if (_transactions++ == 0) {
    try {
      RawExec("BEGIN TRANSACTION");
    } catch (...) {
      _transactions = 0;
      throw;
    }
  }
}

void SQLiteDB2::EndTransaction() {
  if (!_db) throw DBException("DB: not ready", SQLITE_MISUSE);
  --_transactions;
  if (_transactions < 0) {
    _transactions = 0;
    throw DBException("DB: unexpected EndTransaction", SQLITE_MISUSE);
  }
  if (_transactions > 0) return;
  if (_doomed) {
    _doomed = false;
    RunRollbackUndo();
    if (!sqlite3_get_autocommit(_db)) RawExec("ROLLBACK TRANSACTION");
    throw DBException("DB: transaction rolled back after a failed inner step", SQLITE_ABORT);
  }
  try {
    RawExec("COMMIT TRANSACTION");
  } catch (...) {
    // A commit that did not happen must not leave the connection inside the transaction,
    // or every later save would pile up uncommitted behind it.
    if (!sqlite3_get_autocommit(_db)) {
      try {
        RawExec("ROLLBACK TRANSACTION");
      } catch (const DBException& e) {
        Log::Error(std::string("DB: rollback after failed commit failed: ") + e.what());
      }
    }
    RunRollbackUndo();
    throw;
  }
  _rollbackUndo.clear();
}

void SQLiteDB2::RollbackTransaction() {
  if (!_db) throw DBException("DB: not ready", SQLITE_MISUSE);
  --_transactions;
  if (_transactions < 0) {
    _transactions = 0;
    throw DBException("DB: unexpected RollbackTransaction", SQLITE_MISUSE);
  }
  if (_transactions > 0) throw DBException("DB: you can't use nested rollback", SQLITE_MISUSE);
  _doomed = false;
  RunRollbackUndo();
  // Some errors (full disk, I/O) make SQLite roll back on its own; then there is nothing left.
  if (!sqlite3_get_autocommit(_db)) RawExec("ROLLBACK TRANSACTION");
}

void SQLiteDB2::AbandonNestedTransaction() {
  if (_transactions > 1) {
    --_transactions;
    _doomed = true;
  }
}

std::unique_ptr<SQLiteQuery2> SQLiteDB2::PrepareQuery(std::string_view queryFormat, const DBValues& queryFormatArgs,
                                                      const DBValues& queryBindArgs) {
  std::unique_ptr<SQLiteQuery2> q;
  if (!queryFormatArgs.empty())
    q = std::make_unique<SQLiteQuery2>(*this, Compose(queryFormat, queryFormatArgs));
  else
    q = std::make_unique<SQLiteQuery2>(*this, queryFormat);
  for (const DBValue& v : queryBindArgs) q->BindValue(v);
  return q;
}

std::unique_ptr<SQLiteQuery2> SQLiteDB2::Query(std::string_view queryFormat, const DBValues& queryFormatArgs,
                                               const DBValues& queryBindArgs) {
  return PrepareQuery(queryFormat, queryFormatArgs, queryBindArgs);
}

int SQLiteDB2::Exec(std::string_view queryFormat, const DBValues& queryFormatArgs, const DBValues& queryBindArgs) {
  auto q = PrepareQuery(queryFormat, queryFormatArgs, queryBindArgs);
  q->Step();
  int changes = q->ChangeCount();
  q->Release();
  return changes;
}

void SQLiteDB2::RegisterQuery(SQLiteQuery2* qr) { _currentQueries.push_back(qr); }

void SQLiteDB2::UnregisterQuery(SQLiteQuery2* qr) {
  auto it = std::find(_currentQueries.begin(), _currentQueries.end(), qr);
  if (it != _currentQueries.end()) _currentQueries.erase(it);
}

void SQLiteDB2::ReleaseAllQueries() {
  auto copy = _currentQueries;
  for (SQLiteQuery2* q : copy) {
    int resetRc, finalizeRc;
    q->Finalize(resetRc, finalizeRc);
    // The owner keeps a dead statement that must not reach back into this connection.
    q->_sqlDb = nullptr;
    q->_db = nullptr;
  }
  _currentQueries.clear();
}

DBTransaction::DBTransaction(SQLiteDB2& db) : _db(db) { _db.BeginTransaction(); }

DBTransaction::~DBTransaction() {
  if (_done) return;
  try {
    if (_db.TransactionDepth() > 1)
      _db.AbandonNestedTransaction();
    else if (_db.TransactionDepth() == 1)
      _db.RollbackTransaction();
  } catch (const std::exception& e) {
    Log::Error(std::string("DB: rollback failed: ") + e.what());
  }
}

void DBTransaction::Commit() {
  _done = true;
  _db.EndTransaction();
}

}  // namespace df
