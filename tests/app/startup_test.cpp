// The game started in-process: what the player sees when the player database cannot be opened,
// and a second run in the same process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "app/GameApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "support/Shell.h"
#include "engine/core/Time.h"
#include "support/WayIn.h"

namespace df {
namespace {
namespace fs = std::filesystem;

// Runs a whole game inside the test process on a data folder of the test's own; the folder-sharing
// test also starts the game program as a child process. Whatever a test wants the game to find
// there is written before Init(), and Step() then drives the frames by hand. Tests that look at
// the files left behind, or start again, call Shutdown() themselves, so TearDown() may shut down a
// game that has already quit. Bytes() reads in binary mode so that the comparison is exact.
std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel test processes apart; the removal below clears what
    // an aborted run with the same id may have left.
    dir = fs::temp_directory_path() /
          ("df_start_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  void TearDown() override {
    // The game goes first, because it works on files in the folder that is removed last.
    app.Shutdown();
    GameSettings::ResetInstance();
    fs::remove_all(dir);
  }
  // Reports the error itself and also returns the result, so that a test can stop at once with
  // ASSERT_TRUE(Init()).
  bool Init() {
    Options o;
    o.headless = o.fixedDt = true;
    o.play = true;
    o.returningPlayer = true;
    o.dataDir = (dir / "data").string();
    o.assetsDir = DF_SOURCE_ASSETS;
    std::string error;
    bool ok = app.Init(o, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  /// Steps n frames of the game scene, after the loading scene when the run has just begun.
  void Step(int n) {
    // With the frame count at 0, Step(60) runs WAY_IN_FRAMES + 60 frames; a later Step(30) runs
    // just 30.
    if (Time::frameCount == 0) n += test::WAY_IN_FRAMES;
    for (int i = 0; i < n; ++i) app.Step();
  }
  fs::path dir;
  GameApp app;
};

TEST_F(Startup, UnreadablePlayerDatabaseIsToldToThePlayerAndLeftAlone) {
  // A fixed seed gives the same 16384 bytes on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::string junk(16384, '\0');
  for (char& c : junk) c = static_cast<char>(rng());
  const fs::path db = dir / "data" / "user.db";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // Init() runs.
  std::ofstream(db, std::ios::binary) << junk;

  LogCapture log;
  ASSERT_TRUE(Init());
  Step(60);
  EXPECT_FALSE(UserDBManager::WasInited());
  EXPECT_FALSE(UserDBManager::LastError().empty());
  EXPECT_TRUE(log.ContainsError("did not start")) << "the failure is logged";

  GameObject* panel = GameObject::Find("DatabaseError");
  ASSERT_NE(panel, nullptr) << "the error panel is shown";
  auto* text = panel->GetComponentInChildren<Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, LocaleService::Instance().GetString("database_error"));
  // The expected value above comes from the locale service too, so a failed lookup could match
  // itself; this looks at the text alone.
  EXPECT_EQ(text->text.find("[Error="), std::string::npos);
  EXPECT_EQ(GameObject::Find("GameWindow"), nullptr) << "no level is played on a database that is not there";

  // Quitting before the comparison includes anything the game might write on its way out.
  app.Shutdown();
  EXPECT_EQ(Bytes(db), junk) << "the damaged file is kept byte for byte";
}

TEST_F(Startup, ASecondGameOnTheSameDataFolderSaysSoAndExitsTwo) {
  ASSERT_TRUE(Init());
  Step(30);
  // Paths are quoted for the shell, and five frames let the child end by itself. The same command
  // is run again below, once the first game has quit.
  const std::string second = test::Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " --headless --frames 5 --data-dir " +
                             test::Quote((dir / "data").string());
  test::RunResult r = test::Shell(second);
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("already running on the data folder"), std::string::npos) << r.output;
  // SQLite names its rollback journal this way; one found here would mean a write was left open
  // beside the running game.
  EXPECT_FALSE(fs::exists(dir / "data" / "user.db-journal"));

  // Another folder is another player: that game runs.
  r = test::Shell(test::Quote(std::string(DF_TEST_BIN_DIR) + "/doodlefix") + " --headless --frames 5 --data-dir " +
                  test::Quote((dir / "other").string()));
  EXPECT_EQ(r.code, 0) << r.output;

  app.Shutdown();
  r = test::Shell(second);
  EXPECT_EQ(r.code, 0) << "the folder is free once the first game has quit\n" << r.output;
}

// A hand-edited "LevelCounts" at the bottom of the range means nothing reached: the progress
// stays at the first level instead of wrapping round to the highest number there is.
TEST_F(Startup, AHandEditedLowestLevelCountKeepsTheProgressAtTheFirstLevel) {
  std::ofstream(dir / "data/prefs.json") << R"({"LevelCounts": -2147483648})";
  ASSERT_TRUE(Init());
  Step(60);
  ASSERT_NE(UserDBManager::user, nullptr);
  EXPECT_EQ(UserDBManager::user->Current()->lastLoadedLevel.GetValue(), 1);
}

TEST_F(Startup, SecondRunInOneProcessFindsThePlayerOfTheFirst) {
  ASSERT_TRUE(Init());
  Step(30);
  ASSERT_TRUE(UserDBManager::WasInited());
  ASSERT_NE(GameController::instance, nullptr);
  app.Shutdown();
  // Were the old controller still set, the checks after the second Init() could pass on it.
  EXPECT_EQ(GameController::instance, nullptr);

  ASSERT_TRUE(Init());
  Step(30);
  EXPECT_TRUE(UserDBManager::WasInited()) << UserDBManager::LastError();
  ASSERT_NE(GameController::instance, nullptr);
  EXPECT_NE(GameController::instance->currentLevel, nullptr) << "the second run plays again";
}

}  // namespace
}  // namespace df
