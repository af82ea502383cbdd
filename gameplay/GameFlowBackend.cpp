/*
 * Keeps the single backend the level flow talks to in a function-local static, which Current fills
 * with the database-backed one on first use and again after Install(nullptr) emptied it.
 */
#include "gameplay/GameFlowBackend.h"
#include "engine/core/World.h"

namespace df {

std::unique_ptr<GameFlowBackend> MakeDatabaseFlowBackend();

namespace {
std::unique_ptr<GameFlowBackend>& Installed() {
  static std::unique_ptr<GameFlowBackend> backend;
  return backend;
}
}  // namespace

GameFlowBackend& GameFlowBackend::Current() {
  auto& b = Installed();
  if (!b) b = MakeDatabaseFlowBackend();
  return *b;
}

void GameFlowBackend::Install(std::unique_ptr<GameFlowBackend> backend) { Installed() = std::move(backend); }

DF_WORLD_PART(GameFlowBackend, WorldStage::Game) { GameFlowBackend::Install(nullptr); }

}  // namespace df
