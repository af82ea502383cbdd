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

// Builds a sound player database through a normal start-up, harms its bytes in memory, writes them
// back and starts again. The parameterised test runs each entry of kDamages and compares the
// start-up result with startsCleanly, then checks either the player record or the log and the
// bytes on disk. A second test edits single rows through SQL instead, where start-up must succeed
// with fallback values and name the bad fields in the log. MakeGoodFile comes first in both,
// because it shuts the manager down before the file is changed.
constexpr size_t kPage = 4096;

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

// The cuts depend on the size of the good file. With 11 pages, TruncatedAtAPage keeps 11 / 2 = 5
// whole pages, and TruncatedMidPage keeps 22528 + 100 bytes, which ends inside the sixth page.
const Damage kDamages[] = {
    {"RandomBytes", false, [](const std::string&) { return RandomBytes(3 * kPage); }},
    {"EmptyFile", true, [](const std::string&) { return std::string(); }},
    {"TruncatedAtAPage", false, [](const std::string& g) { return g.substr(0, g.size() / kPage / 2 * kPage); }},
    {"TruncatedMidPage", false, [](const std::string& g) { return g.substr(0, g.size() / 2 + 100); }},
    {"ZeroedInteriorPages", false,
     [](const std::string& g) {
       std::string d = g;
       // The first and the last page survive: with 10 pages, p runs from 1 to 8. The header
       // therefore still looks valid and the file keeps its length.
       for (size_t p = 1; p + 1 < d.size() / kPage; ++p) std::fill_n(d.begin() + p * kPage, kPage, '\0');
       return d;
     }},
    {"HeaderOnly", false, [](const std::string& g) { return g.substr(0, 100); }},
};

class DamagedFiles : public DbTest, public ::testing::WithParamInterface<Damage> {
 protected:
  /// A sound file of several pages: a player and a few hundred won levels.
  std::string MakeGoodFile() {
    EXPECT_TRUE(StartUp());
    // One transaction around the 400 saves lets them reach the file in a single commit.
    UserDBManager::database->BeginTransaction();
    for (int level = 1; level <= 400; ++level) UserDBManager::userCompleteLevel->SetCompleteLevel(level, 1.5f, "");
    UserDBManager::database->EndTransaction();
    UserDBManager::Shutdown();
    UserDBManager::Reset();
    GameObject::Destroy(_host->gameObject());
    Frames(1);
    return ReadBytes(DbPath());
  }
};

TEST_P(DamagedFiles, StartCleanlyOrFailClearlyLeavingTheFileAlone) {
  const std::string good = MakeGoodFile();
  // Guards the damage cases: a file this large has interior pages to zero, and half of it is still
  // several pages.
  ASSERT_GT(good.size(), 8 * kPage);
  const std::string damaged = GetParam().make(good);
  WriteBytes(DbPath(), damaged);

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
    // Reset runs before the bytes are read, so the comparison also covers what tearing down the
    // failed start-up does to the file.
    UserDBManager::Reset();
    EXPECT_TRUE(ReadBytes(DbPath()) == damaged) << "the damaged file must stay byte for byte";
    EXPECT_FALSE(std::filesystem::exists(DbPath() + "-journal"));
  }
}

INSTANTIATE_TEST_SUITE_P(UserDb, DamagedFiles, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// GetParam must not be called here, since a TEST_F has no parameter even on this fixture.
TEST_F(DamagedFiles, RowsWithUnreadableTextsStillStart) {
  MakeGoodFile();
  {
    RawDb raw(DbPath());
    raw.Exec("UPDATE User SET value = x'ff00fe' WHERE field = 'lastLoadedLevel'");  // a blob, no text
    raw.Exec("UPDATE UserCompleteLevel SET value = 'fast' WHERE field = 'time' AND id = 7");
    raw.Exec("UPDATE UserCompleteLevel SET value = '1e999' WHERE field = 'time' AND id = 8");
  }
  LogCapture log;
  ASSERT_TRUE(StartUp(30));
  EXPECT_EQ(UserDBManager::userCompleteLevel->Count(), 400);
  EXPECT_EQ(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(7)->time, 0.f);
  EXPECT_EQ(UserDBManager::userCompleteLevel->GetObjectById<UserCompleteLevelRecord>(9)->time, 1.5f);
  // The fallback is 0, not the 1 that first initialisation stores, because that initialisation has
  // already run for this player.
  EXPECT_EQ(UserDBManager::user->Current()->lastLoadedLevel.GetValue(), 0);
  EXPECT_TRUE(log.ContainsError("'User' record 1 field 'lastLoadedLevel'"));
  EXPECT_TRUE(log.ContainsError("'UserCompleteLevel' record 7 field 'time'"));
  EXPECT_TRUE(log.ContainsError("'UserCompleteLevel' record 8 field 'time'"));
  EXPECT_TRUE(UserDBManager::user->Current()->isLocalBan) << "an unreadable row counts as an edit";
}

}  // namespace
}  // namespace df::test
