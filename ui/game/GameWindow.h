#pragma once
// The window levels are played on: the parent of the level on screen and the tutorial hand.
#include "engine/assets/Fields.h"
#include "engine/core/Object.h"
#include "ui/game/BaseWindow.h"

namespace df {

class GameObject;

class GameWindow : public BaseWindow {
 public:
  /// Parent of the level instance.
  Ref<GameObject> levelContainer;
  /// Hand pointer copied by the level tutorial.
  Ref<GameObject> tutorialHand;

  static void Describe(Fields<GameWindow>& f) {
    f("isPermanent", &BaseWindow::isPermanent)("levelContainer", &GameWindow::levelContainer)("tutorialHand", &GameWindow::tutorialHand);
  }
};

}  // namespace df
