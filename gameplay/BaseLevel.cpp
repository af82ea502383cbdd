#include "gameplay/BaseLevel.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gesture/GestureResult.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GesturePatternField.h"
#include "gameplay/GestureTrigger.h"
#include "ui/game/GameWindow.h"
#include "ui/game/WindowManager.h"

namespace df {

DF_REGISTER_COMPONENT(BaseLevel);

void BaseLevel::Describe(Fields<BaseLevel>& f) {
  f("gesturePatterns", &BaseLevel::gesturePatterns)("completeType", &BaseLevel::completeType)(
      "complete", &BaseLevel::complete);
}

namespace {
// Routines that must outlive the level run on the window manager.
Component* LongLivedHost(Component* fallback) {
  if (WindowManager::instance && WindowManager::instance->gameObject()->activeInHierarchy())
    return WindowManager::instance;
  return fallback;
}
}  // namespace

const GesturePattern* BaseLevel::FindPattern(const std::string& id) const {
  for (const auto& p : gesturePatterns)
    if (p.id == id) return &p;
  return nullptr;
}

void BaseLevel::Start() {
  // DETECTOR: hand patterns to the recognizer, collect and configure detectors
  for (auto* t : gameObject()->GetComponentsInChildren<GestureTrigger>(true)) {
    _gestureTriggers.emplace_back(t);
    t->onComplete.Add(this, &BaseLevel::CheckComplete);
  }
  const auto* controller = GameController::instance;
  if (controller && GameController::Settings().tutorialLevelCount >= controller->CurrentLevelIndex())
    LongLivedHost(this)->StartRoutine(Tutorial(Ref<BaseLevel>(this)), "Tutorial");
}

void BaseLevel::CheckComplete() {
  if (complete) return;
  if (completeType == CompleteTypes::All)
    for (auto& t : _gestureTriggers)
      if (t && !t->Complete()) return;
  // DETECTOR: disable detectors
  Log::Info("Level Complete");
  complete = true;
  LongLivedHost(this)->StartRoutine(CompleteRoutine(Ref<BaseLevel>(this)), "LevelComplete");
}

Routine BaseLevel::CompleteRoutine(Ref<BaseLevel> self) {
  co_await NextFrame();
  if (!self) co_return;  // the level went before its win was reported
  if (GameController::instance) GameController::instance->LevelComplete();
}

void BaseLevel::OnDetectorResult(const GestureResult& result) {
  if (result.IsEmpty()) _emptyThisFrame = true;
  else _recognizedThisFrame = true;
}

void BaseLevel::LateUpdate() {
  // A stroke that matched nothing is the player's mistake.
  if (_emptyThisFrame && !_recognizedThisFrame && !complete && GameController::instance)
    GameController::instance->Error();
  _emptyThisFrame = _recognizedThisFrame = false;
}

void BaseLevel::ShowHint(bool isTutorial) {
  if (!isTutorial && GameController::instance) ++GameController::instance->hintUsed;
  for (auto& t : _gestureTriggers)
    if (t && !t->Complete()) t->ShowHint(isTutorial);
}

Routine BaseLevel::Tutorial(Ref<BaseLevel> self) {
  for (int i = 0; i < 3; ++i) co_await NextFrame();
  if (!self) co_return;
  self->ShowHint(true);

  Ref<GameObject> hand;
  if (auto* window = WindowManager::GetWindowInstance<GameWindow>(); window && window->tutorialHand) {
    // The window's hand walks inside the level and goes back to the window afterwards.
    hand.Reset(window->tutorialHand.Get());
    hand->SetParent(self->gameObject(), true);
    hand->SetActive(true);
  } else {
    Log::Error("Tutorial: the game window has no tutorial hand");
  }
  const float speed = GameController::Settings().handSpeed;

  while (self && !self->complete) {
    for (size_t ti = 0; self && ti < self->_gestureTriggers.size(); ++ti) {
      Ref<GestureTrigger> trigger = self->_gestureTriggers[ti];
      if (!trigger || trigger->Complete()) continue;
      bool interrupted = false;
      const auto points = trigger->hintList;  // markers stay for the level's life; a copy is safe
      for (size_t pi = 0; pi < points.size() && !interrupted; ++pi) {
        if (!points[pi]) continue;
        GameObject* marker = points[pi]->gameObject();
        if (pi == 0) {
          if (hand) hand->SetWorldPosition(marker->WorldPosition());
          co_await NextFrame();
          interrupted = !self || !trigger || trigger->Complete();
          continue;
        }
        while (hand && points[pi]) {
          const Vec3 target = points[pi]->gameObject()->localPosition;
          const Vec3 d = target - hand->localPosition;
          const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
          if (sq <= 0.1f) break;
          const float dist = std::sqrt(sq);
          const float step = Time::deltaTime * speed;
          hand->localPosition = step >= dist ? target : hand->localPosition + d * (step / dist);
          co_await NextFrame();
          if (!self || !trigger || trigger->Complete()) {
            interrupted = true;
            break;
          }
        }
        if (!hand) {
          // Without a hand there is nothing to walk; still give each pass a frame.
          co_await NextFrame();
          interrupted = !self || !trigger || trigger->Complete();
        }
      }
      if (interrupted) break;
      co_await NextFrame();
    }
    if (!self || self->complete) break;
    co_await NextFrame();
  }
  if (hand) {
    if (auto* window = WindowManager::GetWindowInstance<GameWindow>()) hand->SetParent(window->gameObject(), true);
    hand->SetActive(false);
  }
}

void BaseLevel::CalcLevelCenter() {
  float top = 0, bottom = 0;
  for (auto* image : gameObject()->GetComponentsInChildren<Image>(true)) {
    const auto* rt = image->rectTransform();
    if (!rt) continue;
    const Rect r = rt->rect();
    const Vec3 pos = image->gameObject()->WorldPosition();
    const float scaleY = image->gameObject()->WorldScale().y;
    top = std::max(top, (r.y + r.height) * scaleY + pos.y);
    bottom = std::min(bottom, r.y * scaleY + pos.y);
  }
  gameObject()->SetWorldPosition({0, -(top + bottom) / 2, 0});
  gameObject()->localPosition.z = 0;
}

void BaseLevel::OnDestroy() {
  // DETECTOR: unsubscribe from detectors
  // A hand that was moved into the level goes back to the game window, switched off.
  auto* window = WindowManager::GetWindowInstance<GameWindow>();
  if (!window || !window->tutorialHand) return;
  for (const GameObject* g = window->tutorialHand->parent(); g; g = g->parent())
    if (g == gameObject()) {
      window->tutorialHand->SetParent(window->gameObject(), true);
      window->tutorialHand->SetActive(false);
      break;
    }
}

void BaseLevel::OnApplicationQuit() {
  auto* c = GameController::instance;
  if (!c) return;
  LevelFinishReport r;
  r.diff = "normal";
  r.progress = 0;
  r.time = 0;
  r.result = "leave";
  r.mistakes = c->errorCount;
  r.levelName = Format("level_{0}", c->LevelIndex());
  r.levelNumber = c->CurrentLevelIndex();
  r.startType = c->startType;
  r.hint = c->hintUsed;
  GameFlowBackend::Current().LevelFinish(r);
}

}  // namespace df
