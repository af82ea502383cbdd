// The user.db format as another program sees it: exact rows, hashes from the formula, what a
// save writes, and how hand edits are answered at the next start.
#include <algorithm>
#include <set>

#include "DbFixture.h"
#include "engine/core/Log.h"
#include "persistence/DateTime.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDeviceTable.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"

namespace df::test {
namespace {

// Fixture for tests that change the player through UserDBManager's tables and then read the file
// with RawDb, outside the table classes. The rows are compared as (id, field, value) texts, with
// hashes worked out here from the same formula. The base SetUp must run first; the clock is then
// fixed so that the stored creation time is predictable.
class UserDbFile : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // 2024-01-01 12:00:00.123456 local: stored as 63839707200.1235
    DateTime::SetClock([] { return DateTime(DateTime::FromParts(2024, 1, 1, 12).Ticks() + 1'234'560, DateTimeKind::Local); });
  }
  // The clock belongs to DateTime and not to the fixture, so it has to be taken away again or
  // later tests would run with the fixed time.
  void TearDown() override {
    DateTime::SetClock({});
    DbTest::TearDown();
  }
  std::string H(const std::string& s) const { return Sha1Hex(s); }
  // Returns the rows of after that are not in before. A changed value shows up as its new row; a
  // deleted row does not show up at all, and equal rows merge because the result is a set.
  static std::set<Row> Diff(const std::vector<Row>& after, const std::vector<Row>& before) {
    std::set<Row> d(after.begin(), after.end());
    for (auto& r : before) d.erase(r);
    return d;
  }
};

TEST_F(UserDbFile, FreshStartWritesThePlayerRowsWithHashesFromTheFormula) {
  ASSERT_TRUE(StartUp());
  const std::string D = DeviceId();
  // Values are stored as text: bools as True or False, numbers in their printed form. These are
  // the values of a player after first initialisation, such as 7 keys and 5 hints.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"firstInitDone", "True"}, {"firstInitVersion", "2.3.4"}, {"tableCreateTime", "63839707200.1235"},
      {"flag1", "False"}, {"flag2", "False"}, {"hintCount", "5"}, {"isMusic", "True"}, {"isSound", "True"},
      {"isVibration", "True"}, {"language", "German"}, {"isTutorialComplete", "False"},
      {"isShowRateDialog", "False"}, {"showRateUsDateTime", "0"}, {"isRateGame", "False"},
      {"levelCompleteCount", "0"}, {"lastLoadedLevel", "1"}, {"keyCount", "7"}, {"dailyRewardIndex", "0"},
      {"lastDailyShowTime", "0"}, {"applicationQuitOnLevel", "0"}, {"randomLevel", "False"},
      {"isThickLine", "False"}, {"isColorBlindLine", "False"}, {"isReducedMotion", "False"},
      {"isLargeTouchMargin", "False"}, {"id", "1"}};
  const std::set<std::string> protectedNames = {"firstInitDone", "firstInitVersion", "flag1", "flag2", "hintCount",
                                                "isMusic", "isSound", "isVibration", "isTutorialComplete"};
  std::vector<Row> expected;
  for (auto& [name, text] : fields) {
    expected.emplace_back(1, name, text);
    // A protected field gets a second row named "h_" plus its name. The hash covers value, field
    // name and device id in that order, so isMusic hashes "TrueisMusic" followed by the id.
    // Changing the order here or in the table would make stored hashes fail.
    if (protectedNames.count(name)) expected.emplace_back(1, "h_" + name, H(text + name + D));
  }
  // The hashed text is "01User" followed by the device id, and the row belongs to record 1.
  expected.emplace_back(1, "profico", H("0" + std::string("1") + "User" + D));
  // The record count sits under id 0, outside the player's record, and is stored as a hash: one
  // record gives "1User" followed by the device id.
  expected.emplace_back(0, "rc", H("1" + std::string("User") + D));
  // Rows come back ordered by id and field, so the expected list needs the same order.
  std::sort(expected.begin(), expected.end());

  RawDb raw(DbPath());
  EXPECT_EQ(raw.Rows("User"), expected);  // no graphicDeviceName row: an unset string has no text
  EXPECT_EQ(raw.Rows("UserDevice"), (std::vector<Row>{{1, "deviceId", D}, {1, "id", "1"}}));
  EXPECT_TRUE(raw.Rows("UserCompleteLevel").empty());
  EXPECT_TRUE(raw.Rows("UserHelpLevel").empty());
}

