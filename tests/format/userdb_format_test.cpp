// user.db read, checked and written by tools/userdb.py, a second implementation of the file
// format that shares no code with the game: files the game writes must pass the tool's checks,
// rows the tool writes must load in the game without a tamper flag, and rows edited without
// their hashes must be caught by both.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/GameApp.h"
#include "gameplay/GameSettings.h"
#include "persistence/DateTime.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserRecord.h"
#include "persistence/UserTable.h"
#include "support/Shell.h"
#include "support/WayIn.h"

namespace {
namespace fs = std::filesystem;

using df::test::Quote;
using df::test::RunResult;
using df::test::Shell;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const fs::path kTool = fs::path(DF_SOURCE_ASSETS).parent_path() / "tools" / "userdb.py";

int SettingsInt(const std::string& key) {
  std::ifstream in(fs::path(DF_SOURCE_ASSETS) / "Settings" / "GameSettings.json");
  return nlohmann::json::parse(in, nullptr, true, true).at(key).get<int>();
}

using Rows = std::map<std::pair<long long, std::string>, std::string>;  // (id, field) -> value

class UserDbFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(::testing::TempDir()) / "userdb_format_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    db_ = dir_ / "user.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // One short headless run of the game on this test's data folder.
  void StartGame() {
    RunResult r = Shell(Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") +
                      " --headless " + df::test::GameFrames(30) + " --data-dir " + Quote(dir_.string()));
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_TRUE(fs::exists(db_));
  }

  RunResult Tool(const std::vector<std::string>& args) {
    std::string cmd = "python3 " + Quote(kTool.string());
    for (const auto& a : args) cmd += " " + Quote(a);
    return Shell(cmd);
  }
  RunResult Verify() { return Tool({"verify", db_.string()}); }
  void Set(const std::string& table, const std::string& id, const std::string& field,
           const std::string& value) {
    RunResult r = Tool({"set", db_.string(), table, id, field, value});
    ASSERT_EQ(r.code, 0) << r.output;
  }

  // An edit by hand: plain SQL, no hashes touched.
  void Sql(const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
  }

  Rows Table(const std::string& table) {
    Rows out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db_.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      std::string sql = "SELECT id, field, value FROM \"" + table + "\"";
      if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
          const unsigned char* v = sqlite3_column_text(st, 2);
          out[{sqlite3_column_int64(st, 0), reinterpret_cast<const char*>(sqlite3_column_text(st, 1))}] =
              v ? reinterpret_cast<const char*>(v) : "<null>";
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
  }
  std::string Value(const std::string& table, long long id, const std::string& field) {
    Rows rows = Table(table);
    auto it = rows.find({id, field});
    return it == rows.end() ? "<no row>" : it->second;
  }
  // The local-ban flag as the game loads it: a stored "False" whose hash fails reads as its
  // rollback text "True" (and is then not written again, being true already).
  std::string LocalBan() {
    const std::string stored = Value("User", 1, "flag1");
    if (stored == "<no row>") return "False";  // never stored: the zero value
    RunResult d = Tool({"dump", db_.string()});
    EXPECT_EQ(d.code, 0) << d.output;
    std::istringstream lines(d.output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("User\t1\th_flag1\t", 0) == 0) return line.ends_with("\thash ok") ? stored : "True";
    return "True";  // no hash row
  }

  fs::path dir_, db_;
};

TEST_F(UserDbFormat, GameFilePassesEveryCheckFreshAndAfterASecondStart) {
  StartGame();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    RunResult v = Verify();
    EXPECT_EQ(v.code, 0) << v.output;
    for (const char* t : {"UserDevice: OK", "User: OK", "UserCompleteLevel: OK", "UserHelpLevel: OK"})
      EXPECT_NE(v.output.find(t), std::string::npos) << t << "\n" << v.output;
    EXPECT_EQ(LocalBan(), "False");
    if (run == 1) StartGame();
  }
}

