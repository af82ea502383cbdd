#pragma once
// Frame clock, sampled once per frame by the main loop. With a fixed step every frame lasts
// exactly FixedStep seconds (headless runs and tests); otherwise the wall clock decides.
//
// Reading `deltaTime`, `time` or `realtimeSinceStartup` is noted: code that consults the clock
// in a frame (a tween, a timer, a fade) may do something different in the next one, so a frame
// that read it is never followed by an idle wait (Wake.h). Bookkeeping that only records a time
// and needs no later frame for it uses Peek().
#include <atomic>
#include <cstdint>

namespace df {

namespace detail {
inline std::atomic<bool> clockRead{false};
}  // namespace detail

/// A clock value whose reads are noted (see above).
template <class T>
class ClockValue {
 public:
  constexpr ClockValue(T v = {}) noexcept : _v(v) {}
  operator T() const noexcept {
    detail::clockRead.store(true, std::memory_order_relaxed);
    return _v;
  }
  /// The value without noting the read.
  T Peek() const noexcept { return _v; }
  ClockValue& operator=(T v) noexcept {
    _v = v;
    return *this;
  }

 private:
  T _v;
};

class Time {
 public:
  /// Seconds the current frame lasts (game time).
  static ClockValue<float> deltaTime;
  /// Game seconds since start: the sum of every frame's deltaTime.
  static ClockValue<double> time;
  /// Real seconds since start-up (wall clock, or game time under a fixed step).
  static ClockValue<double> realtimeSinceStartup;
  /// Frames begun since start; the first frame is 1.
  static int64_t frameCount;
  /// Frames per second the loop aims for (the game sets 60).
  static int targetFrameRate;

  /// Called by the main loop at the start of every frame.
  static void BeginFrame(float dt, double realNow);
  /// Whether anything read the clock since the frame began.
  static bool ClockWasRead() { return detail::clockRead.load(std::memory_order_relaxed); }
  /// Back to the state of a fresh process (tests).
  static void Reset();
};

}  // namespace df
