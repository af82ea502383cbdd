/*
 * Checks how GameController picks, loads, finishes and preloads levels, using real asset files in
 * a temporary folder and a backend that records what it is told. Two numberings run through the
 * tests: a level number is a position in the play order counted from 1, and an asset number names
 * the file, so under the fixture's order 5, 2, 9 level 3 is Level0009. Most tests set the
 * backend's stored progress, call the controller and read back its state, the log and the records.
 * Settings, preferences, the random seed and the asset cache are shared by the process, so a test
 * that removes a level file must clear the cache before the next load, and preloads need frames to
 * arrive.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"
#include "flow_fixture.h"
#include "gameplay/BaseLevel.h"

namespace df {
namespace {

using test::FlowTest;

// Reads the controller's own pointer, not the container's children, so it also works for a level
// placed at the scene root.
std::string OnScreen(const GameController& c) { return c.currentLevel ? c.currentLevel->gameObject()->name : "none"; }

TEST_F(FlowTest, LevelNumberToAssetNumberUnderTheOrder) {
  struct Case {
    int32_t number;
    int32_t asset;
    const char* name;
  };
  // [5, 2, 9]: past the end is L + 1; below 1 there is no level.
  for (const Case c : {Case{1, 5, "Level0005"}, Case{2, 2, "Level0002"}, Case{3, 9, "Level0009"}, Case{4, 4, "Level0004"},
                       Case{40, 4, "Level0004"}, Case{0, 0, "Level0000"}}) {
    // Three levels make every number past the end map to 3 + 1 = 4, so 4 and 40 give the same
    // asset.
    EXPECT_EQ(GameController::LevelAssetNumber(c.number), c.asset) << c.number;
    EXPECT_EQ(GameController::LevelAssetName(c.number), c.name) << c.number;
  }
  settings->levelOrders = {12345};
  // Four digits is a minimum width: 5 is padded to 0005, while 12345 keeps all its digits.
  EXPECT_EQ(GameController::LevelAssetName(1), "Level12345");
  // The index counts from 0, whereas level numbers count from 1.
  EXPECT_EQ(settings->GetIndexByLevelNumber(12345), 0);
}

TEST(GameSettingsIndex, FirstPositionOfAnAssetNumber) {
  GameSettings s;
  s.levelOrders = {5, 2, 9, 2};
  EXPECT_EQ(s.GetIndexByLevelNumber(9), 2);
  EXPECT_EQ(s.GetIndexByLevelNumber(2), 1) << "a duplicate: the first position wins";
  // The recording backend compares this index with its completed count, so -1 for an asset outside
  // the order does not raise the count.
  EXPECT_EQ(s.GetIndexByLevelNumber(7), -1);
}

TEST_F(FlowTest, LoadLevelCreatesTheAssetOfItsNumberAndReportsIt) {
  int loaded = 0, errors = 0, begins = 0;
  controller->onLevelLoaded.Add([&] { ++loaded; });
  controller->onLevelLoadError.Add([&] { ++errors; });
  controller->onLevelBeginLoad.Add([&] { ++begins; });
  // Set to nonzero values first, so that the zeros checked below can only come from the load.
  controller->hintUsed = 3;
  controller->errorCount = 2;
  LogCapture log;
  controller->LoadLevel(2);

  EXPECT_EQ(OnScreen(*controller), "Level0002");
  EXPECT_EQ(controller->currentLevel->gameObject()->parent(), container);
  EXPECT_EQ(controller->CurrentLevelIndex(), 2);
  EXPECT_EQ(controller->LevelIndex(), 2);
  EXPECT_EQ(controller->gameState, GameStates::InGame);
  EXPECT_EQ(controller->hintUsed, 0);
  EXPECT_EQ(controller->errorCount, 0);
  EXPECT_EQ(std::tie(loaded, errors, begins), std::make_tuple(1, 0, 1));
  ASSERT_EQ(backend->starts.size(), 1u);
  EXPECT_EQ(backend->starts[0].diff, "normal");
  EXPECT_EQ(backend->starts[0].levelName, "level_2");
  EXPECT_EQ(backend->starts[0].levelNumber, 2);
  EXPECT_EQ(backend->starts[0].startType, "new_game");
  EXPECT_TRUE(log.ContainsInfo("Load level Level0002"));
  EXPECT_TRUE(log.ContainsInfo("Start type new_game"));
  EXPECT_EQ(controller->LoadedLevelIndexes(), std::vector<int32_t>{2});

  // Timer runs only in game.
  Frames(30);
  // Thirty frames make half a second, so a frame is 1/60 s and the tolerance is a little over one
  // frame.
  EXPECT_NEAR(controller->gameTime, 0.5f, 0.02f);
}

// The scene wires the controller to the game window, or to its object; anything else puts the
// level at the scene root with an error rather than nowhere.
TEST_F(FlowTest, TheLevelGoesIntoTheContainerOfTheWiredGameWindow) {
  // The stranger has no game window, so a component on it gives the controller no way to the
  // container.
  GameObject* stranger = GameObject::Create("Stranger");
  const struct Case {
    const char* name;
    Component* wired;
    bool inContainer;
  } cases[] = {
      {"the window", window, true},
      {"another component of its object", windowObject->AddComponent<RectTransform>(), true},
      {"a component elsewhere", stranger->AddComponent<RectTransform>(), false},
      {"nothing", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->gameWindow.Reset(c.wired);
    LogCapture log;
    controller->LoadLevel(2);
    ASSERT_TRUE(controller->currentLevel);
    GameObject* level = controller->currentLevel->gameObject();
    // A null parent means the level stands at the scene root.
    EXPECT_EQ(level->parent(), c.inContainer ? container : nullptr);
    EXPECT_EQ(log.ContainsError("no level container"), !c.inContainer);
    // Destruction is deferred, so a frame has to pass before the next case loads into an empty
    // scene.
    GameObject::Destroy(level);
    Frames(1);
  }
}

TEST_F(FlowTest, MissingLevelLoadsTheFallbackAndChangesNothingElse) {
  // Number 4 is past the order; number 1 names Level0005, whose file is gone.
  std::filesystem::remove(dir / "Levels" / "Level0005.json");
  // Without this the load could be served from the cache and the removed file would go unnoticed.
  Assets::ClearCache();
  struct Case {
    int32_t number;
    const char* logged;
  };
  // The error names the asset number, not the level number: level 1 stands for asset 5, while
  // level 4 is past the end and maps to asset 4.
  for (const Case c : {Case{4, "Level 4 not found"}, Case{1, "Level 5 not found"}}) {
    // These are values a normal load would replace, so each one that survives shows that the
    // fallback left it alone.
    controller->gameState = GameStates::AfterGame;
    controller->gameTime = 7;
    controller->errorCount = 2;
    controller->startType = "repeat_game";
    controller->hintUsed = 1;
    backend->lastLoadedLevel = 2;
    int loaded = 0, errors = 0;
    // The handlers hold references to counters that live for one pass of the loop. They are
    // removed at its end, or the next pass would call into variables that no longer exist.
    const Connection tLoaded = controller->onLevelLoaded.Add([&] { ++loaded; });
    const Connection tError = controller->onLevelLoadError.Add([&] { ++errors; });
    LogCapture log;
    controller->LoadLevel(c.number);
    EXPECT_TRUE(log.ContainsError(c.logged)) << c.number;
    EXPECT_EQ(OnScreen(*controller), "Level0000");
    EXPECT_EQ(std::tie(loaded, errors), std::make_tuple(0, 1));
    // The number does move to the one asked for, even though the level shown is the fallback.
    EXPECT_EQ(controller->CurrentLevelIndex(), c.number);
    EXPECT_EQ(controller->gameState, GameStates::AfterGame);
    EXPECT_EQ(controller->gameTime, 7);
    EXPECT_EQ(controller->errorCount, 2);
    EXPECT_EQ(controller->startType, "repeat_game");
    EXPECT_EQ(controller->hintUsed, 0) << "hints reset at every load, the fallback too";
    EXPECT_EQ(backend->lastLoadedLevel, 2);
    EXPECT_TRUE(backend->starts.empty());
    EXPECT_TRUE(controller->LoadedLevelIndexes().empty());
    controller->onLevelLoaded.Remove(tLoaded);
    controller->onLevelLoadError.Remove(tError);
  }
}

TEST_F(FlowTest, AnAssetThatIsNoLevelLoadsTheFallback) {
  // Without a BaseLevel root nothing could ever win it, and the player would be stuck there.
  WriteLevel(9, R"({"name": "NotALevel"})");
  int loaded = 0, errors = 0;
  controller->onLevelLoaded.Add([&] { ++loaded; });
  controller->onLevelLoadError.Add([&] { ++errors; });
  LogCapture log;
  controller->LoadLevel(3);
  EXPECT_EQ(OnScreen(*controller), "Level0000");
  EXPECT_EQ(std::tie(loaded, errors), std::make_tuple(0, 1));
  // The same error as for a missing file, again with the asset number of level 3.
  EXPECT_TRUE(log.ContainsError("Level 9 not found"));
  EXPECT_TRUE(backend->starts.empty());
}

TEST_F(FlowTest, NoFallbackEitherIsLoggedNotACrash) {
  // Level 4 has no file of its own, so with the fallback gone as well nothing is left to show.
  std::filesystem::remove(dir / "Levels" / "Level0000.json");
  Assets::ClearCache();
  LogCapture log;
  controller->LoadLevel(4);
  EXPECT_FALSE(controller->currentLevel);
  EXPECT_TRUE(log.ContainsError("Level0000"));
}

TEST_F(FlowTest, StartTypeFromTheCompletedTableAndTheCount) {
  struct Case {
    std::set<int32_t> completed;  // asset numbers
    int32_t completeCount;
    int32_t number;
    const char* type;
  };
  // The completed table is asked first, by asset number: 9 in the table makes level 3 a replay
  // even at count 0. Otherwise the level number is compared with the count: at count 2, level 2 is
  // a repeat and level 3 is new.
  const Case cases[] = {
      {{}, 0, 1, "new_game"},
      {{}, 2, 3, "new_game"},
      {{}, 2, 2, "repeat_game"},     // skipped earlier: counted but not in the table
      {{9}, 0, 3, "replay_game"},    // in the table, even above the count
      {{5}, 3, 1, "replay_game"},
  };
  for (const auto& c : cases) {
    backend->completed.clear();
    for (int32_t n : c.completed) backend->completed[n] = 1;
    backend->levelCompleteCount = c.completeCount;
    controller->LoadLevel(c.number);
    EXPECT_EQ(controller->startType, c.type) << "level " << c.number << ", count " << c.completeCount;
  }
}

// The stored number ends up as the largest of the requested level, the old value and LevelCounts -
// 1. It is saved only when the requested level is at least as high as the other two. With
// LevelCounts 10 and last 1 the floor is 9: loading 3 stores 9 without a save, loading 9 stores 9
// with one, and loading 12 stores 12 with one.
TEST_F(FlowTest, LastLoadedLevelNeverMovesBackBelowTheLevelReached) {
  struct Case {
    int levelCounts;  // 0: the preference is absent; else one past the level the next button reached
    int32_t last;     // lastLoadedLevel before the load
    int32_t number;
    int32_t stored;
    int saves;
  };
  for (const Case c : {Case{0, 1, 1, 1, 1}, Case{10, 1, 3, 9, 0}, Case{10, 1, 9, 9, 1}, Case{10, 1, 10, 10, 1},
                       Case{10, 1, 12, 12, 1}, Case{3, 5, 1, 5, 0}, Case{0, 4, 2, 4, 0}}) {
    // Makes the preference absent again, which the last case needs after the one before it has set
    // 3.
    Prefs::Close();
    if (c.levelCounts) Prefs::SetInt("LevelCounts", c.levelCounts);
    backend->saves = 0;
    backend->lastLoadedLevel = c.last;
    // The first three positions keep 5, 2 and 9, and positions 4 to 12 are filled with 2. Every
    // number up to 12 then has a file, and no case ends on the fallback, which leaves the stored
    // level untouched.
    settings->levelOrders.resize(12, 2);  // every number names Level0002
    controller->LoadLevel(c.number);
    EXPECT_EQ(backend->lastLoadedLevel, c.stored) << "LoadLevel(" << c.number << ") at LevelCounts " << c.levelCounts << ", last " << c.last;
    EXPECT_EQ(backend->saves, c.saves) << "LoadLevel(" << c.number << ") at LevelCounts " << c.levelCounts << ", last " << c.last;
  }
}

TEST_F(FlowTest, LoadCurrentLevelStartsFromTheStoredLevelOnce) {
  backend->lastLoadedLevel = 2;
  controller->LoadCurrentLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 2);
  // The backend now says 3, but the controller already has a number and does not ask again.
  backend->lastLoadedLevel = 3;
  controller->LoadCurrentLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 2) << "a chosen level number stands";
  // A stored 0 (a damaged record) still loads a real level.
  FlowTest::TearDown();
  // A rebuilt fixture brings a new controller with no level chosen, so the stored number is read
  // again.
  FlowTest::SetUp();
  backend->lastLoadedLevel = 0;
  LogCapture log;
  controller->LoadCurrentLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 1);
  EXPECT_TRUE(log.ContainsError("not valid"));
}

// A designer's --level: the first load opens that number instead of the stored one, once, and
// the game goes on in order from there.
TEST_F(FlowTest, StartLevelIsOpenedFirstAndOnlyOnce) {
  backend->lastLoadedLevel = 1;
  GameController::startLevel = 2;
  controller->LoadCurrentLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 2);
  // Cleared once used. The field is static and would otherwise outlive this controller, which is
  // why the fixture's TearDown zeroes it too.
  EXPECT_EQ(GameController::startLevel, 0);
  controller->NextLevel();
  // If the start level were still set, this call would go back to 2.
  controller->LoadCurrentLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 3);
}

TEST_F(FlowTest, NextLevelInOrderAndBackFromRandomReplay) {
  controller->LoadLevel(1);
  backend->levelCompleteCount = 1;
  controller->NextLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 2);
  // Random replay, then an update grew the order past the count: on to the first level not
  // yet done, not back to the last one done.
  backend->randomLevel = true;
  // Two done out of an order of three: replay is over, and the first level not yet done is 2 + 1 =
  // 3.
  backend->levelCompleteCount = 2;
  controller->NextLevel();
  EXPECT_EQ(controller->CurrentLevelIndex(), 3);
  EXPECT_FALSE(backend->randomLevel);
}

TEST_F(FlowTest, AStartPastThePlayOrderGoesOnInsteadOfLoadingTheFallback) {
  struct Case {
    int32_t done;
    int32_t lowest, highest;  // the level numbers it may load
    bool random;
  };
  // Every level done and a replay stored one past the order; or fewer done (levels removed).
  for (const Case c : {Case{3, 1, 3, true}, Case{1, 2, 2, false}}) {
    // A fresh controller for each case, because one that already has a level number ignores the
    // stored one.
    FlowTest::TearDown();
    FlowTest::SetUp();
    backend->levelCompleteCount = c.done;
    backend->lastLoadedLevel = 4;
    LogCapture log;
    controller->LoadCurrentLevel();
    EXPECT_FALSE(log.ContainsError("not found")) << c.done;
    EXPECT_FALSE(controller->OnFallbackLevel());
    EXPECT_GE(controller->CurrentLevelIndex(), c.lowest);
    EXPECT_LE(controller->CurrentLevelIndex(), c.highest);
    EXPECT_EQ(backend->randomLevel, c.random);
    EXPECT_NE(OnScreen(*controller), "Level0000");
  }
}

TEST_F(FlowTest, AWonFallbackLevelIsNeverRecorded) {
  std::filesystem::remove(dir / "Levels" / "Level0005.json");
  Assets::ClearCache();
  controller->LoadLevel(1);
  ASSERT_TRUE(controller->OnFallbackLevel());
  int completes = 0;
  controller->onLevelComplete.Add([&] { ++completes; });
  LogCapture log;
  // Level 1 would be recorded as asset 5, but what was played is Level0000, so neither the table
  // nor the count may change.
  controller->LevelComplete();
  EXPECT_EQ(completes, 1) << "the player still gets the completion screen";
  EXPECT_TRUE(backend->completed.empty()) << "no record for an asset that does not exist";
  EXPECT_EQ(backend->levelCompleteCount, 0);
  controller->LoadLevel(2);
  EXPECT_FALSE(controller->OnFallbackLevel());
}

TEST_F(FlowTest, RandomReplaySkipsLevelsSeenThisRun) {
  // A count equal to the length of the order means everything is done, which turns the next level
  // into a random replay.
  backend->levelCompleteCount = 3;
  controller->LoadLevel(1);
  controller->LoadLevel(2);
  // Whatever is drawn, the probe walks past 1 and 2 (wrapping) and lands on 3.
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Random::Seed(seed);
    controller->NextLevel();
    EXPECT_EQ(controller->CurrentLevelIndex(), 3) << "seed " << seed;
    EXPECT_TRUE(backend->randomLevel);
  }
}

TEST_F(FlowTest, RandomReplayStartsOverOnceEveryLevelWasSeen) {
  backend->levelCompleteCount = 3;
  std::set<int32_t> drawn;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Each seed needs a full list again, and the draw below empties it, so the fixture is rebuilt
    // every time.
    FlowTest::TearDown();
    FlowTest::SetUp();
    backend->levelCompleteCount = 3;
    for (int n = 1; n <= 3; ++n) controller->LoadLevel(n);
    Random::Seed(seed);
    controller->NextLevel();
    // Still empty after the load, so the level just drawn by replay was not added.
    EXPECT_TRUE(controller->LoadedLevelIndexes().empty()) << "the full list is emptied first";
    drawn.insert(controller->CurrentLevelIndex());
  }
  // Sixty seeds are enough to see each number, so the draw reaches both ends of the range and
  // nothing outside it.
  EXPECT_EQ(drawn, (std::set<int32_t>{1, 2, 3}));
}

TEST_F(FlowTest, LevelCompleteRecordsTheWinAndPreloadsTheNextLevel) {
  controller->LoadLevel(2);
  // Lets play time build up, so the time stored on the win cannot pass for a default zero.
  Frames(60);
  int completes = 0;
  controller->onLevelComplete.Add([&] {
    ++completes;
    EXPECT_EQ(backend->completed.count(2), 1u) << "recorded before the event";
  });
  const float played = controller->gameTime;
  controller->LevelComplete();
  EXPECT_EQ(controller->gameState, GameStates::AfterGame);
  EXPECT_EQ(completes, 1);
  EXPECT_FLOAT_EQ(backend->completed.at(2), played) << "stored under the asset number with the play time";
  EXPECT_EQ(controller->CurrentLevelIndex(), 2) << "the number does not advance here";
  Frames(10);
  EXPECT_FLOAT_EQ(controller->gameTime, played) << "the timer stopped";

  // The preload finishes in real time but is handed over on a frame, so each frame is paired with
  // a short sleep. The loop stops as soon as the asset arrives, and the limit keeps a broken
  // preload from hanging the test.
  for (int i = 0; i < 2000 && !controller->PreloadedNextLevel(); ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(controller->PreloadedNextLevel());
  EXPECT_EQ(controller->PreloadedNextLevel()->Path(), "Levels/Level0009");
  // The preloaded asset serves the next load even when the file has gone since.
  std::filesystem::remove(dir / "Levels" / "Level0009.json");
  // With the file and the cache both gone, the preloaded asset is the only source left for level
  // 3.
  Assets::ClearCache();
  controller->LoadLevel(3);
  EXPECT_EQ(OnScreen(*controller), "Level0009");
}

TEST_F(FlowTest, LoadBeforeThePreloadArrivesReadsTheAssetItself) {
  controller->LoadLevel(2);
  controller->LevelComplete();
  // No frame has run since LevelComplete, so the result cannot have been handed over yet.
  EXPECT_FALSE(controller->PreloadedNextLevel()) << "an async load finishes on a later frame";
  controller->LoadLevel(3);
  EXPECT_EQ(OnScreen(*controller), "Level0009");
  EXPECT_EQ(controller->gameState, GameStates::InGame) << "a new load leaves AfterGame";
}

TEST_F(FlowTest, PreloadIgnoresAnAssetThatIsNoLevelAndThePastTheEndNumber) {
  WriteLevel(9, R"({"name": "NotALevel"})");
  controller->LoadLevel(2);
  controller->LevelComplete();
  // Nothing is expected to arrive, so there is no condition to wait for, only a fixed time in
  // which a wrong preload would show up.
  for (int i = 0; i < 300; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(controller->PreloadedNextLevel());
  // Asset 9 is no level, so Level0000 is shown, but the controller's number still becomes 3 and
  // the next one is 4.
  controller->LoadLevel(3);
  controller->LevelComplete();  // number 4 is past the end: nothing to preload
  Frames(5);
  EXPECT_FALSE(controller->PreloadedNextLevel());
}

TEST_F(FlowTest, PreloadThatYieldsNothingKeepsTheOldAssetAndANonLevelDropsIt) {
  // Until `done` holds, or long enough for a load that changes nothing.
  auto waitPreload = [&](auto done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  controller->LoadLevel(1);
  controller->LevelComplete();
  waitPreload([&] { return controller->PreloadedNextLevel() != nullptr; });
  ASSERT_TRUE(controller->PreloadedNextLevel());
  ASSERT_EQ(controller->PreloadedNextLevel()->Path(), "Levels/Level0002");

  // Level 3's asset is gone: the slot keeps what it held.
  std::filesystem::remove(dir / "Levels" / "Level0009.json");
  Assets::ClearCache();
  // Level 2 is what the slot already holds. Loading it does not empty the slot, so the check below
  // still finds Level0002.
  controller->LoadLevel(2);
  controller->LevelComplete();
  waitPreload([] { return false; });
  ASSERT_TRUE(controller->PreloadedNextLevel());
  EXPECT_EQ(controller->PreloadedNextLevel()->Path(), "Levels/Level0002");

  // Level 3's asset is there but is no level: the slot is emptied.
  WriteLevel(9, R"({"name": "NotALevel"})");
  // Level 2 is loaded and won again only to start another preload of level 3. WriteLevel has
  // already cleared the cache, so the new file is the one read.
  controller->LoadLevel(2);
  controller->LevelComplete();
  waitPreload([&] { return controller->PreloadedNextLevel() == nullptr; });
  EXPECT_FALSE(controller->PreloadedNextLevel());
}

TEST_F(FlowTest, ErrorCountsAndRaises) {
  int raised = 0;
  controller->onError.Add([&] {
    ++raised;
    // On the first error both are 1. A count raised after the event would still be 0 here.
    EXPECT_EQ(controller->errorCount, raised) << "counted before the event";
  });
  controller->Error();
  controller->Error();
  EXPECT_EQ(raised, 2);
  bool panel = true;
  controller->onSetTopPanelActive.Add([&](bool v) { panel = v; });
  controller->SetTopPanelActive(false);
  EXPECT_FALSE(panel);
}

TEST_F(FlowTest, QuittingReportsTheOpenLevelAsLeft) {
  controller->LoadLevel(3);
  // Set after the load, because LoadLevel puts both counters back to 0.
  controller->hintUsed = 2;
  controller->errorCount = 4;
  Frames(1);
  Engine::ApplicationQuit();
  ASSERT_EQ(backend->finishes.size(), 1u);
  const auto& r = backend->finishes[0];
  EXPECT_EQ(r.diff, "normal");
  EXPECT_EQ(r.result, "leave");
  EXPECT_EQ(r.progress, 0);
  // Time and progress are reported as 0 for a level that was left, although a frame of play has
  // passed.
  EXPECT_EQ(r.time, 0);
  EXPECT_EQ(r.mistakes, 4);
  // The name carries the asset number 9, while levelNumber below is the position 3 in the order.
  EXPECT_EQ(r.levelName, "level_9");
  EXPECT_EQ(r.levelNumber, 3);
  EXPECT_EQ(r.startType, "new_game");
  EXPECT_EQ(r.hint, 2);
}

}  // namespace
}  // namespace df
