#include "gameplay/GameScreen.h"

#include "engine/core/Log.h"

namespace df {
namespace {
class NoScreen : public GameScreen {
 public:
  GameObject* LevelContainer(Component&) override { return nullptr; }
  void ShowGameWindow() override { Log::Error("ShowGameWindow: there is no game window layer"); }
  GameObject* TutorialHand() override { return nullptr; }
};

// Constant-initialised, so the window layer may install itself from a static initialiser.
GameScreen* installed = nullptr;
}  // namespace

GameScreen& GameScreen::Current() {
  static NoScreen* none = new NoScreen();  // never freed, as the installed one
  return installed ? *installed : *none;
}

void GameScreen::Install(GameScreen* screen) { installed = screen; }

}  // namespace df
