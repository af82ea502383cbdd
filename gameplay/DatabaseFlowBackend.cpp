// PLACEHOLDER until persistence lands: replaced by the UserDBManager-backed backend.
#include "engine/core/Log.h"
#include "gameplay/GameFlowBackend.h"

namespace df {
namespace {
class DatabaseFlowBackend : public GameFlowBackend {
 public:
  int32_t LastLoadedLevel() override { return 1; }
  void SetLastLoadedLevel(int32_t, bool) override {}
  int32_t LevelCompleteCount() override { return 0; }
  bool RandomLevel() override { return false; }
  void SetRandomLevel(bool) override {}
  bool IsMusic() override { return false; }
  bool HasCompleteLevel(int32_t) override { return false; }
  void SetCompleteLevel(int32_t, float, const std::string&) override {}
  void LevelStart(const std::string&, const std::string&, int32_t, const std::string&) override {}
  void LevelFinish(const LevelFinishReport&) override {}
};
}  // namespace

std::unique_ptr<GameFlowBackend> MakeDatabaseFlowBackend() { return std::make_unique<DatabaseFlowBackend>(); }

}  // namespace df
