#pragma once
// What the level flow needs of the game window, which sits above gameplay: the object levels
// are created under, opening the window when a level loads while it is hidden, and the hand the
// tutorial walks. The window layer installs its answer once (ui/game/GameScreenLink.cpp);
// without one, levels go to the scene root and there is no tutorial hand.
namespace df {

class Component;
class GameObject;

class GameScreen {
 public:
  virtual ~GameScreen() = default;

  /// The installed screen, or one without a window when none is.
  static GameScreen& Current();
  /// Not owned; it must live as long as the process. Null goes back to the window-less one.
  static void Install(GameScreen* screen);

  /// Where levels go in `window`, the controller's game window; null when it has no container.
  virtual GameObject* LevelContainer(Component& window) = 0;
  /// Opens the scene's game window, leaving the others as they are.
  virtual void ShowGameWindow() = 0;
  /// The tutorial hand of the scene's game window, or null.
  virtual GameObject* TutorialHand() = 0;
};

}  // namespace df
