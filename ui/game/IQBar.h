#pragma once
// The IQ bar: one segment per completed level in blocks of as many levels as it has segments,
// the block's first and last numbers at its ends, and a pulse of the end marker when a block is
// full. It watches the controller's wins itself; the fill runs on the window manager, so it
// finishes even when the bar's window closes.
#include <cstdint>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/ScopedConnection.h"

namespace df {

class GameObject;

class IQBar : public Component {
 public:
  Ref<Text> beginText;
  Ref<Text> endText;
  Ref<GameObject> endCircleTransform;
  /// The segments, one per level of a block.
  std::vector<Ref<Image>> fillImages;
  /// Seconds to fill one segment.
  float fillTime = 0.5f;
  /// Scale of the end marker at the top of its pulse.
  float animateScale = 1.5f;
  /// Seconds of the whole pulse (half up, half down).
  float animateTime = 0.5f;

  /// What the bar shows for `completed` levels and `segments` segments: the block's ends and
  /// how many segments are full (all zero, logged by the caller, without segments).
  struct Look {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t full = 0;
  };
  static Look LookFor(int32_t completed, int32_t segments);

  /// Redraws from the completed-level table.
  void UpdateBeginEnd();
  int32_t CurrentLevelIndex() const { return _currentLevelIndex; }
  bool Animating() const { return _animating; }

  void Start() override;

  static void Describe(Fields<IQBar>& f) {
    f("beginText", &IQBar::beginText)("endText", &IQBar::endText)("endCircleTransform", &IQBar::endCircleTransform)(
        "fillImages", &IQBar::fillImages)("fillTime", &IQBar::fillTime)("animateScale", &IQBar::animateScale)(
        "animateTime", &IQBar::animateTime);
  }

 private:
  void OnLevelComplete();
  static Routine Animate(Ref<IQBar> self);

  int32_t _currentLevelIndex = 0;
  int32_t _lastCompleteCount = 0;
  bool _animating = false;
  ScopedConnection _winEvents;
};

}  // namespace df
