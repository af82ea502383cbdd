/*
 * Carries a message with an SQLite result code and looks up SQLite's own text for that code.
 */
#include "persistence/DBException.h"

#include <sqlite3.h>

namespace df {

DBException::DBException(const std::string& message, int code) : std::runtime_error(message), _code(code) {}

std::string DBException::CodeText() const { return sqlite3_errstr(_code); }

}  // namespace df
