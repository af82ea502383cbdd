#pragma once
// The panel that pops in during the completion sequence: shown, its clip played, a vibration,
// and (with playProgramAnimation) a pop-in where opacity and scale grow together along a
// quarter sine over showTime. The pop-in runs on the window manager, so it finishes even when
// the game window closes; the panel stays until the next level load hides it.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class CanvasGroup;
class ClipPlayer;

class PreCompleteWidget : public Component {
 public:
  Ref<ClipPlayer> animation;
  Ref<CanvasGroup> canvasGroup;
  /// Seconds of the pop-in.
  float showTime = 1;
  bool playProgramAnimation = true;

  void Init();

  static void Describe(Fields<PreCompleteWidget>& f);

 private:
  static Routine PopIn(Ref<PreCompleteWidget> self);
};

}  // namespace df
