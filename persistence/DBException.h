#pragma once
// The one error type of the database layer. The message is one of the layer's fixed texts
// ("DB: ...", "SQLite ...", "Error with ..."); the code is SQLite's result code (extended
// where SQLite gave one), or the closest SQLite code for the layer's own checks.
#include <stdexcept>
#include <string>

namespace df {

class DBException : public std::runtime_error {
 public:
  DBException(const std::string& message, int code);

  /// SQLite's result code (SQLITE_MISUSE for misuse of the layer itself).
  int Code() const noexcept { return _code; }
  /// SQLite's English text for Code(), e.g. "file is not a database".
  std::string CodeText() const;

 private:
  int _code;
};

}  // namespace df
