#pragma once
// The scene's shared recognizer: the pattern list the draw detectors match against. A level
// replaces the whole list when it starts; detectors notice the change through Generation() and
// forget strokes drawn against the old list.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureResult.h"
#include "engine/gesture/GestureSession.h"

namespace df {

class GestureRecognizer : public Component {
 public:
  /// The first recognizer awoken, until it is destroyed; detectors without a recognizer use it.
  static GestureRecognizer* instance;

  /// Score tuning (see GestureMatcherDef); takes effect at the next SetPatterns.
  float shapeTolerance = GestureMatcherDef{}.shapeTolerance;
  float offsetAllowance = GestureMatcherDef{}.offsetAllowance;
  float sizeAllowance = GestureMatcherDef{}.sizeAllowance;
  float rotationAllowance = GestureMatcherDef{}.rotationAllowance;
  /// Seconds a multi-line shape waits after a stroke for its next line.
  float multiStrokeTimeout = static_cast<float>(GestureSession::MULTI_STROKE_TIMEOUT);

  /// Replaces the pattern list (a copy is kept) and starts a new generation.
  void SetPatterns(std::vector<GesturePattern> patterns);
  const std::vector<GesturePattern>& Patterns() const { return _matcher.Patterns(); }
  /// Changes with every SetPatterns.
  uint64_t Generation() const { return _generation; }
  const GestureMatcher& Matcher() const { return _matcher; }

  /// Matches finished strokes (unit-space points, oldest first) at once, without any waiting:
  /// the best pattern scored on the last strokes if it reaches scoreToAccept, else the empty result.
  GestureResult Recognize(std::span<const std::vector<Vec2>> strokes, float scoreToAccept) const;

  void Awake() override;
  void OnDestroy() override;

  GestureMatcherDef Def() const { return {shapeTolerance, offsetAllowance, sizeAllowance, rotationAllowance}; }

  static void Describe(Fields<GestureRecognizer>& f);

 private:
  GestureMatcher _matcher;
  uint64_t _generation = 1;
};

}  // namespace df
