// The whole game, headless, with the shipped assets and a fresh data folder: the game window
// loads the current level, every level of the play order is drawn through scripted pointer
// input, each is won one frame after its last trigger, the wins land in user.db, the next-level
// button moves on, and after the last level the game goes into random replay.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/Changer.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelChecker.h"
#include "support/WayIn.h"

namespace df {
namespace {

namespace fs = std::filesystem;

using test::FieldOf;
using test::RecordIds;

class PlayThrough : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_e2e_");
    PrepareAssets();
    Options o = GameOptions();
    if (!_assets.empty()) o.assetsDir = _assets.string();
    Boot(o);
  }

  virtual void PrepareAssets() {}

  // The next-level button, pressed through the pointer; it loads the number NextLevel chose.
  void PressNextLevel() {
    auto* c = GameController::instance;
    DismissCompletionPopups();
    Click("ButtonNextLevel");
    EXPECT_TRUE(StepUntil([&] { return c->currentLevel && !c->currentLevel->complete; }, 5))
        << "the next-level button did not load a level";
  }

  // Draws every trigger the level needs, in order, and returns the frame its last trigger
  // completed on.
  int64_t Solve(BaseLevel& level) {
    Ref<BaseLevel> ref(&level);
    int64_t lastTriggerFrame = -1;
    const auto triggers = level.GestureTriggers();
    for (const auto& t : triggers) {
      if (!ref || ref->complete) break;
      if (!t || t->Complete()) continue;
      // Triggers a changer reveals appear after its delay.
      EXPECT_TRUE(StepUntil([&] { return t && t->gameObject()->activeInHierarchy() && t->Detector(); }, 300))
          << level.gameObject()->name << ": " << (t ? t->gameObject()->name : "?") << " never became drawable";
      const GesturePattern* pattern = t->HintPattern();
      if (!pattern || !t->Detector()) {
        ADD_FAILURE() << level.gameObject()->name << ": nothing to draw on " << t->gameObject()->name;
        return -1;
      }
      Connection token = t->onComplete.Add([&] { lastTriggerFrame = Time::frameCount; });
      Play(PatternStrokeFrames(*pattern, t->Detector()->DetectionRect(), Camera::Main()));
      StepUntil([&] { return !t || t->Complete(); }, 200);
      EXPECT_TRUE(t && t->Complete()) << level.gameObject()->name << ": drawing '" << pattern->id << "' on "
                                      << t->gameObject()->name << " did not complete it";
      if (t) t->onComplete.Remove(token);
    }
    return lastTriggerFrame;
  }

  struct Win {
    int64_t triggerFrame = -1;
    int64_t completeFrame = -1;
  };

  // Plays the level on screen to its win and checks the win's timing.
  Win WinCurrentLevel() {
    Win w;
    auto* c = GameController::instance;
    if (!c || !c->currentLevel) {
      ADD_FAILURE() << "no level on screen";
      return w;
    }
    // The level wires its triggers when it starts, on its first frame.
    Ref<BaseLevel> level = c->currentLevel;
    EXPECT_TRUE(StepUntil([&] { return level && !level->GestureTriggers().empty(); }, 10));
    Connection token = c->onLevelComplete.Add([&] { w.completeFrame = Time::frameCount; });
    w.triggerFrame = Solve(*c->currentLevel);
    StepUntil([&] { return w.completeFrame >= 0; }, 10);
    c->onLevelComplete.Remove(token);
    return w;
  }

  fs::path _assets;  // empty: the shipped assets
};

