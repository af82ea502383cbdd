// The game window answers the level flow's questions (gameplay/GameScreen.h), which cannot
// include this folder.
#include "gameplay/GameScreen.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"

namespace df {
namespace {
class GameWindowScreen : public GameScreen {
 public:
  GameObject* LevelContainer(Component& window) override {
    // The scene may name the window's object rather than the window itself.
    auto* game = dynamic_cast<GameWindow*>(&window);
    if (!game && window.gameObject()) game = window.gameObject()->GetComponent<GameWindow>();
    return game ? game->levelContainer.Get() : nullptr;
  }
  void ShowGameWindow() override { WindowManager::ShowWindow<GameWindow>(true, false, nullptr); }
  GameObject* TutorialHand() override {
    auto* window = WindowManager::GetWindowInstance<GameWindow>();
    return window ? window->tutorialHand.Get() : nullptr;
  }
};

// Never freed: a level torn down during static destruction still asks it.
const bool installed [[maybe_unused]] = (GameScreen::Install(new GameWindowScreen()), true);
}  // namespace
}  // namespace df