TEST_F(UserDbFile, SavesWriteOnlyChangedFieldsAndTheirHashes) {
  ASSERT_TRUE(StartUp());
  UserRecord* user = UserDBManager::user->Current();
  // The whole file is compared because SQLite raises a change counter in the file header when it
  // commits a write. Even storing the same text again would show.
  const std::string before = ReadBytes(DbPath());
  user->Save();
  EXPECT_EQ(ReadBytes(DbPath()), before) << "a save without changes must not touch the file";

  // The RawDb here is a temporary, destroyed at the end of the statement, so it is gone before the
  // next save writes.
  std::vector<Row> rows0 = RawDb(DbPath()).Rows("User");
  user->keyCount = SafeInt(12);
  user->Save();
  std::vector<Row> rows1 = RawDb(DbPath()).Rows("User");
  EXPECT_EQ(Diff(rows1, rows0), (std::set<Row>{{1, "keyCount", "12"}}));

  // isMusic is protected, so its hash row has to change in the same save; otherwise the next start
  // would take the new value for a hand edit.
  user->isMusic = false;
  user->Save();
  std::vector<Row> rows2 = RawDb(DbPath()).Rows("User");
  EXPECT_EQ(Diff(rows2, rows1),
            (std::set<Row>{{1, "isMusic", "False"}, {1, "h_isMusic", H("FalseisMusic" + DeviceId())}}));
}

// Every row a save inserts or updates, logged by triggers, so a row rewritten with the text it
// already held (a needless "profico" or "rc" refresh) shows up too.
TEST_F(UserDbFile, EachSaveWritesOnlyTheRowsItsChangesNeed) {
  ASSERT_TRUE(StartUp());
  RawDb raw(DbPath());
  // w's rows look like the tables' own: (id, field, table + " " + I or U).
  raw.Exec("CREATE TABLE w (id INTEGER, field TEXT, value TEXT)");
  for (const char* t : {"User", "UserHelpLevel"})
    for (const char* op : {"INSERT", "UPDATE"})
      raw.Exec(std::string("CREATE TRIGGER \"w_") + t + op + "\" AFTER " + op + " ON \"" + t +
               "\" BEGIN INSERT INTO w VALUES (NEW.id, NEW.field, '" + t + " " + op[0] + "'); END");
  // Emptying the log after reading it lets each step see its own writes.
  auto writes = [&raw] {
    std::vector<Row> out = raw.Rows("w");  // ordered by id, field; a row written twice shows twice
    raw.Exec("DELETE FROM w");
    return out;
  };
  UserRecord& user = *UserDBManager::user->Current();
  // The steps build on each other and must stay in this order: the last one needs the record 11
  // that the step before it creates. The "rc" row is written when the number of records changes,
  // so the second AddHelp updates count and nothing else.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<Row> rows;  // sorted by id, field
  } steps[] = {
      {"nothing changed", [&] { user.Save(); }, {}},
      {"an unprotected field", [&] { user.keyCount = SafeInt(30); user.Save(); }, {{1, "keyCount", "User U"}}},
      {"a protected field: its row and hash row, no profico or rc",
       [&] { user.isSound = false; user.Save(); },
       {{1, "h_isSound", "User U"}, {1, "isSound", "User U"}}},
      {"a new record in a table without protected fields",
       [] { UserDBManager::userHelpLevel->AddHelp(11); },
       {{0, "rc", "UserHelpLevel I"}, {11, "count", "UserHelpLevel I"}, {11, "id", "UserHelpLevel I"}}},
      {"that record again: no rc", [] { UserDBManager::userHelpLevel->AddHelp(11); },
       {{11, "count", "UserHelpLevel U"}}},
  };
  for (const auto& s : steps) {
    s.change();
    EXPECT_EQ(writes(), s.rows) << s.what;
  }
}

TEST_F(UserDbFile, LevelAndHintRecordsHaveNoHashRowsButTheirTablesCountRecords) {
  ASSERT_TRUE(StartUp());
  UserDBManager::userCompleteLevel->SetCompleteLevel(12, 0.5f, "");
  // A float is stored with seven significant digits, so 12345678 becomes 1.234568E+07. An empty
  // error text still gets its row, unlike an unset string.
  UserDBManager::userCompleteLevel->SetCompleteLevel(99, 12345678.f, "x");
  UserDBManager::userHelpLevel->AddHelp(12);
  RawDb raw(DbPath());
  const std::string D = DeviceId();
  EXPECT_EQ(raw.Rows("UserCompleteLevel"),
            (std::vector<Row>{{0, "rc", H("2UserCompleteLevel" + D)},
                              {12, "error", ""}, {12, "id", "12"}, {12, "time", "0.5"},
                              {99, "error", "x"}, {99, "id", "99"}, {99, "time", "1.234568E+07"}}));
  EXPECT_EQ(raw.Rows("UserHelpLevel"),
            (std::vector<Row>{{0, "rc", H("1UserHelpLevel" + D)}, {12, "count", "1"}, {12, "id", "12"}}));
}

