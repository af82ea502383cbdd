#pragma once
// The mark that flashes where a wrong stroke ended: shown, its clip played, and after showTime
// hidden again. With playProgramAnimation its opacity and scale swell and fade along half a
// sine. The flash runs on the window manager, so closing the game window does not strand a mark.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class CanvasGroup;
class ClipPlayer;

class ErrorWidget : public Component {
 public:
  Ref<ClipPlayer> anima;
  Ref<CanvasGroup> canvasGroup;
  float showTime = 1;
  bool playProgramAnimation = true;

  void Init();

  static void Describe(Fields<ErrorWidget>& f);

 private:
  static Routine Flash(Ref<ErrorWidget> self);
};

}  // namespace df