TEST_F(PlayThrough, EveryLevelOfThePlayOrderThenRandomReplay) {
  LogCapture log;
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 600))
      << "the game window never loaded a level";
  auto* c = GameController::instance;
  const std::vector<int32_t> order = GameController::Settings().levelOrders;
  const int L = static_cast<int>(order.size());
  ASSERT_GE(L, 6);

  for (int n = 1; n <= L; ++n) {
    SCOPED_TRACE("level number " + std::to_string(n));
    ASSERT_EQ(c->CurrentLevelIndex(), n);
    ASSERT_EQ(c->LevelIndex(), order[static_cast<size_t>(n - 1)]);
    ASSERT_TRUE(c->currentLevel);
    EXPECT_EQ(c->currentLevel->gameObject()->name, LevelAssetNameOf(order[static_cast<size_t>(n - 1)]));
    EXPECT_EQ(c->startType, "new_game");
    EXPECT_EQ(c->gameState, GameStates::InGame);

    // A changer that blocks the top panel releases it a second after it completes.
    bool blocksPanel = false;
    for (auto* ch : c->currentLevel->gameObject()->GetComponentsInChildren<Changer>(true))
      blocksPanel = blocksPanel || ch->disableTopPanelOnComplete;
    std::vector<bool> panel;
    const Connection panelToken = c->onSetTopPanelActive.Add([&](bool v) { panel.push_back(v); });

    const Win w = WinCurrentLevel();
    ASSERT_GE(w.triggerFrame, 0);
    EXPECT_EQ(w.completeFrame, w.triggerFrame + 1) << "won one frame after the last trigger";
    EXPECT_EQ(c->gameState, GameStates::AfterGame);
    EXPECT_EQ(c->errorCount, 0) << "strokes drawn along the patterns are no mistakes";
    EXPECT_TRUE(RecordIds(Db(), "UserCompleteLevel", "time").count(c->LevelIndex()))
        << "the win of asset " << c->LevelIndex() << " is in user.db";

    // The completion sequence chooses the next number; its button loads it.
    ASSERT_TRUE(StepUntil([] {
      auto* b = GameObject::Find("ButtonNextLevel");
      return b && b->activeInHierarchy();
    }, 600)) << "the next-level button never came";
    c->onSetTopPanelActive.Remove(panelToken);
    if (blocksPanel) {
      EXPECT_EQ(panel, (std::vector<bool>{false, true})) << "top panel blocked, then released";
    } else {
      EXPECT_EQ(std::count(panel.begin(), panel.end(), false), 0) << "nothing blocks the top panel";
    }
    if (n < L) {
      EXPECT_EQ(c->CurrentLevelIndex(), n + 1) << "NextLevel goes on in order";
    }
    PressNextLevel();
    ASSERT_TRUE(StepUntil([&] { return c->currentLevel && !c->currentLevel->complete; }, 60));
    if (n < L) {
      EXPECT_EQ(Prefs::GetInt("LevelCounts", 1), n + 2);
    }
  }

  // Every level is done: the next one is drawn at random among all of them and is a replay.
  EXPECT_EQ(GameFlowBackend::Current().LevelCompleteCount(), L);
  EXPECT_TRUE(GameFlowBackend::Current().RandomLevel());
  EXPECT_GE(c->CurrentLevelIndex(), 1);
  EXPECT_LE(c->CurrentLevelIndex(), L);
  EXPECT_EQ(c->startType, "replay_game");
  EXPECT_EQ(c->gameState, GameStates::InGame);
  const int replayed = c->LevelIndex();
  const Win w = WinCurrentLevel();
  EXPECT_EQ(w.completeFrame, w.triggerFrame + 1);
  EXPECT_EQ(GameFlowBackend::Current().LevelCompleteCount(), L) << "a replay does not count again";

  _app.Shutdown();
  // The ads facade reports the interstitial readiness it cannot know as an error on purpose;
  // the game window asks for it before the first level of a returning player.
  const std::string unknownReadiness = "Not implemented IsIntVideoReady";
  for (const auto& line : log.Lines())
    if (line.level == LogLevel::Error && line.text != unknownReadiness) ADD_FAILURE() << "error logged while playing: " << line.text;
  const auto wins = RecordIds(Db(), "UserCompleteLevel", "time");
  for (int32_t asset : order) EXPECT_TRUE(wins.count(asset)) << "asset " << asset << " after shutdown";
  EXPECT_TRUE(wins.count(replayed));
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), std::to_string(L));

  // The next start, the game binary as a player runs it, reads that progress back untouched:
  // no integrity failure, and the stored level comes back on screen.
  const std::string last = FieldOf(Db(), "User", 1, "lastLoadedLevel");
  const fs::path game = fs::path(DF_TEST_BIN_DIR) / "doodlefix";
  if (!fs::exists(game)) GTEST_SKIP() << "no game binary at " << game << " for the restart";
  const fs::path logFile = _dir / "restart.log";
  const std::string cmd = "'" + game.string() + "' --headless --play " + df::test::GameFrames(90) + " --data-dir '" + (_dir / "data").string() +
                          "' --log '" + logFile.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(logFile);
  std::stringstream text;
  text << in.rdbuf();
  const int lastNumber = std::stoi(last);
  ASSERT_GE(lastNumber, 1);
  ASSERT_LE(lastNumber, L);
  EXPECT_NE(text.str().find("I Load level " + LevelAssetNameOf(order[static_cast<size_t>(lastNumber - 1)])), std::string::npos)
      << text.str();
  std::string restartLog = text.str();
  for (size_t at; (at = restartLog.find("\nE " + unknownReadiness)) != std::string::npos;)
    restartLog.erase(at, unknownReadiness.size() + 3);
  EXPECT_EQ(restartLog.find("\nE "), std::string::npos) << text.str();
  EXPECT_EQ(FieldOf(Db(), "User", 1, "flag1"), "False") << "the local-ban flag stays off";
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), std::to_string(L));
}

