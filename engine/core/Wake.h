#pragma once
// Whether the main loop may wait after a frame instead of running the next one at once, and
// until when. A windowed game whose screen stands still runs no frames: it waits for input, the
// next timed wake-up or work another thread hands over. After a frame the next one is needed at
// once when any of these held during it:
//   - something read the clock (Time.h): tweens, timers and fades do, whoever wrote them;
//   - a routine waits for the next frame or on a condition (Routine.h); a timed wait asks for a
//     frame at its time;
//   - the drawn screen changed (the backend tells the loop);
//   - code asked for it with Wake::Soon (a held pointer, a load in progress).
// A component that waits on time without reading the clock or a routine calls Wake::At.
#include <limits>

namespace df {

class Wake {
 public:
  static constexpr double NEVER = std::numeric_limits<double>::infinity();

  /// The next frame must follow this one at once.
  static void Soon();
  /// A frame is needed once game time reaches `gameTime`.
  static void At(double gameTime);
  /// Any thread: work waits for the main thread; ends a wait in progress.
  static void Post();
  /// How the window layer ends a wait from another thread (null: none). Called by Post.
  static void SetPoster(void (*poster)());

  /// Start of a frame: forgets what the last frame asked for.
  static void BeginFrame();
  /// After a frame: the game time at which the next frame is needed. At or before Time::time
  /// means at once; NEVER means only input (or a Post) needs one.
  static double Next();
};

}  // namespace df