TEST_F(UserDbFile, DeleteAllLeavesOnlyTheRecordCountOfZero) {
  ASSERT_TRUE(StartUp());
  UserDBManager::userHelpLevel->AddHelp(3);
  UserDBManager::userHelpLevel->AddHelp(5);
  ASSERT_TRUE(Restart());  // loading sets the id counter to the largest id, 5
  UserDBManager::userHelpLevel->DeleteAll();
  UserDBManager::userDevice->DeleteAll();
  RawDb raw(DbPath());
  // The count row is rewritten for zero records and not removed. In the User table a missing count
  // row is treated as a hand edit, so an emptied table has to keep one. The device table has no
  // such row and ends up empty.
  EXPECT_EQ(raw.Rows("UserHelpLevel"), (std::vector<Row>{{0, "rc", H("0UserHelpLevel" + DeviceId())}}));
  EXPECT_TRUE(raw.Rows("UserDevice").empty());
  EXPECT_EQ(UserDBManager::userHelpLevel->Count(), 0);
  // The id counter survives: the next new record continues after the largest id seen.
  EXPECT_EQ(UserDBManager::userHelpLevel->MakeNewObject<UserHelpLevelRecord>()->id, 6);
}

TEST_F(UserDbFile, PlayerRecordComesBackAsId1AfterDeleteAll) {
  ASSERT_TRUE(StartUp());
  UserDBManager::user->AddKey(3);
  UserDBManager::user->DeleteAll();
  // Current makes a new record when the table has none. It gets id 1 although 1 was used before,
  // because the player is looked up by that id. Its 0 keys show that first initialisation has not
  // run on it yet.
  UserRecord* fresh = UserDBManager::user->Current();
  EXPECT_EQ(fresh->id, 1);
  EXPECT_EQ(fresh->keyCount.GetValue(), 0);
  ASSERT_TRUE(Restart());
  // Found again by id 1 on the next start: first initialisation runs once more, and only once.
  EXPECT_EQ(UserDBManager::user->Count(), 1);
  EXPECT_EQ(UserDBManager::user->Current()->keyCount.GetValue(), 7);
  EXPECT_FALSE(UserDBManager::user->WasAbuseChange());
}

// ---- hand edits between two starts

struct HandEdit {
  // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
  // accepts there.
  const char* name;
  const char* sql;
  // Expected both for the table's WasAbuseChange after the edit and for the player's stored
  // isLocalBan.
  bool tampered;
  std::function<void(UserRecord&)> check;
};

class HandEdits : public UserDbFile, public ::testing::WithParamInterface<HandEdit> {};

// Shuts down before editing, so the SQL reaches a closed database as it would from another
// program. The second Restart shows that the ban was stored, and that an accepted edit is not held
// against the player one start later.
TEST_P(HandEdits, AreAnsweredAtTheNextStart) {
  ASSERT_TRUE(StartUp());
  UserDBManager::Shutdown();
  RawDb(DbPath()).Exec(GetParam().sql);
  ASSERT_TRUE(Restart());
  UserRecord& user = *UserDBManager::user->Current();
  EXPECT_EQ(UserDBManager::user->WasAbuseChange(), GetParam().tampered);
  EXPECT_EQ(user.isLocalBan, GetParam().tampered);
  EXPECT_FALSE(UserDBManager::userDevice->WasAbuseChange()) << "the device table keeps no hashes";
  GetParam().check(user);
  ASSERT_TRUE(Restart());
  EXPECT_EQ(UserDBManager::user->Current()->isLocalBan, GetParam().tampered) << "kept on the next start";
}

