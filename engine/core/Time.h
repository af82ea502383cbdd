#pragma once
// Frame clock, sampled once per frame by the main loop. With a fixed step every frame lasts
// exactly FixedStep seconds (headless runs and tests); otherwise the wall clock decides.
#include <cstdint>

namespace df {

class Time {
 public:
  /// Seconds the current frame lasts (game time).
  static float deltaTime;
  /// Game seconds since start: the sum of every frame's deltaTime.
  static double time;
  /// Real seconds since start-up (wall clock, or game time under a fixed step).
  static double realtimeSinceStartup;
  /// Frames begun since start; the first frame is 1.
  static int64_t frameCount;
  /// Frames per second the loop aims for (the game sets 60).
  static int targetFrameRate;

  /// Called by the main loop at the start of every frame.
  static void BeginFrame(float dt, double realNow);
  /// Back to the state of a fresh process (tests).
  static void Reset();
};

}  // namespace df
