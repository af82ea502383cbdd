#pragma once
// The strokes one detector has seen lately, and the decision after each: recognised, empty, or
// wait for the next stroke of a multi-line shape. Engine-free: the caller passes the time.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureResult.h"

namespace df {

/// A finished stroke: unit-space points in drawing order and when it began and ended (seconds).
struct GestureStroke {
  std::vector<Vec2> points;
  double startTime = 0;
  double endTime = 0;
};

struct GestureOutcome {
  enum class Kind {
    None,        ///< nothing to report (waiting for another stroke, or no stroke ended)
    Recognized,  ///< `result` names the pattern
    Empty,       ///< the strokes matched nothing; report GestureResult::Empty()
  };
  Kind kind = Kind::None;
  GestureResult result;
};

class GestureSession {
 public:
  /// Longest pause, in seconds, between the end of one stroke and the start of the next for the
  /// two to count as lines of one shape: long enough for a player who looks at the picture
  /// before the next line (1.5 s refused such players).
  static constexpr double MULTI_STROKE_TIMEOUT = 3.5;

  double multiStrokeTimeout = MULTI_STROKE_TIMEOUT;

  /// A new stroke began: a pending wait is held until that stroke ends. Empty when the wait had
  /// already run out (the caller did not poll in time).
  GestureOutcome StrokeStarted(double now);
  /// Matches the stroke with the ones before it. `generation` identifies the pattern list, so
  /// strokes drawn against an older list are dropped.
  GestureOutcome StrokeEnded(const GestureStroke& stroke, const GestureMatcher& matcher, uint64_t generation,
                             float scoreToAccept);
  /// The stroke that began was not a drawing after all (a tap): any wait goes on as before.
  void StrokeDropped() { _inStroke = false; }
  /// Empty once a wait for more strokes has run out with no stroke in progress.
  GestureOutcome Poll(double now);
  /// Forgets every stroke and any wait.
  void Clear();

  bool Waiting() const { return _waiting; }
  size_t StrokeCount() const { return _strokes.size(); }

 private:
  std::vector<PreparedStroke> _strokes;  // oldest first
  uint64_t _generation = 0;
  double _lastEnd = 0;
  bool _waiting = false;
  bool _inStroke = false;
  /// A shape found while a longer one could still be drawn: reported when none is.
  GestureResult _pending;
  bool _hasPending = false;
};

}  // namespace df