// A protected value is checked against its hash. With isMusic set to False, the stored hash of
// "TrueisMusic" plus the device id no longer matches, so the field takes its rollback value. That
// value need not be the starting one: hintCount falls to 0, not 5. A second record breaks the
// count hash made for 1. A changed device id breaks the hashes as a whole, and firstInitVersion
// becomes an empty string, not an unset one.
const HandEdit kHandEdits[] = {
    {"UnprotectedFieldIsAccepted", "UPDATE User SET value='99' WHERE id=1 AND field='keyCount'", false,
     [](UserRecord& u) { EXPECT_EQ(u.keyCount.GetValue(), 99); }},
    {"ProtectedFieldRollsBack", "UPDATE User SET value='False' WHERE id=1 AND field='isMusic'", true,
     [](UserRecord& u) { EXPECT_TRUE(u.isMusic); }},
    {"ProtectedFieldWithoutItsHashRollsBack", "DELETE FROM User WHERE id=1 AND field='h_hintCount'", true,
     [](UserRecord& u) { EXPECT_EQ(u.hintCount.GetValue(), 0); }},
    {"DeletedPlayerGivesAFreshPlayer", "DELETE FROM User WHERE id=1; UPDATE User SET value='x' WHERE id=0", false,
     [](UserRecord& u) {
       // With no player record left, even a spoilt count row is not held against the player. First
       // initialisation runs as on a new file and hands out the 7 keys again.
       EXPECT_EQ(u.keyCount.GetValue(), 7);
       EXPECT_TRUE(u.firstInitDone);
     }},
    {"NewRecordIdFailsTheRecordCount", "INSERT INTO User VALUES (2, 'keyCount', '50')", true,
     [](UserRecord& u) { EXPECT_EQ(u.keyCount.GetValue(), 7); }},
    {"MissingRecordCountRowFails", "DELETE FROM User WHERE id=0", true, [](UserRecord&) {}},
    {"RowsCopiedFromAnotherDeviceFail", "UPDATE UserDevice SET value='someone-else' WHERE field='deviceId'", true,
     [](UserRecord& u) { EXPECT_FALSE(u.firstInitVersion.value_or("?").size()); }},
};

INSTANTIATE_TEST_SUITE_P(UserDb, HandEdits, ::testing::ValuesIn(kHandEdits),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(UserDbFile, LocalBanStaysSetAndIsNotSavedAgain) {
  ASSERT_TRUE(StartUp());
  UserDBManager::Shutdown();
  RawDb(DbPath()).Exec("UPDATE User SET value='False' WHERE id=1 AND field='isSound'");
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(UserDBManager::user->Current()->isLocalBan);
  UserDBManager::Shutdown();
  // Read after the start that found the edit has stored the ban. Equal bytes after one more start
  // mean that neither the ban nor the rolled-back isSound was written again.
  const std::string banned = ReadBytes(DbPath());
  ASSERT_TRUE(Restart());
  EXPECT_TRUE(UserDBManager::user->Current()->isLocalBan);
  UserDBManager::Shutdown();
  EXPECT_EQ(ReadBytes(DbPath()), banned) << "the third start finds the ban already stored";

  // Clearing the flag by hand fails its hash: it comes back set.
  RawDb(DbPath()).Exec("UPDATE User SET value='False' WHERE id=1 AND field='flag1'");
  ASSERT_TRUE(Restart());
  EXPECT_TRUE(UserDBManager::user->Current()->isLocalBan);
}

TEST_F(UserDbFile, UnreadableTextsFallBackAndNameTableRecordAndField) {
  ASSERT_TRUE(StartUp());
  UserDBManager::userCompleteLevel->SetCompleteLevel(11, 2.5f, "");
  UserDBManager::Shutdown();
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE User SET value='lots' WHERE id=1 AND field='keyCount'");
    raw.Exec("UPDATE UserCompleteLevel SET value=NULL WHERE id=11 AND field='time'");
    // A protected field whose hash matches but whose text is no bool (another program's bug).
    raw.Exec("UPDATE User SET value='maybe' WHERE id=1 AND field='isVibration'");
    // The hash is recomputed for the bad text so that the hash check passes and reading the text
    // as a bool is what fails.
    raw.Exec("UPDATE User SET value='" + H("maybeisVibration" + DeviceId()) + "' WHERE id=1 AND field='h_isVibration'");
  }
  LogCapture log;
  ASSERT_TRUE(Restart()) << "one bad row must not end start-up";
  UserRecord& user = *UserDBManager::user->Current();
  // An unprotected number that cannot be read becomes 0, as does the NULL time of level 11 below.
  // isVibration goes back to true.
  EXPECT_EQ(user.keyCount.GetValue(), 0);
  EXPECT_TRUE(user.isVibration) << "protected: its rollback text";
  EXPECT_EQ(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(11)->time, 0.f);
  EXPECT_TRUE(user.isLocalBan);
  EXPECT_TRUE(log.ContainsError("'User' record 1 field 'keyCount'"));
  EXPECT_TRUE(log.ContainsError("'User' record 1 field 'isVibration'"));
  EXPECT_TRUE(log.ContainsError("'UserCompleteLevel' record 11 field 'time'"));

  // The next save of the record writes a readable text back.
  UserDBManager::user->AddKey(2);
  EXPECT_EQ(RawDb(DbPath()).Value("User", 1, "keyCount"), "2");
}

}  // namespace
}  // namespace df::test
