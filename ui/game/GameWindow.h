#pragma once
// The window levels are played on. This is the part the level flow needs: the level container,
// the tutorial hand, the start routine that loads the first level, clearing the old level before
// each load, the completion sequence that picks the next level, the next-level button with its
// "LevelCounts" record, the top-panel switch and the white shroud.
#include "engine/assets/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/ScopedConnection.h"
#include "ui/game/BaseWindow.h"

namespace df {

class CanvasGroup;
class GraphicRaycaster;

class GameWindow : public BaseWindow {
 public:
  /// Parent of the level instance.
  Ref<GameObject> levelContainer;
  /// Hand pointer walked by the level tutorial.
  Ref<GameObject> tutorialHand;
  /// The next-level button; shown at the end of the completion sequence.
  Ref<GameObject> buttonNextLevel;
  /// The completion panel.
  Ref<GameObject> completeWidget;
  /// The top panel's touch receiver.
  Ref<GraphicRaycaster> topPanelGraphicRaycaster;
  /// The pencil that follows the finger while the player draws (an object with an Image).
  Ref<GameObject> pensil;
  /// Full-screen white cover faded out at the first level load.
  Ref<CanvasGroup> whiteShroud;
  /// Opacity per second.
  float hideWhiteShroudSpeed = 5;
  /// Seconds between the victory and the pre-complete step.
  float delayToComplete = 1;
  /// Seconds between the pre-complete step and the advert request.
  float delayToAds = 1;

  /// Shroud opacity 1, shroud shown.
  void ActivateWhiteShroud();
  /// The next-level button: loads the level the completion sequence chose.
  void OnButtonNextLevelClicked();
  /// The restart button: reloads the current level (refused while it is complete).
  void OnButtonResetClicked();
  /// The completion sequence has chosen the next level and shows the next-level button.
  bool NextLevelReady() const { return _nextLevelReady; }
  /// The stroke drawer's pencil event: shows the pencil at the finger when a stroke starts
  /// (not while a popup covers the level), hides it when no stroke is drawn.
  void SetPensilState(bool state);

  /// Button calls bound in the scene file: "OnButtonNextLevelClicked", "OnButtonResetClicked".
  bool OnMessage(const std::string& method, const std::string& argument) override;

  void Start() override;
  void Update() override;

  static void Describe(Fields<GameWindow>& f);

 private:
  static Routine StartUp(Ref<GameWindow> self);
  static Routine CompleteSequence(Ref<GameWindow> self);
  static Routine FadeShroud(Ref<GameWindow> self);
  bool CurrentLevelComplete() const;
  void OnLevelBeginLoad();
  void OnLevelLoaded();
  void OnLevelLoadError();
  void OnLevelComplete();
  void OnSetTopPanelActive(bool value);

  // Kept while the window is hidden: a level may finish loading behind another window.
  ScopedConnection _controllerEvents;
  bool _nextLevelReady = false;
};

}  // namespace df
