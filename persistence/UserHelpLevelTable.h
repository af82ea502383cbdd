#pragma once
// The "UserHelpLevel" table: how many hints were bought on each level, keyed by asset number.
#include <memory>

#include "persistence/SafeNumber.h"
#include "persistence/WriteableDBTable2.h"

namespace df {

class UserHelpLevelRecord : public WriteableDBRecord {
 public:
  explicit UserHelpLevelRecord(DBTable& parentTable) : WriteableDBRecord(parentTable) {}
  std::unique_ptr<DBRecord> Clone() const override {
    return std::unique_ptr<DBRecord>(new UserHelpLevelRecord(*this));
  }
  static const DBRecordClass& Class();

  SafeInt count;

 protected:
  UserHelpLevelRecord(const UserHelpLevelRecord&) = default;
};

class UserHelpLevelTable : public WriteableDBTable2 {
 public:
  static constexpr const char* TABLE_NAME = "UserHelpLevel";

  static std::unique_ptr<UserHelpLevelTable> Create(std::shared_ptr<SQLiteDB2> database);

  /// One more hint bought on the level; saved at once.
  void AddHelp(int32_t levelNumber);
  /// Hints bought on the level, 0 without a record.
  int32_t GetHelp(int32_t levelNumber) const;

 private:
  friend class DBTable;
  explicit UserHelpLevelTable(std::shared_ptr<SQLiteDB2> database);
};

}  // namespace df
