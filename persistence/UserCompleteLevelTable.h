#pragma once
// The "UserCompleteLevel" table: one record per completed level, keyed by level asset number.
#include <memory>
#include <string>

#include "persistence/WriteableDBTable2.h"

namespace df {

class UserCompleteLevelRecord : public WriteableDBRecord {
 public:
  explicit UserCompleteLevelRecord(DBTable& parentTable) : WriteableDBRecord(parentTable) {}
  std::unique_ptr<DBRecord> Clone() const override {
    return std::unique_ptr<DBRecord>(new UserCompleteLevelRecord(*this));
  }
  static const DBRecordClass& Class();

  /// Play time of the winning run, seconds.
  float time = 0;
  DBString error;

 protected:
  UserCompleteLevelRecord(const UserCompleteLevelRecord&) = default;
};

class UserCompleteLevelTable : public WriteableDBTable2 {
 public:
  static constexpr const char* TABLE_NAME = "UserCompleteLevel";

  /// Makes and loads the table, then clears the old "need_brightness" errors.
  static std::unique_ptr<UserCompleteLevelTable> Create(std::shared_ptr<SQLiteDB2> database);

  /// Records a win; advances the player's levelCompleteCount when the level's play-order
  /// position is at or beyond it, and reports the new count to analytics.
  void SetCompleteLevel(int32_t levelNumber, float time, const std::string& error);

 protected:
  void OnMade() override;

 private:
  friend class DBTable;
  explicit UserCompleteLevelTable(std::shared_ptr<SQLiteDB2> database);
};

}  // namespace df
