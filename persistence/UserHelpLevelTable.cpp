/*
 * Counts hints with one record per level, whose id is the level number itself, so both methods
 * reach it by a plain id lookup.
 */
#include "persistence/UserHelpLevelTable.h"
#include "persistence/PendingSaves.h"

namespace df {

const DBRecordClass& UserHelpLevelRecord::Class() {
  static const DBRecordClass c = DBRecordClass::Of<UserHelpLevelRecord, WriteableDBRecord>(
      "UserHelpLevelRecord", [](DBFields<UserHelpLevelRecord>& f) {
        f.Add("count", &UserHelpLevelRecord::count, DBFieldAttribute("count"));
      });
  return c;
}

UserHelpLevelTable::UserHelpLevelTable(std::shared_ptr<SQLiteDB2> database)
    : WriteableDBTable2(std::move(database), TABLE_NAME, UserHelpLevelRecord::Class(), true) {}

std::unique_ptr<UserHelpLevelTable> UserHelpLevelTable::Create(std::shared_ptr<SQLiteDB2> database) {
  return DBTable::Make<UserHelpLevelTable>(std::move(database));
}

void UserHelpLevelTable::AddHelp(int32_t levelNumber) {
  auto* record = GetObjectById<UserHelpLevelRecord>(levelNumber);
  // The record is made under the level's own number, not the id counter's next value, so later
  // lookups find it.
  if (!record) record = MakeNewObject<UserHelpLevelRecord>(levelNumber);
  record->count = record->count + SafeInt(1);
  PendingSaves::Save(*record);
}

int32_t UserHelpLevelTable::GetHelp(int32_t levelNumber) const {
  // Reading makes no record: asking about a level without one leaves the table as it was.
  auto* record = GetObjectById<UserHelpLevelRecord>(levelNumber);
  return record ? record->count.GetValue() : 0;
}

}  // namespace df