// Each edit is made on a fresh game file, then the game starts again.
struct EditCase {
  const char* name;
  std::vector<std::vector<std::string>> toolSets;  // {table, id, field, value} through the tool
  std::string sql;                                 // an edit by hand
  const char* tamperedTable;                       // what verify must name before the restart; null: none
  const char* localBanAfter;
  std::vector<std::tuple<const char*, long long, const char*, std::string>> rowsAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class UserDbEdit : public UserDbFormat, public ::testing::WithParamInterface<EditCase> {};

TEST_P(UserDbEdit, VerifierAndGameAgree) {
  const EditCase& c = GetParam();
  StartGame();
  for (const auto& s : c.toolSets) ASSERT_NO_FATAL_FAILURE(Set(s[0], s[1], s[2], s[3]));
  if (!c.sql.empty()) {
    ASSERT_NO_FATAL_FAILURE(Sql(c.sql));
  }

  RunResult before = Verify();
  if (c.tamperedTable) {
    EXPECT_EQ(before.code, 1) << before.output;
    EXPECT_NE(before.output.find(std::string(c.tamperedTable) + ": TAMPERED"), std::string::npos)
        << before.output;
  } else {
    EXPECT_EQ(before.code, 0) << before.output;
  }

  StartGame();
  EXPECT_EQ(LocalBan(), c.localBanAfter);
  for (const auto& [table, id, field, value] : c.rowsAfter)
    EXPECT_EQ(Value(table, id, field), value) << table << " " << id << " " << field;
  // A hand edit stays in its row (only the loaded value is rolled back), so it keeps failing.
  RunResult after = Verify();
  EXPECT_EQ(after.code, c.tamperedTable ? 1 : 0) << after.output;
}

const std::string kStartKeys = std::to_string(SettingsInt("keyCountOnStart"));

INSTANTIATE_TEST_SUITE_P(
    Edits, UserDbEdit,
    ::testing::Values(
        EditCase{"ToolSetsProtectedFields",
                 {{"User", "1", "hintCount", "7"}, {"User", "1", "isMusic", "false"}},
                 "", nullptr, "False",
                 {{"User", 1, "hintCount", "7"}, {"User", 1, "isMusic", "False"}}},
        // The game reads the tool's "False" with its hash: first initialisation runs again.
        EditCase{"ToolClearsFirstInit",
                 {{"User", "1", "firstInitDone", "False"}, {"User", "1", "keyCount", "99"}},
                 "", nullptr, "False",
                 {{"User", 1, "firstInitDone", "True"}, {"User", 1, "keyCount", kStartKeys}}},
        EditCase{"ToolAddsRecords",
                 {{"UserCompleteLevel", "5", "time", "12.5"}, {"UserHelpLevel", "3", "count", "2"}},
                 "", nullptr, "False",
                 {{"UserCompleteLevel", 5, "time", "12.5"}, {"UserCompleteLevel", 5, "id", "5"},
                  {"UserHelpLevel", 3, "count", "2"}}},
        // A new device id: every hash of the other tables is made again with it.
        EditCase{"ToolChangesDeviceId",
                 {{"UserDevice", "1", "deviceId", "another-phone"}},
                 "", nullptr, "False",
                 {{"UserDevice", 1, "deviceId", "another-phone"}}},
        // Rolled back to "True", so first initialisation does not run again and the keys stay.
        EditCase{"SqlClearsFirstInit", {},
                 "UPDATE User SET value='False' WHERE id=1 AND field='firstInitDone';"
                 "UPDATE User SET value='99' WHERE id=1 AND field='keyCount';",
                 "User", "True",
                 {{"User", 1, "firstInitDone", "False"}, {"User", 1, "keyCount", "99"}}},
        EditCase{"SqlRaisesHintCount", {},
                 "UPDATE User SET value='99' WHERE id=1 AND field='hintCount';",
                 "User", "True", {{"User", 1, "hintCount", "99"}}},
        EditCase{"SqlEditsUnprotectedKeyCount", {},
                 "UPDATE User SET value='99' WHERE id=1 AND field='keyCount';",
                 nullptr, "False", {{"User", 1, "keyCount", "99"}}},
        EditCase{"SqlAddsRecord", {},
                 "INSERT INTO UserHelpLevel VALUES (4, 'count', '5'), (4, 'id', '4');",
                 "UserHelpLevel", "True", {}},
        EditCase{"SqlChangesDeviceId", {},
                 "UPDATE UserDevice SET value='another-phone' WHERE id=1 AND field='deviceId';",
                 "User", "True", {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Texts the tool writes, read by the game and written back unchanged when it saves the record:
// the player record through a repeated first initialisation, completed levels through the
// clean-up of their "need_brightness" error.
TEST_F(UserDbFormat, ValueTextsRoundTripThroughTheGame) {
  struct Case {
    const char* table;
    const char* id;
    const char* field;
    const char* input;
    const char* stored;
  };
  const Case cases[] = {
      {"UserCompleteLevel", "11", "time", "12345678", "1.234568E+07"},
      {"UserCompleteLevel", "12", "time", "0.1", "0.1"},
      {"UserCompleteLevel", "13", "time", "0.00001", "1E-05"},
      {"UserCompleteLevel", "14", "time", "123.45678", "123.4568"},
      {"UserCompleteLevel", "15", "time", "0.0001", "0.0001"},  // the last fixed-point form
      {"UserCompleteLevel", "16", "time", "3.4028235E+38", "3.402823E+38"},
      {"UserCompleteLevel", "17", "time", "1.401298E-45", "1.401298E-45"},  // the least subnormal
      {"UserCompleteLevel", "18", "time", "-0", "0"},
      {"User", "1", "showRateUsDateTime", "2024-01-01T12:00:00.125", "63839707200.125"},
      {"User", "1", "lastDailyShowTime", "3000-12-31", "94670726400"},
      {"User", "1", "tableCreateTime", "1970-01-01 00:00:00", "62135596800"},
      {"User", "1", "isRateGame", " TRUE ", "True"},
      {"User", "1", "dailyRewardIndex", "-2147483648", "-2147483648"},
      {"User", "1", "graphicDeviceName", "Grafik \xc3\xa9\xe2\x82\xac 'x'", "Grafik \xc3\xa9\xe2\x82\xac 'x'"},
  };
  StartGame();
  ASSERT_NO_FATAL_FAILURE(Set("User", "1", "firstInitDone", "False"));
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Set(c.table, c.id, c.field, c.input));
    if (std::string(c.table) == "UserCompleteLevel") {
      ASSERT_NO_FATAL_FAILURE(Set(c.table, c.id, "error", "need_brightness"));
    }
  }
  for (const Case& c : cases)
    EXPECT_EQ(Value(c.table, std::stoll(c.id), c.field), c.stored) << c.field << " from " << c.input;

  StartGame();
  ASSERT_EQ(Value("User", 1, "keyCount"), kStartKeys) << "the player record was not saved again";
  ASSERT_EQ(Value("UserCompleteLevel", 11, "error"), "") << "the completed levels were not saved again";
  EXPECT_EQ(LocalBan(), "False");
  for (const Case& c : cases)
    EXPECT_EQ(Value(c.table, std::stoll(c.id), c.field), c.stored) << c.field << " from " << c.input;
  RunResult v = Verify();
  EXPECT_EQ(v.code, 0) << v.output;
}

// The other direction: rows the game writes while it is played, through its own operations,
// pass the checker and hold the texts the format fixes.
TEST_F(UserDbFormat, GameWritesWhilePlayingPassTheChecker) {
  {
    df::GameApp app;
    df::Options o;
    o.headless = true;
    o.fixedDt = true;
    o.returningPlayer = true;
    o.dataDir = dir_.string();
    o.assetsDir = DF_SOURCE_ASSETS;
    o.seed = 7;
    std::string error;
    ASSERT_TRUE(app.Init(o, &error)) << error;
    for (int i = 0; i < 600 && !df::UserDBManager::WasInited(); ++i) app.Step();
    ASSERT_TRUE(df::UserDBManager::WasInited()) << df::UserDBManager::LastError();

    df::UserDBManager::userCompleteLevel->SetCompleteLevel(3, 12345678.0f, "");
    df::UserDBManager::userCompleteLevel->SetCompleteLevel(5, 1.0f / 3.0f, "");
    df::UserDBManager::userCompleteLevel->SetCompleteLevel(5, 0.1f, "");  // a replay: new time only
    df::UserDBManager::userHelpLevel->AddHelp(3);
    df::UserDBManager::userHelpLevel->AddHelp(3);
    df::UserDBManager::userHelpLevel->AddHelp(9);
    df::UserDBManager::userHelpLevel->DeleteObject(9);  // the record count falls back to 1
    df::UserDBManager::user->AddKey(5);
    EXPECT_TRUE(df::UserDBManager::user->RemoveKey(1));
    df::UserRecord* player = df::UserDBManager::user->Current();
    player->isMusic = false;
    player->isVibration = false;
    // 2024-01-01 12:00:00 and 123456 microseconds.
    player->showRateUsDateTime = df::DateTime(63839707200LL * 10'000'000 + 1'234'560);
    player->Save();
    for (int i = 0; i < 5; ++i) app.Step();
    app.Shutdown();
    df::GameSettings::ResetInstance();
  }
  RunResult v = Verify();
  EXPECT_EQ(v.code, 0) << v.output;
  const std::vector<std::tuple<const char*, long long, const char*, std::string>> rows = {
      {"UserCompleteLevel", 3, "time", "1.234568E+07"},
      {"UserCompleteLevel", 5, "time", "0.1"},
      {"UserCompleteLevel", 5, "id", "5"},
      {"UserHelpLevel", 3, "count", "2"},
      {"UserHelpLevel", 9, "count", "<no row>"},
      {"User", 1, "isMusic", "False"},
      {"User", 1, "isVibration", "False"},
      {"User", 1, "showRateUsDateTime", "63839707200.1235"},
      {"User", 1, "keyCount", std::to_string(SettingsInt("keyCountOnStart") + 4)},
  };
  for (const auto& [table, id, field, value] : rows)
    EXPECT_EQ(Value(table, id, field), value) << table << " " << id << " " << field;

  StartGame();
  EXPECT_EQ(LocalBan(), "False");
}

// A save cut off by a kill leaves its journal beside the file. The checker reads the state the
// game's next start rolls back to, and leaves both files as they are.
TEST_F(UserDbFormat, VerifyReadsAnUnfinishedSaveWithoutTouchingTheFile) {
  StartGame();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* h = nullptr;
    if (sqlite3_open(db_.c_str(), &h) != SQLITE_OK) _exit(1);
    // A one-page cache spills the uncommitted rows into the file itself.
    sqlite3_exec(h, "PRAGMA cache_size=1; BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 0; i < 500; ++i) {
      std::string sql = "INSERT INTO UserHelpLevel VALUES (" + std::to_string(100 + i) + ", 'count', '" +
                        std::string(200, '7') + "')";
      if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
    }
    _exit(0);  // no commit, no rollback
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const fs::path journal = dir_ / "user.db-journal";
  ASSERT_TRUE(fs::exists(journal));
  const std::string file = ReadBytes(db_), pending = ReadBytes(journal);

  RunResult v = Verify();
  EXPECT_EQ(v.code, 0) << v.output;
  EXPECT_NE(v.output.find("UserHelpLevel: OK (0 records)"), std::string::npos) << v.output;
  EXPECT_EQ(ReadBytes(db_), file);
  EXPECT_EQ(ReadBytes(journal), pending);

  StartGame();
  EXPECT_EQ(LocalBan(), "False");
  EXPECT_EQ(Value("UserHelpLevel", 100, "count"), "<no row>");
}

TEST_F(UserDbFormat, ToolRefusesBadRequestsAndLeavesTheFileAlone) {
  StartGame();
  const std::string original = ReadBytes(db_);
  const std::vector<std::vector<std::string>> refused = {
      {"set", db_.string(), "Users", "1", "keyCount", "5"},
      {"set", db_.string(), "User", "1", "coins", "5"},
      {"set", db_.string(), "User", "1", "h_isMusic", "abc"},
      {"set", db_.string(), "User", "1", "id", "2"},
      {"set", db_.string(), "User", "0", "keyCount", "5"},
      {"set", db_.string(), "User", "one", "keyCount", "5"},
      {"set", db_.string(), "User", "1", "isMusic", "yes"},
      {"set", db_.string(), "User", "1", "keyCount", "2147483648"},
      {"set", db_.string(), "User", "1", "keyCount", "1e3"},
      {"set", db_.string(), "UserCompleteLevel", "2", "time", "1e39"},
      {"set", db_.string(), "User", "1", "lastDailyShowTime", "yesterday"},
      {"set", (dir_ / "missing.db").string(), "User", "1", "keyCount", "5"},
      {"verify", (dir_ / "missing.db").string()},
  };
  for (const auto& args : refused) {
    RunResult r = Tool(args);
    EXPECT_EQ(r.code, 2) << args[0] << " " << args[2] << " " << (args.size() > 4 ? args[4] : "") << "\n"
                         << r.output;
  }
  EXPECT_EQ(ReadBytes(db_), original);
  EXPECT_FALSE(fs::exists(dir_ / "missing.db"));

  // After a hand edit of a protected field a new device id is refused: rehashing would bless
  // the edit.
  ASSERT_NO_FATAL_FAILURE(Sql("UPDATE User SET value='False' WHERE id=1 AND field='isMusic';"));
  const std::string edited = ReadBytes(db_);
  RunResult r = Tool({"set", db_.string(), "UserDevice", "1", "deviceId", "another-phone"});
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_EQ(ReadBytes(db_), edited);

  // Not an SQLite file at all.
  std::ofstream(dir_ / "junk.db", std::ios::binary) << std::string(4096, '\x5a');
  for (const char* cmd : {"verify", "dump"}) {
    RunResult j = Tool({cmd, (dir_ / "junk.db").string()});
    EXPECT_EQ(j.code, 2) << cmd << "\n" << j.output;
  }
}

}  // namespace
