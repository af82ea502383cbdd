// Start-up on damaged user.db files: either a clean start or a clear failure, and a file that
// fails is left in place byte for byte.
#include <filesystem>
#include <random>

#include "DbFixture.h"
#include "engine/core/Log.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserTable.h"

namespace df::test {
namespace {

// The cuts, the blanked ranges and the index offset below are all computed in this unit, so it has
// to equal the page size user.db is written with.
constexpr size_t kPage = 4096;

// `make` turns the bytes of a sound file into the bytes to start on, and `startsCleanly` is the
// result expected from that start. `name` becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct Damage {
  const char* name;
  bool startsCleanly;
  std::function<std::string(const std::string& good)> make;
};

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(size_t n) {
  std::mt19937 rng(42);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// SQLite takes an empty file for a new database, hence the one clean start. The page cut relies on
// integer division from left to right: 86016 bytes are 21 pages, halved to 10, so 40960 bytes
// stay. The mid-page cut keeps 43108 of them, which ends inside the eleventh page.
const Damage kDamages[] = {
    {"RandomBytes", false, [](const std::string&) { return RandomBytes(3 * kPage); }},
    {"EmptyFile", true, [](const std::string&) { return std::string(); }},
    {"TruncatedAtAPage", false, [](const std::string& g) { return g.substr(0, g.size() / kPage / 2 * kPage); }},
    {"TruncatedMidPage", false, [](const std::string& g) { return g.substr(0, g.size() / 2 + 100); }},
    {"ZeroedInteriorPages", false,
     [](const std::string& g) {
       std::string d = g;
       // Page 0, with the file header, and the last page are kept, and the size does not change:
       // of 21 pages, 1 to 19 are blanked. The damage therefore shows only when the inner pages
       // are read.
       for (size_t p = 1; p + 1 < d.size() / kPage; ++p) std::fill_n(d.begin() + p * kPage, kPage, '\0');
       return d;
     }},
    {"HeaderOnly", false, [](const std::string& g) { return g.substr(0, 100); }},
};

class GoodFile : public DbTest {
 protected:
  /// A sound file of several pages: a player and a few hundred won levels.
  std::string MakeGoodFile() {
    EXPECT_TRUE(StartUp());
    // One transaction around all the wins spares a commit for each of the 400.
    UserDBManager::database->BeginTransaction();
    for (int level = 1; level <= 400; ++level) UserDBManager::userCompleteLevel->SetCompleteLevel(level, 1.5f, "");
    UserDBManager::database->EndTransaction();
    // The bytes are read only after this first session has been shut down and reset, so the start
    // under test begins anew on whatever the test puts in the file.
    UserDBManager::Shutdown();
    UserDBManager::Reset();
    GameObject::Destroy(_host->gameObject());
    Frames(1);
    return ReadBytes(DbPath());
  }
};

class DamagedFiles : public GoodFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFiles, StartCleanlyOrFailClearlyLeavingTheFileAlone) {
  const std::string good = MakeGoodFile();
  // With only a page or two, the cuts and the blanking could leave nearly everything intact or
  // have no inner page to hit.
  ASSERT_GT(good.size(), 8 * kPage);
  const std::string damaged = GetParam().make(good);
  WriteBytes(DbPath(), damaged);