// What a player hears: the music loops from the start, the pencil scratches while a stroke is
// drawn, then the win plays Victory, the pre-complete chime and the next-level button's tap, in
// that order, through the silent backend's record.
TEST_F(PlayThrough, WinningALevelPlaysItsSoundsInOrder) {
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 600));
  const auto& history = Audio::History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.front().clip, "Sounds/Music");
  EXPECT_TRUE(history.front().loop);
  EXPECT_FALSE(history.front().stoppedAt) << "the music plays on";
  Audio::ClearHistory();

  const Win w = WinCurrentLevel();
  ASSERT_GE(w.completeFrame, 0);
  ASSERT_TRUE(StepUntil([] {
    auto* b = GameObject::Find("ButtonNextLevel");
    return b && b->activeInHierarchy();
  }, 600));
  PressNextLevel();

  std::vector<std::string> effects;
  int scratches = 0;
  for (const auto& p : history) {
    if (p.source == "Pencil") {
      ++scratches;
      EXPECT_EQ(p.clip, "Sounds/PencilScratch");
      EXPECT_LT(p.frame, w.completeFrame) << "the pencil scratches while drawing";
      EXPECT_TRUE(p.stoppedAt) << "and stops when the stroke ends";
    } else if (p.source == "AudioSource") {
      effects.push_back(p.clip == "Sounds/Tap2" ? "Sounds/Tap" : p.clip);
    }
  }
  EXPECT_GE(scratches, 1);
  EXPECT_EQ(effects, (std::vector<std::string>{"Sounds/Victory", "Sounds/PreComplete", "Sounds/Tap"}));
  const AudioPlay* victory = nullptr;
  for (const auto& p : history)
    if (p.clip == "Sounds/Victory") victory = &p;
  ASSERT_TRUE(victory);
  EXPECT_EQ(victory->frame, w.completeFrame) << "the win sounds on the frame the level is won";
}

void ExecSql(const fs::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(h);
}

// Every write of user.db fails as on a full disk: a trigger on each table aborts it.
const char* DISK_FULL = R"(
  CREATE TRIGGER full_u1 BEFORE UPDATE ON User BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;
  CREATE TRIGGER full_i1 BEFORE INSERT ON User BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;
  CREATE TRIGGER full_u2 BEFORE UPDATE ON UserCompleteLevel BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;
  CREATE TRIGGER full_i2 BEFORE INSERT ON UserCompleteLevel BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;)";
