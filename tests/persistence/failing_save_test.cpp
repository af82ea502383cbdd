// Saves the disk refuses (a locked file, a read-only folder, a full disk): nothing throws, the
// values stay in memory, and the next save that works stores them all.
#include "DbFixture.h"
#include "engine/core/Log.h"
#include "persistence/PendingSaves.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"

namespace df::test {
namespace {

class FailingSaves : public DbTest {};

TEST_F(FailingSaves, AreKeptInMemoryAndStoredAtTheNextSaveThatWorks) {
  ASSERT_TRUE(StartUp());
  UserRecord* player = UserDBManager::user->Current();
  const int32_t keys = player->keyCount.GetValue();
  {
    RawDb raw(DbPath());
    // As a full disk does to every write of the player table.
    raw.Exec("CREATE TRIGGER full_u BEFORE UPDATE ON User BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
             "CREATE TRIGGER full_i BEFORE INSERT ON User BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  }
  LogCapture log;
  EXPECT_NO_THROW(UserDBManager::user->AddKey(3));
  EXPECT_EQ(player->keyCount.GetValue(), keys + 3) << "the value stays in memory";
  EXPECT_TRUE(log.ContainsError("could not be saved"));
  EXPECT_EQ(PendingSaves::Count(), 1u);
  EXPECT_GT(PendingSaves::FailureCount(), 0);

  // A win while the player table still refuses: the count and the level's row wait together.
  EXPECT_NO_THROW(UserDBManager::userCompleteLevel->SetCompleteLevel(10, 4.5f, ""));
  EXPECT_EQ(player->levelCompleteCount.GetValue(), 1);
  EXPECT_EQ(PendingSaves::Count(), 2u);
  {
    RawDb raw(DbPath());
    EXPECT_EQ(raw.Value("UserCompleteLevel", 10, "time"), "<none>");
    EXPECT_EQ(raw.Value("User", 1, "keyCount"), std::to_string(keys));
    raw.Exec("DROP TRIGGER full_u; DROP TRIGGER full_i");
  }
  // The disk has room again: the next save of anything takes the kept record along.
  UserDBManager::userHelpLevel->AddHelp(10);
  EXPECT_EQ(PendingSaves::Count(), 0u);
  {
    RawDb raw(DbPath());
    EXPECT_EQ(raw.Value("User", 1, "keyCount"), std::to_string(keys + 3));
    EXPECT_EQ(raw.Value("User", 1, "levelCompleteCount"), "1");
    EXPECT_EQ(raw.Value("UserCompleteLevel", 10, "time"), "4.5");
  }
  ASSERT_TRUE(Restart());
  EXPECT_EQ(UserDBManager::user->Current()->keyCount.GetValue(), keys + 3);
  EXPECT_EQ(UserDBManager::user->Current()->levelCompleteCount.GetValue(), 1);
  EXPECT_FALSE(UserDBManager::user->Current()->isLocalBan) << "the late save wrote its hashes too";
}

// A win writes the player's count and the level's row in one transaction. Whichever part the
// disk refuses, neither reaches the file, the saved-text caches go back to what the file holds
// (else the next save would skip the count as already stored), and a later save stores both.
TEST_F(FailingSaves, AWinRefusedAnywhereStoresNeitherHalfAndIsStoredWholeLater) {
  struct Case {
    const char* name;
    const char* refuse;  // SQL run by another program before the win
    const char* allow;   // and after it
    bool refuseCommit;
  } cases[] = {
      {"player table refuses",
       "CREATE TRIGGER full BEFORE UPDATE ON User BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;",
       "DROP TRIGGER full", false},
      {"level table refuses",
       "CREATE TRIGGER full BEFORE INSERT ON UserCompleteLevel BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
       "DROP TRIGGER full", false},
      {"commit refused", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(DbPath());
    ASSERT_TRUE(Restart());
    UserRecord* player = UserDBManager::user->Current();
    UserCompleteLevelTable& levels = *UserDBManager::userCompleteLevel;
    const std::string storedCount = UserDBManager::user->SavedTexts(1)->at("levelCompleteCount");
    {
      RawDb raw(DbPath());
      raw.Exec(c.refuse);
    }
    bool refuseCommit = c.refuseCommit;
    sqlite3_commit_hook(UserDBManager::database->Connection(),
                        [](void* refuse) { return *static_cast<bool*>(refuse) ? 1 : 0; }, &refuseCommit);

    levels.SetCompleteLevel(10, 4.5f, "");
    EXPECT_EQ(player->levelCompleteCount.GetValue(), 1) << "the win counts in memory";
    EXPECT_EQ(PendingSaves::Count(), 2u);
    EXPECT_EQ(UserDBManager::user->SavedTexts(1)->at("levelCompleteCount"), storedCount);
    EXPECT_EQ(levels.SavedTexts(10), nullptr);
    // A lone save of the player while its win waits stores nothing of it: else the count would
    // reach the file ahead of the level's row.
    player->lastLoadedLevel = SafeInt(4);
    EXPECT_FALSE(PendingSaves::Save(*player));
    EXPECT_EQ(PendingSaves::Count(), 2u);
    {
      RawDb raw(DbPath());
      EXPECT_EQ(raw.Value("User", 1, "levelCompleteCount"), storedCount);
      EXPECT_EQ(raw.Value("UserCompleteLevel", 10, "time"), "<none>");
      raw.Exec(c.allow);
    }
    refuseCommit = false;
    UserDBManager::userHelpLevel->AddHelp(10);  // any later save takes the win along
    EXPECT_EQ(PendingSaves::Count(), 0u);
    ASSERT_TRUE(Restart());
    EXPECT_EQ(UserDBManager::user->Current()->levelCompleteCount.GetValue(), 1);
    EXPECT_EQ(UserDBManager::user->Current()->lastLoadedLevel.GetValue(), 4);
    EXPECT_NE(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(10), nullptr);
    for (WriteableDBTable2* t : UserDBManager::initedTables) EXPECT_FALSE(t->WasAbuseChange()) << t->TableName();
  }
}

// Saves happen inside frames: a file another program holds fails the save at once instead of
// freezing the game for the busy timeout, and the kept record is stored at the close.
TEST_F(FailingSaves, AWriteLockHeldElsewhereFailsOneSaveAtOnceNotTheGame) {
  ASSERT_TRUE(StartUp());
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(UserDBManager::database->Connection(), "PRAGMA busy_timeout", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "a save never waits for a lock";
  sqlite3_finalize(st);
  UserRecord* player = UserDBManager::user->Current();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  LogCapture log;
  player->lastLoadedLevel = SafeInt(4);
  EXPECT_FALSE(PendingSaves::Save(*player));
  EXPECT_TRUE(log.ContainsError("could not be saved"));
  EXPECT_EQ(PendingSaves::Count(), 1u);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // At shutdown the kept record gets a last chance.
  UserDBManager::Shutdown();
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Value("User", 1, "lastLoadedLevel"), "4");
}

}  // namespace
}  // namespace df::test
