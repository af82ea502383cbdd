#pragma once
// A fresh world per test (engine and game state), and a frame driver with the fixed 1/60 s step.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace df::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Reset();
    Assets::SetRoot(DF_SOURCE_ASSETS);
  }
  void TearDown() override { World::Reset(); }
  /// Runs n frames of 1/60 s.
  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.f / 60.f);
  }
};

}  // namespace df::test
