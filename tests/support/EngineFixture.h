#pragma once
// A fresh engine world per test, and a frame driver with the fixed 1/60 s step.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace df::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SceneManager::ClearRegistrations();
    Assets::SetRoot(DF_SOURCE_ASSETS);
  }
  void TearDown() override {
    Engine::Reset();
    SceneManager::ClearRegistrations();
  }
  /// Runs n frames of 1/60 s.
  static void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Frame(1.f / 60.f);
  }
};

}  // namespace df::test
