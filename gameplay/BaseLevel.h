#pragma once
// Root component of every level: hands the level's patterns to the shared recognizer, wires
// the draw detectors and gesture triggers, decides when the level is won, walks the tutorial
// hand on the first levels, asks the gesture triggers for hints and reports a level left open
// when the application quits.
#include <cstdint>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/ScopedConnection.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

class DrawDetector;
class GestureTrigger;
struct GestureResult;

enum class CompleteTypes { All = 0, Any = 1 };

template <>
struct EnumNames<CompleteTypes> {
  static constexpr const char* const values[] = {"All", "Any"};
  static constexpr const char* const* names = values;
  static constexpr int count = 2;
};

class BaseLevel : public Component {
 public:
  /// The shapes this level can recognise.
  std::vector<GesturePattern> gesturePatterns;
  /// All: every gesture trigger must complete; Any: the first one wins.
  CompleteTypes completeType = CompleteTypes::All;
  /// Set once the level is won; never cleared.
  bool complete = false;

  /// Lays out hint markers on every gesture trigger not yet complete; a paid hint is counted.
  void ShowHint(bool isTutorial);
  /// Centres the level vertically on the images it holds.
  void CalcLevelCenter();

  /// Every gesture trigger under the level, inactive ones included, in hierarchy order.
  const std::vector<Ref<GestureTrigger>>& GestureTriggers() const { return _gestureTriggers; }
  /// The draw detectors that were active at start.
  const std::vector<Ref<DrawDetector>>& DrawDetectors() const { return _drawDetectors; }
  /// The pattern with that id, or null.
  const GesturePattern* FindPattern(const std::string& id) const;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  static void Describe(Fields<BaseLevel>& f);

 private:
  void CheckComplete();
  void OnDetectorResult(const GestureResult& result);
  static Routine CompleteRoutine(Ref<BaseLevel> self);
  static Routine Tutorial(Ref<BaseLevel> self);

  std::vector<Ref<GestureTrigger>> _gestureTriggers;
  std::vector<Ref<DrawDetector>> _drawDetectors;
  ScopedConnection _events;  // its detectors' results and its triggers' completions
  // Strokes reported this frame: an empty result only counts as a mistake when no detector
  // recognised anything in the same frame.
  bool _emptyThisFrame = false;
  bool _recognizedThisFrame = false;
  // Set when this level's tutorial took the game window's hand.
  uint64_t _tutorialId = 0;
};

}  // namespace df
