#pragma once
// The real game, headless, in this process: a data folder of its own per test, a frame driver,
// pointer input through the input script, and plain-SQL reads of the user.db it leaves.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "platform/desktop/DesktopAdLibrary.h"

namespace df::test {

namespace fs = std::filesystem;

/// A field of a user.db record, read with plain SQL ("" when there is none).
inline std::string FieldOf(const fs::path& db, const std::string& table, int id, const std::string& field) {
  std::string value;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT value FROM " + table + " WHERE id = ? AND field = ?";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(st, 1, id);
      sqlite3_bind_text(st, 2, field.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return value;
}

/// Ids of the records that have a row for `field` in a user.db table.
inline std::set<int> RecordIds(const fs::path& db, const std::string& table, const std::string& field) {
  std::set<int> ids;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT id FROM " + table + " WHERE field = ?";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, field.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return ids;
}

class GameRun : public ::testing::Test {
 protected:
  /// Names the test's folder (prefix, process id, test name) and empties it.
  void MakeFolder(const std::string& prefix) {
    _dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
  }
  /// Headless, fixed step, seed 7, the shipped assets, data in the test's folder; a returning
  /// player, so the consent panels do not wait for a tap.
  Options GameOptions() const {
    Options o;
    o.headless = true;
    o.returningPlayer = true;
    o.fixedDt = true;
    o.dataDir = (_dir / "data").string();
    o.assetsDir = DF_SOURCE_ASSETS;
    o.seed = 7;
    o.play = true;  // straight into play; the menu's own runs turn this off
    return o;
  }
  void Boot(const Options& o) {
    std::string error;
    ASSERT_TRUE(_app.Init(o, &error)) << error;
  }
  /// Boots and runs until the first level has started and the shroud has faded.
  void BootToLevel(const Options& o) {
    Boot(o);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 300));
    Steps(30);
  }
  /// Draws every trigger of the current level on screen, in order, until the level is won.
  void DrawLevel() {
    Ref<BaseLevel> level = GameController::instance->currentLevel;
    ASSERT_TRUE(StepUntil([&] { return level && !level->GestureTriggers().empty(); }, 10));
    for (const auto& t : level->GestureTriggers()) {
      if (!level || level->complete) break;
      if (!t || t->Complete()) continue;
      ASSERT_TRUE(StepUntil([&] { return t && t->gameObject()->activeInHierarchy() && t->Detector(); }, 300));
      Play(PatternStrokeFrames(*t->HintPattern(), t->Detector()->DetectionRect(), Camera::Main()));
      StepUntil([&] { return !t || t->Complete(); }, 200);
    }
    ASSERT_TRUE(level && level->complete) << "the strokes did not win the level";
  }
  void TearDown() override {
    _app.Shutdown();
    GameSettings::ResetInstance();
    if (!_dir.empty()) fs::remove_all(_dir);
  }

  /// Steps until `done` holds; false after `limit` frames.
  template <class Pred>
  bool StepUntil(Pred done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      _app.Step();
    }
    return done();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) _app.Step();
  }
  /// Feeds an input script and runs it to its end.
  void Script(const nlohmann::json& events, int limit = 60) {
    std::string error;
    ASSERT_TRUE(ScriptedInput::LoadFromString(events.dump(), &error, "test script")) << error;
    ASSERT_TRUE(StepUntil([] { return ScriptedInput::Finished(); }, limit));
  }
  /// A click on the first active object of that name, next frame; then `settle` frames more.
  void Click(const std::string& object, int settle = 0) {
    Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "click"}, {"object", object}}}), 10);
    Steps(settle);
  }
  /// Pointer events, one list per frame, from the next frame on.
  void Play(const std::vector<std::vector<PointerEvent>>& frames) {
    nlohmann::json script = nlohmann::json::array();
    const int64_t first = Time::frameCount + 1;
    for (size_t i = 0; i < frames.size(); ++i)
      for (const auto& e : frames[i]) {
        const char* type = e.type == PointerEventType::Down ? "down" : e.type == PointerEventType::Up ? "up" : "move";
        script.push_back({{"frame", first + static_cast<int64_t>(i)}, {"type", type}, {"x", e.position.x}, {"y", e.position.y}});
      }
    Script(script, static_cast<int>(frames.size()) + 10);
  }
  /// Closes what the completion panel offers over the next-level button (the rank-up popup, the
  /// rate-us dialog), the way a player would.
  void DismissCompletionPopups() {
    Steps(3);
    for (const char* close : {"ButtonContinue", "ButtonRateClose"})
      if (auto* b = GameObject::Find(close); b && b->activeInHierarchy()) Click(close, 2);
  }
  /// Waits for the desktop ad library's rewarded video to show, end and pay.
  void WatchVideo() {
    ASSERT_TRUE(StepUntil([] { return GameObject::Find(DesktopAdLibrary::REWARD_PANEL) != nullptr; }, 10)) << "no video";
    ASSERT_TRUE(StepUntil([] { return GameObject::Find(DesktopAdLibrary::REWARD_PANEL) == nullptr; }, 600));
    Steps(2);
  }
  /// Quits the game and starts it again on the same data folder, up to its first level.
  void Restart(const Options& o) {
    _app.Shutdown();
    GameSettings::ResetInstance();
    BootToLevel(o);
  }
  fs::path Db() const { return _dir / "data" / "user.db"; }

  GameApp _app;
  fs::path _dir;
};

}  // namespace df::test
