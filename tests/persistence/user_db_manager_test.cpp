// Start-up of the player database: frame counts, first initialisation, failures, shutdown,
// and the scene component the game places to start it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DbFixture.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "persistence/AnalyticsHooks.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"

namespace df::test {
namespace {

// Fixture for tests that run the start-up themselves. Init does its first step at once and the
// rest one step per frame, so the tests move time with Frames and look at what exists in between.
// The managers keep their state in static members, so a test that starts them a second time has to
// call Reset first.
class UserDbStartUp : public DbTest {};

TEST_F(UserDbStartUp, TakesEightFramesFromInitAndOneMoreThroughDBManager) {
  auto* host = GameObject::Create("loader")->AddComponent<DbHost>();
  UserDBManager::Init(host);
  EXPECT_NE(UserDBManager::userDevice, nullptr) << "the first step runs at once";
  EXPECT_EQ(UserDBManager::user, nullptr);
  Frames(1);
  EXPECT_NE(UserDBManager::user, nullptr) << "one table per frame";
  EXPECT_EQ(UserDBManager::userCompleteLevel, nullptr);
  // One frame has passed and six more make seven, one short of the eight the start-up needs.
  Frames(6);
  EXPECT_FALSE(UserDBManager::WasInited());
  Frames(1);
  EXPECT_TRUE(UserDBManager::WasInited());
  EXPECT_EQ(UserDBManager::initedTables.size(), 4u);
  EXPECT_EQ(UserDBManager::LastError(), "");

  // Both managers are reset and a new host is used, so the second half counts its frames from the
  // beginning.
  UserDBManager::Reset();
  DBManager::Reset();
  auto* other = GameObject::Create("loader2")->AddComponent<DbHost>();
  DBManager::Init(other);
  DBManager::Init(other);  // a second call does nothing
  EXPECT_FALSE(DBManager::WasInited());
  EXPECT_EQ(UserDBManager::userDevice, nullptr) << "handed over one frame later";
  Frames(1);
  // DBManager reports itself ready once it has handed over, eight frames before the player
  // database is ready. Code that needs the tables must ask UserDBManager instead.
  EXPECT_TRUE(DBManager::WasInited());
  EXPECT_NE(UserDBManager::userDevice, nullptr);
  Frames(7);
  EXPECT_FALSE(UserDBManager::WasInited());
  Frames(1);
  EXPECT_TRUE(UserDBManager::WasInited()) << "nine frames after DBManager::Init";
}

TEST_F(UserDbStartUp, FirstStartInitialisesThePlayerOnceAndKeepsItOnTheNextStart) {
  ASSERT_FALSE(std::filesystem::exists(DbPath()));
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(std::filesystem::exists(DbPath()));
  EXPECT_EQ(UserDBManager::userDevice->Current()->deviceId, DeviceId());
  UserRecord* u = UserDBManager::user->Current();
  EXPECT_EQ(u->id, 1);
  EXPECT_TRUE(u->firstInitDone);
  EXPECT_EQ(u->firstInitVersion, "2.3.4");
  EXPECT_EQ(u->keyCount.GetValue(), 7);
  EXPECT_EQ(u->hintCount.GetValue(), 5);
  EXPECT_EQ(u->lastLoadedLevel.GetValue(), 1);
  EXPECT_TRUE(u->isMusic && u->isSound && u->isVibration);
  EXPECT_EQ(u->language, "German");
  EXPECT_FALSE(u->isLocalBan);

  // Leaves 7 - 3 = 4 keys. A second first initialisation would set 7 again, so this change is what
  // makes the check after the restart meaningful.
  UserDBManager::user->RemoveKey(3);
  App().version = "9.9";
  App().deviceId = "a-new-phone";  // the stored identity stays, so the hashes still match
  ASSERT_TRUE(Restart());
  u = UserDBManager::user->Current();
  EXPECT_EQ(u->keyCount.GetValue(), 4) << "no second first initialisation";
  EXPECT_EQ(u->firstInitVersion, "2.3.4");
  // The id read from the file wins over the one the app now reports. The hashes were made with the
  // stored id, so following the new one would make the player look tampered with.
  EXPECT_EQ(UserDBManager::userDevice->Current()->deviceId, "device-\xc3\xa9-42");
  EXPECT_FALSE(u->isLocalBan);
}

// A writeable table beyond the four, noting the frame of its OnLoadComplete.
class ExtraTable : public WriteableDBTable2 {
 public:
  // Borrows the record class of the help level table but stores its rows in a table of its own
  // named "Extra".
  explicit ExtraTable(std::shared_ptr<SQLiteDB2> db)
      : WriteableDBTable2(std::move(db), "Extra", UserHelpLevelRecord::Class(), true) {}
  // Keeps a list of frames instead of a flag, so a second call or a call in the wrong frame would
  // both show.
  void OnLoadComplete() override { completedAtFrame.push_back(Time::frameCount); }
  std::vector<int64_t> completedAtFrame;
};

TEST_F(UserDbStartUp, AnUnexpectedTableCountIsLoggedAndEveryTableFinishesInRegistrationOrder) {
  LogCapture log;
  auto* host = GameObject::Create("loader")->AddComponent<DbHost>();
  // Taken before Init, so the frames recorded by the extra table can be compared with the start of
  // the routine.
  const int64_t initFrame = Time::frameCount;
  UserDBManager::Init(host);
  // Registers right after the device table, before the other three.
  auto extra = DBTable::Make<ExtraTable>(UserDBManager::database);
  Frames(8);
  EXPECT_FALSE(UserDBManager::WasInited()) << "one more table, one more frame";
  // Tables complete one per frame from frame +4 on. Five of them take until +8 and the manager is
  // ready at +9; with four it is +7 and +8.
  Frames(1);
  EXPECT_TRUE(UserDBManager::WasInited());
  EXPECT_TRUE(log.ContainsError("Error table count after load"));
  // The unexpected count is logged once and does not stop the start-up.
  EXPECT_EQ(log.ErrorCount(), 1);
  ASSERT_EQ(UserDBManager::initedTables.size(), 5u);
  EXPECT_EQ(UserDBManager::initedTables[1], extra.get());
  // Device table at frame +4, then this one: once, one frame later.
  EXPECT_EQ(extra->completedAtFrame, (std::vector<int64_t>{initFrame + 5}));
}

TEST_F(UserDbStartUp, ATableOfTheWrongShapeEndsStartUpBeforeAnyTableAndTouchesNothing) {
  ASSERT_TRUE(StartUp());
  UserDBManager::Shutdown();
  // Replaces one table by one with two columns, so its shape no longer fits (id, field, value).
  // The bytes are read after this edit and serve as the reference for the final comparison.
  RawDb(DbPath()).Exec("DROP TABLE UserCompleteLevel; CREATE TABLE UserCompleteLevel (a, b)");
  const std::string before = ReadBytes(DbPath());
  LogCapture log;
  EXPECT_FALSE(Restart());
  // Runs on well past the normal eight frames to show that a stopped start-up does not carry on
  // later.
  Frames(20);
  EXPECT_FALSE(UserDBManager::WasInited());
  EXPECT_NE(UserDBManager::LastError().find("table 'UserCompleteLevel' is not (id, field, value)"), std::string::npos)
      << UserDBManager::LastError();
  EXPECT_TRUE(log.ContainsError("DB: player database start-up stopped: "));
  EXPECT_TRUE(log.ContainsInfo("Error open user DB")) << "refused before it is opened for writing";
  EXPECT_EQ(UserDBManager::userDevice, nullptr) << "no table is made, not even the first";
  // Shutdown has to work after a failed start too, and it comes before the file is compared.
  UserDBManager::Shutdown();
  EXPECT_TRUE(ReadBytes(DbPath()) == before) << "the file must stay byte for byte";
}

// Anything but a regular file where the file or its journal should be is refused before it is
// opened: a FIFO would block the open for ever.
TEST_F(UserDbStartUp, NoRegularFileIsRefusedUnopenedLoggedAndKept) {
  struct Case {
    const char* name;
    // Added to the database path: empty for the database file itself, "-journal" for the rollback
    // journal SQLite keeps beside it.
    std::string suffix;
    bool fifo;
  };
  for (const Case& c : {Case{"a folder", "", false}, Case{"a FIFO", "", true}, Case{"a FIFO journal", "-journal", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = DbPath() + c.suffix;
    if (c.fifo)
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else
      std::filesystem::create_directory(path);
    LogCapture log;
    ::alarm(20);  // a hang ends the test instead of the run
    EXPECT_FALSE(StartUp(30));
    ::alarm(0);
    EXPECT_TRUE(log.ContainsInfo("Error open user DB"));
    EXPECT_NE(UserDBManager::LastError().find("'" + path + "' is not a regular file"), std::string::npos)
        << UserDBManager::LastError();
    EXPECT_EQ(UserDBManager::user, nullptr);
    // Refusing must not delete or replace what was found, so the entry still has the type it was
    // created with.
    EXPECT_EQ(std::filesystem::status(path).type(),
              c.fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
    EXPECT_NO_THROW(UserDBManager::Shutdown());
    // Clears the failed start for the next case, and the entry is removed because the next case
    // may need the same path: the folder and the first FIFO both use the plain database path.
    UserDBManager::Reset();
    std::filesystem::remove(path);
  }
}

TEST_F(UserDbStartUp, InitTwiceAndShutdownBeforeOrTwiceDoNothing) {
  UserDBManager::Shutdown();
  // Four frames are half of the eight needed, so StartUp returns false with the routine still
  // running.
  EXPECT_FALSE(StartUp(4));
  UserDBManager::Init(_host);  // a second Init does not start a second routine
  // 4 + 4 frames complete the first routine. Had the second Init started over, these four would
  // not be enough; had it added a routine, there could be more than four tables.
  Frames(4);
  EXPECT_TRUE(UserDBManager::WasInited());
  EXPECT_EQ(UserDBManager::initedTables.size(), 4u);
  UserDBManager::Shutdown();
  UserDBManager::Shutdown();
  EXPECT_EQ(UserDBManager::database, nullptr);
  EXPECT_TRUE(UserDBManager::WasInited()) << "stays true after shutdown";
}

TEST_F(UserDbStartUp, SavesAfterShutdownAreDropped) {
  ASSERT_TRUE(StartUp());
  // Shutdown lets go of the database but leaves the tables and their records in memory. Game code
  // can therefore still change the player and be notified: 7 + 5 gives 12 keys and one event,
  // while the file stays at 7.
  UserDBManager::Shutdown();
  int raised = 0;
  UserDBManager::user->onChangeKeyCount.Add([&] { ++raised; });
  UserDBManager::user->AddKey(5);
  UserDBManager::userHelpLevel->AddHelp(3);
  EXPECT_EQ(UserDBManager::user->Current()->keyCount.GetValue(), 12) << "memory keeps the new value";
  EXPECT_EQ(raised, 1);
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Value("User", 1, "keyCount"), "7");
  EXPECT_TRUE(raw.Rows("UserHelpLevel").empty());
}

TEST_F(UserDbStartUp, SceneComponentStartsTheDatabaseFromTheSceneFile) {
  // The component gives no initOnStart here and starts the database all the same; the second
  // prefab switches that off explicitly.
  Prefab loader("Scenes/Game#loader",
                Json::parse(R"({"name": "GameLoader", "components": [{"type": "DBManager"}]})"));
  LogCapture log;
  ASSERT_NE(Instantiate(loader), nullptr);
  // Thirty frames are well above the nine needed from DBManager::Init.
  Frames(30);
  EXPECT_TRUE(UserDBManager::WasInited());
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_EQ(RawDb(DbPath()).Value("User", 1, "keyCount"), "7");

  Prefab off("Scenes/Game#off", Json::parse(R"({"name": "Off", "components": [{"type": "DBManager", "initOnStart": false}]})"));
  // Without both resets the flag from the first prefab would still be set and the last check could
  // not tell the two apart.
  UserDBManager::Reset();
  DBManager::Reset();
  Instantiate(off);
  Frames(30);
  EXPECT_FALSE(DBManager::WasInited());
}

// ---- the player tables' operations

class PlayerTables : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // If start-up fails, a fatal failure in SetUp makes GoogleTest skip the test body, so the
    // table pointers are not used while null.
    ASSERT_TRUE(StartUp());
    users = UserDBManager::user;
    // Added after start-up, so the keys handed out by first initialisation cannot count as events
    // and raised starts at 0.
    token = users->onChangeKeyCount.Add([this] { ++raised; });
  }
  UserTable* users = nullptr;
  int raised = 0;
  Connection token;
};

TEST_F(PlayerTables, KeysAreAddedAndRemovedOnlyForSensibleCounts) {
  // The steps share one player, so keysAfter and raisedAfter are running totals. From 7 keys,
  // removing 8 is refused, removing 5 leaves 2, removing 3 is refused, removing 2 leaves 0 and
  // adding 4 gives 4. Three steps change the number and raise the event; refused and non-positive
  // counts do neither.
  struct Step {
    enum { Add, Remove } op;
    int32_t count;
    bool result;
    int32_t keysAfter;
    int raisedAfter;
  } steps[] = {
      {Step::Add, 0, true, 7, 0},      {Step::Add, -3, true, 7, 0},    {Step::Remove, 0, false, 7, 0},
      {Step::Remove, -1, false, 7, 0}, {Step::Remove, 8, false, 7, 0}, {Step::Remove, 5, true, 2, 1},
      {Step::Remove, 3, false, 2, 1},  {Step::Remove, 2, true, 0, 2},  {Step::Add, 4, true, 4, 3},
  };
  for (const auto& s : steps) {
    // AddKey returns nothing, so the Add rows expect this starting value of true.
    bool result = true;
    if (s.op == Step::Add)
      users->AddKey(s.count);
    else
      result = users->RemoveKey(s.count);
    EXPECT_EQ(result, s.result) << s.count;
    EXPECT_EQ(users->Current()->keyCount.GetValue(), s.keysAfter) << s.count;
    EXPECT_EQ(raised, s.raisedAfter) << s.count;
  }
  EXPECT_EQ(RawDb(DbPath()).Value("User", 1, "keyCount"), "4") << "every change is saved at once";
}

TEST_F(PlayerTables, ALevelWinAdvancesTheCountOnlyAtOrBeyondItsPosition) {
  std::vector<int32_t> reported;
  // The hook outlives the test while its lambda refers to a local vector, so it is set back to
  // nullptr below, before the vector goes away.
  AnalyticsHooks::LevelCompleteCount = [&](int32_t n) { reported.push_back(n); };
  UserCompleteLevelTable& levels = *UserDBManager::userCompleteLevel;
  UserRecord& u = *users->Current();
  // Sets the boundary. The win at position 3 meets the count of 3 and raises it to 4; the same
  // level then lies below 4 and no longer counts.
  u.levelCompleteCount = SafeInt(3);
  u.Save();
  levels.SetCompleteLevel(13, 4.5f, "");  // position 3: counts
  levels.SetCompleteLevel(13, 2.25f, "e");  // now below the count: only the time
  levels.SetCompleteLevel(10, 1.f, "");  // position 0: a replay
  levels.SetCompleteLevel(77, 1.f, "");  // not in the play order: recorded, never counted
  AnalyticsHooks::LevelCompleteCount = nullptr;
  EXPECT_EQ(u.levelCompleteCount.GetValue(), 4);
  EXPECT_EQ(reported, (std::vector<int32_t>{4}));
  // Four calls leave three records, for levels 13, 10 and 77: the second win on 13 overwrites the
  // time and error of its record.
  EXPECT_EQ(levels.Count(), 3);
  auto* r = levels.GetObjectById<UserCompleteLevelRecord>(13);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->time, 2.25f);
  EXPECT_EQ(r->error, "e");
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Value("UserCompleteLevel", 13, "time"), "2.25");
  EXPECT_EQ(raw.Value("User", 1, "levelCompleteCount"), "4");
}

