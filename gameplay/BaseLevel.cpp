#include "gameplay/BaseLevel.h"
#include "gameplay/PlayerOptions.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/gesture/GestureResult.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameScreen.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GesturePatternField.h"
#include "gameplay/GestureTrigger.h"

namespace df {

DF_REGISTER_COMPONENT(BaseLevel);

void BaseLevel::Describe(Fields<BaseLevel>& f) {
  f("gesturePatterns", &BaseLevel::gesturePatterns)("completeType", &BaseLevel::completeType)(
      "complete", &BaseLevel::complete);
}

const GesturePattern* BaseLevel::FindPattern(const std::string& id) const {
  for (const auto& p : gesturePatterns)
    if (p.id == id) return &p;
  return nullptr;
}

void BaseLevel::Awake() {
  // The stroke drawer on the level root draws in the game's line and stops once the level is won;
  // set here, before any Start of the level's components.
  if (auto* drawer = gameObject()->GetComponent<GestureLineDrawer>()) {
    const auto& settings = GameController::Settings();
    drawer->lineColor = PlayerOptions::LineColor(settings);
    drawer->lineThickness = PlayerOptions::LineThickness(settings);
    drawer->stopDrawing = [level = Ref<BaseLevel>(this)] { return !level || level->complete; };
  }
}

void BaseLevel::Start() {
  auto* controller = GameController::instance;
  GestureRecognizer* recognizer = controller ? controller->recognizer.Get() : nullptr;
  if (!recognizer) recognizer = GestureRecognizer::instance;
  if (recognizer) recognizer->SetPatterns(gesturePatterns);
  else Log::Error("Level " + gameObject()->name + ": no gesture recognizer in the scene, nothing can be drawn");

  const float scoreToAccept = GameController::Settings().scoreToAccept;
  // Hidden ones too: a trigger a changer reveals later draws with the same recognizer and
  // score, and is switched off at the win like the others.
  for (auto* d : gameObject()->GetComponentsInChildren<DrawDetector>(true)) {
    d->recognizer.Reset(recognizer);
    d->scoreToAccept = scoreToAccept;
    _events += d->OnRecognition.Add(this, &BaseLevel::OnDetectorResult);
    _drawDetectors.emplace_back(d);
  }
  for (auto* t : gameObject()->GetComponentsInChildren<GestureTrigger>(true)) {
    _gestureTriggers.emplace_back(t);
    _events += t->onComplete.Add(this, &BaseLevel::CheckComplete);
  }
  if (controller && controller->OnTutorialLevel())
    Engine::LongLivedHost(this)->StartRoutine(Tutorial(Ref<BaseLevel>(this)), "Tutorial");
}

void BaseLevel::CheckComplete() {
  if (complete) return;
  if (completeType == CompleteTypes::All)
    for (auto& t : _gestureTriggers)
      if (t && !t->Complete()) return;
  for (auto& d : _drawDetectors)
    if (d) d->SetEnabled(false);
  // An "Any" level won by one shape leaves the others open: their markers go too.
  for (auto& t : _gestureTriggers)
    if (t) t->HideHint();
  Log::Info("Level Complete");
  complete = true;
  Engine::LongLivedHost(this)->StartRoutine(CompleteRoutine(Ref<BaseLevel>(this)), "LevelComplete");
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
  // A stroke that matched nothing is the player's mistake; overlapping detectors may disagree
  // about one stroke, so it only counts when none of them recognised anything this frame.
  if (_emptyThisFrame && !_recognizedThisFrame && !complete && GameController::instance)
    GameController::instance->Error();
  _emptyThisFrame = _recognizedThisFrame = false;
}

void BaseLevel::ShowHint(bool isTutorial) {
  if (!isTutorial && GameController::instance) ++GameController::instance->hintUsed;
  for (auto& t : _gestureTriggers)
    if (t && !t->Complete()) t->ShowHint(isTutorial);
}

namespace {
// Which tutorial holds the window's hand; an older tutorial that ends late leaves it alone.
uint64_t& HandOwner() {
  static uint64_t owner = 0;
  return owner;
}
}  // namespace

DF_WORLD_PART(TutorialHand, WorldStage::Game) { HandOwner() = 0; }

Routine BaseLevel::Tutorial(Ref<BaseLevel> self) {
  for (int i = 0; i < 3; ++i) {
    co_await NextFrame();
    if (!self) co_return;
  }
  self->ShowHint(true);

  // The window's own hand walks in the level's space; it stays under the window, so a level that
  // goes away cannot take it along.
  Ref<GameObject> hand(GameScreen::Current().TutorialHand());
  if (hand) {
    hand->SetActive(true);
  } else {
    Log::Error("Tutorial: the game window has no tutorial hand");
  }
  static uint64_t tutorials = 0;
  const uint64_t me = ++tutorials;
  HandOwner() = me;
  self->_tutorialId = me;
  const float speed = GameController::Settings().handSpeed;

  while (self && !self->complete) {
    for (size_t ti = 0; self && ti < self->_gestureTriggers.size(); ++ti) {
      Ref<GestureTrigger> trigger = self->_gestureTriggers[ti];
      if (!trigger || trigger->Complete()) continue;
      bool interrupted = false;
      // Read through the trigger each time (checked alive after every wait), not copied: the
      // hand walks while the player draws, and a frame of drawing allocates nothing.
      auto point = [&](size_t k) -> CanvasGroup* {
        return trigger && k < trigger->hintList.size() ? trigger->hintList[k].Get() : nullptr;
      };
      for (size_t pi = 0; !interrupted && trigger && pi < trigger->hintList.size(); ++pi) {
        if (!point(pi)) continue;
        if (pi == 0) {
          if (hand) hand->SetWorldPosition(point(pi)->gameObject()->WorldPosition());
          co_await NextFrame();
          interrupted = !self || !trigger || trigger->Complete();
          continue;
        }
        bool moved = false;
        while (hand && self && point(pi)) {
          GameObject* root = self->gameObject();
          const Vec3 here = root->InverseTransformPoint(hand->WorldPosition());
          const Vec3 target = point(pi)->gameObject()->localPosition;
          const Vec3 d = target - here;
          const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
          if (sq <= 0.1f) break;
          const float dist = std::sqrt(sq);
          const float step = Time::deltaTime * speed;
          hand->SetWorldPosition(root->TransformPoint(step >= dist ? target : here + d * (step / dist)));
          moved = true;
          co_await NextFrame();
          if (!self || !trigger || trigger->Complete()) {
            interrupted = true;
            break;
          }
        }
        if (!moved && !interrupted && !hand) {
          // Without a hand there is nothing to walk; still give each point a frame.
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
  if (hand && HandOwner() == me) hand->SetActive(false);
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
  _events.Disconnect();
  // A hand still walking for this level goes dark with it.
  if (_tutorialId != 0 && HandOwner() == _tutorialId)
    if (GameObject* hand = GameScreen::Current().TutorialHand()) hand->SetActive(false);
}

void BaseLevel::OnApplicationQuit() {
  auto* c = GameController::instance;
  if (!c) return;
  GameFlowBackend::Current().LevelFinish(c->FinishReport(0, 0, "leave"));
}

}  // namespace df
