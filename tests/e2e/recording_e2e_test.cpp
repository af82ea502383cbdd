// A game recorded with --record replays from its file to the same progress and the same screen.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/GameRun.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"

namespace df::test {
namespace {

// Every row of every table, sorted: two files with equal dumps hold the same progress.
std::vector<std::string> SortedRows(const fs::path& db) {
  std::vector<std::string> rows;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    for (const char* table : {"UserDevice", "User", "UserCompleteLevel", "UserHelpLevel"}) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("SELECT id, field, value FROM ") + table;
      if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int c) {
          const unsigned char* t = sqlite3_column_text(st, c);
          return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL");
        };
        rows.push_back(std::string(table) + "|" + text(0) + "|" + text(1) + "|" + text(2));
      }
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(h);
  std::sort(rows.begin(), rows.end());
  return rows;
}

class Recorded : public GameRun {
 protected:
  void WinAndGoOn(GameWindow* window) {
    DrawLevel();
    ASSERT_TRUE(StepUntil([&] { return window->NextLevelReady(); }, 600));
    auto* c = GameController::instance;
    const int n = c->CurrentLevelIndex();
    DismissCompletionPopups();
    Click("ButtonNextLevel", 2);
    ASSERT_TRUE(StepUntil([&] { return c->currentLevel && !c->currentLevel->complete && c->CurrentLevelIndex() == n; }, 120));
    Steps(30);
  }
};

TEST_F(Recorded, TwoWinsAHintAndASettingReplayToTheSameRowsAndPicture) {
  MakeFolder("df_record_");
  const fs::path recording = _dir / "game.json";
  Options o = GameOptions();
  o.seed.reset();  // the recording keeps whatever seed the game drew
  o.recordFile = recording.string();
  o.language = "Japanese";  // the replay must play in it too, or the picture differs
  BootToLevel(o);
  ASSERT_FALSE(HasFatalFailure());
  auto* window = WindowManager::GetWindowInstance<GameWindow>();
  ASSERT_TRUE(window);
  WinAndGoOn(window);
  ASSERT_FALSE(HasFatalFailure());
  Click("ButtonHint", 5);
  Click("ButtonSettings", 5);
  Click("SoundSwitcher", 5);
  Click("ButtonBack", 5);
  WinAndGoOn(window);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(FieldOf(Db(), "User", 1, "isSound"), "False");
  EXPECT_EQ(RecordIds(Db(), "UserCompleteLevel", "time").size(), 2u) << "two levels won";
  const PixelImage played = _app.Capture();
  const int64_t frames = _app.FrameCount();
  _app.Shutdown();
  const auto playedRows = SortedRows(Db());
  ASSERT_TRUE(fs::is_regular_file(recording));

  // The replay gets nothing but the file: no seed, no level, a fresh data folder.
  Options r;
  r.headless = true;
  r.assetsDir = DF_SOURCE_ASSETS;
  r.dataDir = (_dir / "replay").string();
  r.scriptFile = recording.string();
  GameApp replay;
  std::string error;
  ASSERT_TRUE(replay.Init(r, &error)) << error;
  ASSERT_EQ(replay.RunOptions().frames, frames) << "a replay runs as many frames as were recorded";
  while (replay.FrameCount() < frames) replay.Step();
  const PixelImage replayed = replay.Capture();
  replay.Shutdown();

  EXPECT_EQ(SortedRows(_dir / "replay" / "user.db"), playedRows);
  ASSERT_EQ(replayed.width, played.width);
  ASSERT_EQ(replayed.height, played.height);
  EXPECT_TRUE(replayed.pixels == played.pixels) << "the last frame differs";
}

TEST_F(Recorded, AReplayNeverWritesOverAPlayersProgress) {
  MakeFolder("df_record_");
  const fs::path recording = _dir / "game.json";
  Options o = GameOptions();
  o.recordFile = recording.string();
  BootToLevel(o);
  ASSERT_FALSE(HasFatalFailure());
  _app.Shutdown();
  ASSERT_TRUE(fs::is_regular_file(Db()));
  const auto before = SortedRows(Db());

  Options r = GameOptions();  // the same data folder, which now holds a user.db
  r.scriptFile = recording.string();
  GameApp replay;
  std::string error;
  EXPECT_FALSE(replay.Init(r, &error));
  EXPECT_NE(error.find("fresh data folder"), std::string::npos) << error;
  replay.Shutdown();
  EXPECT_EQ(SortedRows(Db()), before);
}

}  // namespace
}  // namespace df::test