  // Capturing begins after the good file is made, so the error count below covers the damaged
  // start alone.
  LogCapture log;
  const bool started = StartUp(30);
  EXPECT_EQ(started, GetParam().startsCleanly) << UserDBManager::LastError();
  if (started) {
    EXPECT_EQ(UserDBManager::LastError(), "");
    EXPECT_TRUE(UserDBManager::user->Current()->firstInitDone);
    EXPECT_FALSE(UserDBManager::user->Current()->isLocalBan);
  } else {
    EXPECT_TRUE(log.ContainsInfo("Error open user DB"));
    EXPECT_TRUE(log.ContainsError("DB: player database start-up stopped: "));
    EXPECT_FALSE(UserDBManager::LastError().empty());
    EXPECT_EQ(log.ErrorCount(), 1) << "one clear message";
    EXPECT_EQ(UserDBManager::userDevice, nullptr) << "no table is made on a damaged file";
    UserDBManager::Reset();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(ReadBytes(DbPath()) == damaged) << "the damaged file must stay byte for byte";
    EXPECT_FALSE(std::filesystem::exists(DbPath() + "-journal"));
  }
}

INSTANTIATE_TEST_SUITE_P(UserDb, DamagedFiles, ::testing::ValuesIn(kDamages),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Files that SQLite itself finds sound but that the game cannot use: each must be refused
// before anything, the journal mode included, is written to it.
struct Misshapen {
  const char* name;
  const char* sql;
};

// Unlike the damages above, these edits are made through SQL, so the pages stay well-formed and
// only the schema is wrong.
class MisshapenFiles : public GoodFile, public ::testing::WithParamInterface<Misshapen> {};

TEST_P(MisshapenFiles, AreRefusedBeforeTheFirstWrite) {
  MakeGoodFile();
  {
    RawDb raw(DbPath());
    raw.Exec(GetParam().sql);
  }
  // Closing the last connection to a WAL database normally copies the log into the main file and
  // deletes it. Were a log left over, `before` would lack part of the edit and the comparison
  // below would prove little.
  ASSERT_FALSE(std::filesystem::exists(DbPath() + "-wal")) << "the edit is all in the file";
  const std::string before = ReadBytes(DbPath());

  LogCapture log;
  EXPECT_FALSE(StartUp(30));
  EXPECT_TRUE(log.ContainsInfo("Error open user DB"));
  EXPECT_NE(UserDBManager::LastError().find("damaged"), std::string::npos) << UserDBManager::LastError();
  EXPECT_EQ(UserDBManager::userDevice, nullptr);
  EXPECT_EQ(UserDBManager::user, nullptr);
  UserDBManager::Reset();
  EXPECT_TRUE(ReadBytes(DbPath()) == before) << "a refused file stays byte for byte";
  // The WAL case stays marked as such in its header, so merely opening it the usual way can create
  // the -wal and -shm files.
  for (const char* side : {"-journal", "-wal", "-shm"})
    EXPECT_FALSE(std::filesystem::exists(DbPath() + side)) << side;
}

INSTANTIATE_TEST_SUITE_P(
    UserDb, MisshapenFiles,
    ::testing::Values(
        // Before the fix the player table was made and a fresh player stored, then the file refused.
        Misshapen{"PlayerTableMissingAndALaterTableBroken",
                  "DROP TABLE User; DROP TABLE UserCompleteLevel; CREATE TABLE UserCompleteLevel (a, b)"},
        Misshapen{"WalModeWithABrokenTable",
                  "PRAGMA journal_mode = WAL; DROP TABLE UserHelpLevel; CREATE TABLE UserHelpLevel (id INTEGER, field TEXT)"},
        Misshapen{"ColumnsWithoutTheKey",
                  "DROP TABLE UserHelpLevel; CREATE TABLE UserHelpLevel (id INTEGER, field TEXT, value TEXT)"},
        Misshapen{"ViewInPlaceOfATable",
                  "DROP TABLE UserHelpLevel; CREATE VIEW UserHelpLevel AS SELECT 1 AS id, 'a' AS field, 'b' AS value"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(GoodFile, ACorruptIndexIsFoundByTheFullCheck) {
  MakeGoodFile();
  std::string bytes = ReadBytes(DbPath());
  int64_t root = 0;
  {
    RawDb raw(DbPath());
    root = std::stoll(raw.Scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_User_1'"));
  }
  // The player's index is one leaf page: change one letter of a key in it, so the index no
  // longer matches the rows of the table. The pages themselves stay well-formed.
  const size_t page = static_cast<size_t>(root - 1) * kPage;
  // SQLite numbers pages from 1, so root page 5 would start at byte 16384. The same text also
  // stands in the table's own rows, so the search starts at the index page and the next line
  // rejects a hit beyond its end.
  const size_t at = bytes.find("lastLoadedLevel", page);
  ASSERT_TRUE(at != std::string::npos && at < page + kPage);
  // Swapping one letter for another keeps the key's length, so the sizes stored in the page still
  // hold.
  bytes[at] = 'L';
  WriteBytes(DbPath(), bytes);

  LogCapture log;
  EXPECT_FALSE(StartUp(30));
  // SQLite's quick_check does not compare index entries with table rows, so the index's name in
  // the error shows that the more thorough check ran.
  EXPECT_NE(UserDBManager::LastError().find("sqlite_autoindex_User_1"), std::string::npos) << UserDBManager::LastError();
  UserDBManager::Reset();
  EXPECT_TRUE(ReadBytes(DbPath()) == bytes);
}

// A plain TEST_F on a parameterised fixture runs once, outside the list of damages, and must not
// call GetParam().
TEST_F(DamagedFiles, RowsWithUnreadableTextsStillStart) {
  MakeGoodFile();
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE User SET value = x'ff00fe' WHERE field = 'lastLoadedLevel'");  // a blob, no text
    raw.Exec("UPDATE UserCompleteLevel SET value = 'fast' WHERE field = 'time' AND id = 7");
    // This one is a well-formed number but far beyond the range of a float, so it has to be
    // reported just like the word in record 7.
    raw.Exec("UPDATE UserCompleteLevel SET value = '1e999' WHERE field = 'time' AND id = 8");
  }
  LogCapture log;
  ASSERT_TRUE(StartUp(30));
  // A bad value costs only its own field: all 400 records load, the unreadable ones read as 0, and
  // the untouched record 9 keeps its 1.5.
  EXPECT_EQ(UserDBManager::userCompleteLevel->Count(), 400);
  EXPECT_EQ(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(7)->time, 0.f);
  EXPECT_EQ(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(9)->time, 1.5f);
  EXPECT_EQ(UserDBManager::user->Current()->lastLoadedLevel.GetValue(), 0);
  EXPECT_TRUE(log.ContainsError("'User' record 1 field 'lastLoadedLevel'"));
  EXPECT_TRUE(log.ContainsError("'UserCompleteLevel' record 7 field 'time'"));
  EXPECT_TRUE(log.ContainsError("'UserCompleteLevel' record 8 field 'time'"));
  EXPECT_TRUE(UserDBManager::user->Current()->isLocalBan) << "an unreadable row counts as an edit";
}

}  // namespace
}  // namespace df::test