const char* DISK_FREED = "DROP TRIGGER full_u1; DROP TRIGGER full_i1; DROP TRIGGER full_u2; DROP TRIGGER full_i2;";

TEST_F(PlayThrough, AWinOnAFullDiskStillCompletesTellsThePlayerAndIsStoredLater) {
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 600));
  auto* c = GameController::instance;
  const std::vector<int32_t> order = GameController::Settings().levelOrders;
  ExecSql(Db(), DISK_FULL);
  auto* notice = GameObject::Find("SaveErrorNotice");
  ASSERT_NE(notice, nullptr);
  ASSERT_FALSE(notice->children().empty());
  GameObject* banner = notice->children().front().get();
  EXPECT_FALSE(banner->activeSelf());

  LogCapture log;
  const Win w = WinCurrentLevel();
  ASSERT_GE(w.completeFrame, 0) << "the win went through";
  EXPECT_TRUE(log.ContainsError("could not be saved"));
  ASSERT_TRUE(StepUntil([] {
    auto* b = GameObject::Find("ButtonNextLevel");
    return b && b->activeInHierarchy();
  }, 600)) << "the completion sequence went on to its next button";
  EXPECT_TRUE(banner->activeSelf()) << "the player is told";
  EXPECT_TRUE(RecordIds(Db(), "UserCompleteLevel", "time").empty());

  // The next level loads and saves lastLoadedLevel outside any routine: refused too, no abort.
  PressNextLevel();
  EXPECT_EQ(c->CurrentLevelIndex(), 2);
  StepUntil([&] { return !banner->activeSelf(); }, 600);
  EXPECT_FALSE(banner->activeSelf()) << "the notice goes after a few seconds";

  ExecSql(Db(), DISK_FREED);
  WinCurrentLevel();
  EXPECT_EQ(RecordIds(Db(), "UserCompleteLevel", "time"), (std::set<int>{order[0], order[1]})) << "both wins are stored";
  EXPECT_EQ(FieldOf(Db(), "User", 1, "levelCompleteCount"), "2");
  EXPECT_EQ(FieldOf(Db(), "User", 1, "lastLoadedLevel"), "3") << "the win of level 2 makes level 3 the one to play";
}

// A play order naming a level that is not there: the game shows the shipped fallback instead,
// and the fallback can be drawn and won like any level, so the player is never stuck.
class MissingLevel : public PlayThrough {
 protected:
  void PrepareAssets() override {
    _assets = _dir / "assets";
    fs::create_directories(_dir);
    fs::copy(DF_SOURCE_ASSETS, _assets, fs::copy_options::recursive);
    std::ifstream in(_assets / "Settings/GameSettings.json");
    auto settings = nlohmann::json::parse(in);
    in.close();
    settings["levelOrders"] = {99, 2};
    std::ofstream(_assets / "Settings/GameSettings.json") << settings.dump(2);
  }
};

TEST_F(MissingLevel, FallbackIsShownAndCanBeWon) {
  LogCapture log;
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 600));
  auto* c = GameController::instance;
  EXPECT_EQ(c->CurrentLevelIndex(), 1);
  EXPECT_EQ(c->currentLevel->gameObject()->name, "Level0000");
  EXPECT_TRUE(log.ContainsError("Level 99 not found")) << "the missing asset is named";

  const Win w = WinCurrentLevel();
  ASSERT_GE(w.triggerFrame, 0);
  EXPECT_EQ(w.completeFrame, w.triggerFrame + 1);
  ASSERT_TRUE(StepUntil([] {
    auto* b = GameObject::Find("ButtonNextLevel");
    return b && b->activeInHierarchy();
  }, 600));
  PressNextLevel();
  ASSERT_TRUE(StepUntil([&] { return c->currentLevel && !c->currentLevel->complete; }, 60));
  EXPECT_EQ(c->CurrentLevelIndex(), 2);
  EXPECT_EQ(c->currentLevel->gameObject()->name, "Level0002") << "the game goes on after the fallback";
}

}  // namespace
}  // namespace df
