// The game's backend: the player record and the completed-level table of user.db, and the
// analytics service. Before the player database is ready every read answers the value of a
// fresh player and writes are dropped with an error, so a level can never be lost to a crash.
#include "engine/core/Log.h"
#include "gameplay/GameFlowBackend.h"
#include "persistence/PendingSaves.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserRecord.h"
#include "persistence/UserTable.h"
#include "services/AnalyticsService.h"

namespace df {
namespace {

UserRecord* Player() {
  if (!UserDBManager::user) return nullptr;
  return UserDBManager::user->Current();
}

class DatabaseFlowBackend : public GameFlowBackend {
 public:
  bool PlayerReady() override { return UserDBManager::WasInited(); }
  int32_t LastLoadedLevel() override {
    auto* p = Player();
    return p ? p->lastLoadedLevel.GetValue() : 1;
  }
  void SetLastLoadedLevel(int32_t level, bool save) override {
    auto* p = Player();
    if (!p) return Missing("lastLoadedLevel");
    p->lastLoadedLevel = SafeInt(level);
    if (save) PendingSaves::Save(*p);
  }
  int32_t LevelCompleteCount() override {
    auto* p = Player();
    return p ? p->levelCompleteCount.GetValue() : 0;
  }
  bool RandomLevel() override {
    auto* p = Player();
    return p && p->randomLevel;
  }
  void SetRandomLevel(bool value) override {
    auto* p = Player();
    if (!p) return Missing("randomLevel");
    p->randomLevel = value;
  }
  bool IsMusic() override {
    auto* p = Player();
    return p && p->isMusic;
  }
  // A fresh player has sound and vibration on; so does the time before the database is ready.
  bool IsSound() override {
    auto* p = Player();
    return !p || p->isSound;
  }
  bool IsVibration() override {
    auto* p = Player();
    return !p || p->isVibration;
  }
  bool HasCompleteLevel(int32_t levelAssetNumber) override {
    auto* t = UserDBManager::userCompleteLevel;
    return t && t->GetRecordById(levelAssetNumber) != nullptr;
  }
  void SetCompleteLevel(int32_t levelAssetNumber, float time, const std::string& error) override {
    auto* t = UserDBManager::userCompleteLevel;
    if (!t) return Missing("the completed-level table");
    t->SetCompleteLevel(levelAssetNumber, time, error);
  }
  void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                  const std::string& startType) override {
    AnalyticsService::LevelStart(diff, levelName, levelNumber, startType);
  }
  void LevelFinish(const LevelFinishReport& r) override {
    AnalyticsService::LevelFinish(r.diff, r.progress, r.time, r.result, r.mistakes, r.levelName, r.levelNumber,
                                  r.startType, r.hint);
  }

 private:
  static void Missing(const char* what) { Log::Error(std::string("Player database not ready: ") + what + " not stored"); }
};

}  // namespace

std::unique_ptr<GameFlowBackend> MakeDatabaseFlowBackend() { return std::make_unique<DatabaseFlowBackend>(); }

}  // namespace df
