/*
 * Keeps one record per won level and moves the player's win count along with it. Loading passes
 * from Create through OnMade, which also repairs old error texts. A win changes the records in
 * memory first, then hands them to PendingSaves. The count lives in the player table, reached
 * through UserDBManager::user, so that table has to be made before wins are recorded.
 */
#include "persistence/UserCompleteLevelTable.h"

#include "engine/core/Log.h"
#include "persistence/AnalyticsHooks.h"
#include "persistence/PendingSaves.h"
#include "persistence/PlayerSettings.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"

namespace df {

std::function<void(int32_t)> AnalyticsHooks::LevelCompleteCount;

const DBRecordClass& UserCompleteLevelRecord::Class() {
  static const DBRecordClass c = DBRecordClass::Of<UserCompleteLevelRecord, WriteableDBRecord>(
      "UserCompleteLevelRecord", [](DBFields<UserCompleteLevelRecord>& f) {
        f.Add("time", &UserCompleteLevelRecord::time, DBFieldAttribute("time"))
            .Add("error", &UserCompleteLevelRecord::error, DBFieldAttribute("error"));
      });
  return c;
}

UserCompleteLevelTable::UserCompleteLevelTable(std::shared_ptr<SQLiteDB2> database)
    : WriteableDBTable2(std::move(database), TABLE_NAME, UserCompleteLevelRecord::Class(), true) {}

std::unique_ptr<UserCompleteLevelTable> UserCompleteLevelTable::Create(std::shared_ptr<SQLiteDB2> database) {
  return DBTable::Make<UserCompleteLevelTable>(std::move(database));
}

void UserCompleteLevelTable::OnMade() {
  WriteableDBTable2::OnMade();
  // Wins stored with the "need_brightness" error get a clean error text once loaded.
  for (const auto& r : Records()) {
    auto* level = static_cast<UserCompleteLevelRecord*>(r.get());
    // A null error is skipped. Once rewritten, the text no longer matches, so a record is saved
    // here only while it holds the old value.
    if (level->error && *level->error == "need_brightness") {
      level->error = "";
      PendingSaves::Save(*level);
    }
  }
}

void UserCompleteLevelTable::SetCompleteLevel(int32_t levelNumber, float time, const std::string& error) {
  // A repeated win reuses the level's record and overwrites its time, even with a slower one.
  auto* record = GetObjectById<UserCompleteLevelRecord>(levelNumber);
  if (!record) record = MakeNewObject<UserCompleteLevelRecord>(levelNumber);
  record->time = time;
  record->error = error;

  UserRecord* advanced = nullptr;
  if (UserTable* users = UserDBManager::user) {
    UserRecord* user = users->Current();
    const int32_t counted = user->levelCompleteCount.GetValue();
    const int32_t position = PlayerSettings::GetIndexByLevelNumber(levelNumber);
    // With 5 counted, position 5 or 7 gives 6, one step however far ahead; position 3, a replay,
    // leaves 5.
    if (position >= counted) {
      user->levelCompleteCount = user->levelCompleteCount + SafeInt(1);
      advanced = user;
    }
  } else {
    Log::Error("DB: a level win was recorded before the player table exists");
  }

  // The count and the row that accounts for it reach the file together or not at all.
  if (advanced) {
    PendingSaves::SaveTogether({advanced, record});
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (AnalyticsHooks::LevelCompleteCount) AnalyticsHooks::LevelCompleteCount(advanced->levelCompleteCount.GetValue());
  } else {
    PendingSaves::Save(*record);
  }
}

}  // namespace df
