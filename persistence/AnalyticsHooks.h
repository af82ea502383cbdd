#pragma once
// Analytics lives above this folder; it plugs in here what the player tables report.
#include <cstdint>
#include <functional>

namespace df {

struct AnalyticsHooks {
  /// AnalyticsService.LevelCompleteCount(total), called right after levelCompleteCount grows on
  /// a win. Empty (nothing reported) until analytics sets it.
  static std::function<void(int32_t)> LevelCompleteCount;
};

}  // namespace df
