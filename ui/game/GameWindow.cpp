#include "ui/game/GameWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "gameplay/AudioSettings.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"

namespace df {

DF_REGISTER_COMPONENT(GameWindow);

void GameWindow::Describe(Fields<GameWindow>& f) {
  f("isPermanent", &BaseWindow::isPermanent)("levelContainer", &GameWindow::levelContainer)(
      "tutorialHand", &GameWindow::tutorialHand)("buttonNextLevel", &GameWindow::buttonNextLevel)(
      "completeWidget", &GameWindow::completeWidget)("topPanelGraphicRaycaster", &GameWindow::topPanelGraphicRaycaster)(
      "whiteShroud", &GameWindow::whiteShroud)("pensil", &GameWindow::pensil)("hideWhiteShroudSpeed", &GameWindow::hideWhiteShroudSpeed)(
      "delayToComplete", &GameWindow::delayToComplete)("delayToAds", &GameWindow::delayToAds);
}

void GameWindow::ActivateWhiteShroud() {
  if (!whiteShroud) return;
  whiteShroud->alpha = 1;
  whiteShroud->gameObject()->SetActive(true);
}

void GameWindow::Start() { StartRoutine(StartUp(Ref<GameWindow>(this)), "Start"); }

Routine GameWindow::StartUp(Ref<GameWindow> self) {
  auto* controller = GameController::instance;
  if (!controller || !GameFlowBackend::Current().PlayerReady()) {
    Log::Error("GameWindow: no game controller or player database; no level is loaded");
    co_return;
  }
  if (self->buttonNextLevel) self->buttonNextLevel->SetActive(false);
  if (self->pensil) self->pensil->SetActive(false);
  auto& events = self->_controllerEvents;
  events = controller->onLevelComplete.Add(self.Get(), &GameWindow::OnLevelComplete);
  events += controller->onLevelBeginLoad.Add(self.Get(), &GameWindow::OnLevelBeginLoad);
  events += controller->onLevelLoaded.Add(self.Get(), &GameWindow::OnLevelLoaded);
  events += controller->onLevelLoadError.Add(self.Get(), &GameWindow::OnLevelLoadError);
  events += controller->onSetTopPanelActive.Add(self.Get(), &GameWindow::OnSetTopPanelActive);
  controller->LoadCurrentLevel();
  events += GestureLineDrawer::OnPencilState.Add(self.Get(), &GameWindow::SetPensilState);
  co_return;
}

void GameWindow::SetPensilState(bool state) {
  if (!pensil) return;
  if (state && (!gameObject()->activeSelf() || (completeWidget && completeWidget->activeSelf()))) return;
  if (pensil->activeSelf() != state) pensil->SetActive(state);
  if (!state) return;
  if (auto* image = pensil->GetComponent<Image>()) image->color.a = 1;
  GameController::canDraw = true;
  pensil->SetWorldPosition(GameController::touchWorldPosition);
  pensil->localPosition.z = 0;
}

void GameWindow::Update() {
  GameController::touchWorldPosition = Camera::Main().ScreenToWorldPoint(Input::MousePosition());
  if (pensil && pensil->activeSelf()) {
    pensil->SetWorldPosition(GameController::touchWorldPosition);
    pensil->localPosition.z = 0;
  }
  // Drawing is open while no popup of this window covers the level; the full window adds the
  // blocking rectangles of its controls.
  GameController::canDraw = !(completeWidget && completeWidget->activeSelf());
}

bool GameWindow::CurrentLevelComplete() const {
  auto* c = GameController::instance;
  return c && c->currentLevel && c->currentLevel->complete;
}

void GameWindow::OnLevelBeginLoad() {
  auto* c = GameController::instance;
  if (c && !c->onLevelClear.Empty()) c->onLevelClear.Invoke();
  if (levelContainer) {
    // Detach first: destruction happens at the end of the frame, the new level comes now.
    while (levelContainer->ChildCount() > 0) {
      GameObject* child = levelContainer->Child(0);
      child->SetParent(nullptr, true);
      GameObject::Destroy(child);
    }
  }
  if (completeWidget) completeWidget->SetActive(false);
  if (buttonNextLevel) buttonNextLevel->SetActive(false);
  _nextLevelReady = false;
  StopRoutine("CompleteSequence");
}

void GameWindow::OnLevelLoaded() {
  OnSetTopPanelActive(true);
  if (whiteShroud && whiteShroud->gameObject()->activeSelf()) StartRoutine(FadeShroud(Ref<GameWindow>(this)), "Shroud");
}

void GameWindow::OnLevelLoadError() {
  if (whiteShroud && whiteShroud->gameObject()->activeSelf()) StartRoutine(FadeShroud(Ref<GameWindow>(this)), "Shroud");
}

Routine GameWindow::FadeShroud(Ref<GameWindow> self) {
  while (self && self->whiteShroud && self->whiteShroud->alpha > 0) {
    self->whiteShroud->alpha = std::max(0.f, self->whiteShroud->alpha - Time::deltaTime * self->hideWhiteShroudSpeed);
    co_await NextFrame();
  }
  if (self && self->whiteShroud) self->whiteShroud->gameObject()->SetActive(false);
}

void GameWindow::OnLevelComplete() {
  if (auto* c = GameController::instance) {
    const auto seconds = static_cast<int32_t>(std::nearbyint(c->gameTime));  // halves to even
    GameFlowBackend::Current().LevelFinish(c->FinishReport(1, seconds, "win"));
  }
  if (!gameObject()->activeInHierarchy()) return;
  StartRoutine(CompleteSequence(Ref<GameWindow>(this)), "CompleteSequence");
}

Routine GameWindow::CompleteSequence(Ref<GameWindow> self) {
  if (self->buttonNextLevel) self->buttonNextLevel->SetActive(false);
  AudioSettings::PlaySound(SoundTypes::Victory);
  if (self->completeWidget) self->completeWidget->SetActive(true);
  co_await Seconds(self->delayToComplete);
  if (!self) co_return;
  AudioSettings::PlaySound(SoundTypes::PreComplete);
  if (GameController::instance) GameController::instance->NextLevel();
  co_await Seconds(self->delayToAds);
  if (!self) co_return;
  co_await Seconds(0.5);
  if (!self) co_return;
  if (self->buttonNextLevel) self->buttonNextLevel->SetActive(true);
  self->_nextLevelReady = true;
}

void GameWindow::OnButtonNextLevelClicked() {
  auto* c = GameController::instance;
  if (!c) return;
  AudioSettings::PlaySound(SoundTypes::TapButton);
  c->LoadCurrentLevel();
  const int32_t reached = Prefs::GetInt("LevelCounts", 1);
  if (c->CurrentLevelIndex() >= reached) Prefs::SetInt("LevelCounts", c->CurrentLevelIndex() + 1);
}

bool GameWindow::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnButtonNextLevelClicked") {
    OnButtonNextLevelClicked();
    return true;
  }
  if (method == "OnButtonResetClicked") {
    OnButtonResetClicked();
    return true;
  }
  return BaseWindow::OnMessage(method, argument);
}

void GameWindow::OnButtonResetClicked() {
  if (CurrentLevelComplete()) return;
  AudioSettings::PlaySound(SoundTypes::TapButton);
  if (auto* c = GameController::instance) c->LoadCurrentLevel();
}

void GameWindow::OnSetTopPanelActive(bool value) {
  if (topPanelGraphicRaycaster) topPanelGraphicRaycaster->SetEnabled(value);
}

}  // namespace df