TEST_F(PlayerTables, HintsBoughtPerLevel) {
  UserHelpLevelTable& help = *UserDBManager::userHelpLevel;
  // A level without a record reads as 0 hints.
  EXPECT_EQ(help.GetHelp(11), 0);
  help.AddHelp(11);
  help.AddHelp(11);
  EXPECT_EQ(help.GetHelp(11), 2);
  ASSERT_TRUE(Restart());
  // Read through the manager again and not through help, because the restart sets up the tables
  // anew.
  EXPECT_EQ(UserDBManager::userHelpLevel->GetHelp(11), 2);
  EXPECT_FALSE(UserDBManager::userHelpLevel->WasAbuseChange());
}

TEST_F(PlayerTables, OldBrightnessErrorsAreClearedAndStoredAtTheNextStart) {
  // Two error texts are stored so that the test shows which one the next load clears:
  // "need_brightness" becomes empty and "other" stays.
  UserDBManager::userCompleteLevel->SetCompleteLevel(10, 1.f, "need_brightness");
  UserDBManager::userCompleteLevel->SetCompleteLevel(11, 1.f, "other");
  ASSERT_TRUE(Restart());
  auto* levels = UserDBManager::userCompleteLevel;
  EXPECT_EQ(levels->GetObjectById<UserCompleteLevelRecord>(10)->error, "");
  EXPECT_EQ(levels->GetObjectById<UserCompleteLevelRecord>(11)->error, "other");
  // Reads the file as well as memory, since the cleared text has to be saved during the restart
  // and not merely hidden on load.
  RawDb raw(DbPath());
  EXPECT_EQ(raw.Value("UserCompleteLevel", 10, "error"), "");
  EXPECT_EQ(raw.Value("UserCompleteLevel", 11, "error"), "other");
}

}  // namespace
}  // namespace df::test
