#pragma once
// Collects the player's strokes on a rectangle and reports what they drew. A stroke starts with
// a press of the primary pointer inside the rectangle while the detector is enabled and the
// game allows drawing (SetCanDraw), and follows the pointer, inside or outside, until release.
// Points are kept in the rectangle's unit space: (0, 0) lower-left, (1, 1) upper-right.
//
// After each stroke (a tap is no stroke, unless some pattern has a dot there) OnRecognition is raised with the recognised pattern, or with the shared
// empty result when nothing reached scoreToAccept; while the strokes so far could be the first
// lines of a multi-line pattern the detector waits for the next one instead, and reports the
// empty result if none starts within the recognizer's time-out.
#include <functional>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureResult.h"
#include "engine/gesture/GestureSession.h"

namespace df {

class GestureRecognizer;

class DrawDetector : public Component {
 public:
  /// Strokes shorter than this (unit-space length) are taps: matched only when a pattern has a
  /// dot near them, otherwise not reported.
  static constexpr float MIN_STROKE_LENGTH = GESTURE_TAP_LENGTH;

  /// The recognizer matched against; null uses GestureRecognizer::instance.
  Ref<GestureRecognizer> recognizer;
  /// Lowest score (0..1) that counts as recognised.
  float scoreToAccept = 0.7f;
  /// The detection area in world units, used only when the object has no RectTransform.
  Rect worldRect{-540.f, -960.f, 1080.f, 1920.f};

  /// After every stroke (or a multi-line wait that ran out): the result, or GestureResult::Empty().
  Event<const GestureResult&> OnRecognition;

  /// Whether a new stroke may start, asked at every press (the game binds its own rule). Null
  /// or never set: always.
  static void SetCanDraw(std::function<bool()> predicate);
  static bool CanDraw();

  /// The rectangle strokes start in, world units.
  Rect DetectionRect() const;
  /// A world point in the rectangle's unit space.
  Vec2 ToUnit(Vec2 world) const;
  /// A unit-space point in world units (the inverse of ToUnit).
  Vec2 ToWorld(Vec2 unit) const;

  bool Drawing() const { return _drawing; }
  /// The stroke in progress, unit space; empty when not drawing.
  const std::vector<Vec2>& CurrentStroke() const { return _stroke; }
  /// True while earlier strokes wait for the rest of a multi-line pattern.
  bool Waiting() const { return _session.Waiting(); }
  /// The strokes that wait for the rest of their shape (unit space, oldest first), so they can
  /// stay on screen; empty when nothing waits.
  const std::vector<std::vector<Vec2>>& PendingStrokes() const { return _pending; }
  /// Seconds left before the wait runs out; the whole time-out while the next stroke is being
  /// drawn (the wait is held), 0 when nothing waits.
  float WaitLeft() const;
  /// What the last report said (the empty result before any).
  const GestureResult& LastResult() const { return _last; }
  /// The recognizer in use: `recognizer`, else the shared one, else null.
  GestureRecognizer* Recognizer() const;

  void Update() override;
  void OnDisable() override;

  static void Describe(Fields<DrawDetector>& f);

 private:
  void Begin(Vec2 world);
  void Add(Vec2 world);
  void End(Vec2 world);
  void Report(const GestureOutcome& outcome);

  void ForgetPending() { _pending.clear(); }

  GestureSession _session;
  std::vector<Vec2> _stroke;
  std::vector<std::vector<Vec2>> _pending;
  double _pendingEnd = 0;  // when the last waiting stroke ended
  bool _drawing = false;
  double _strokeStart = 0;
  uint64_t _generation = 0;
  const GestureRecognizer* _generationOf = nullptr;  // compared only, never dereferenced
  GestureResult _last;
};

}  // namespace df
