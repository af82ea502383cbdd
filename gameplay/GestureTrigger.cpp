/*
 * Turns recognised drawings into the completion of a trigger, and lays and animates its hint
 * markers. Start looks up the level, rectangle and detector and subscribes to recognitions, which
 * OnRecognize filters. ShowHint passes through GeneratePoints, which gets positions from
 * LayoutHintPoints, to AddHintPoint, which puts one marker per position into hintList; Update
 * pulses that list and HideHint switches it off. A hint may be asked for before Start has run, so
 * the level and the rectangle are also looked up on demand.
 */
#include "gameplay/GestureTrigger.h"

#include <cmath>
#include <numbers>

#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureResult.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"

namespace df {

DF_REGISTER_COMPONENT(GestureTrigger);

void GestureTrigger::Describe(Fields<GestureTrigger>& f) {
  BaseTrigger::Describe(f);
  f("idGesture", &GestureTrigger::idGesture)("showObjects", &GestureTrigger::showObjects)(
      "hideObjects", &GestureTrigger::hideObjects);
}

BaseLevel* GestureTrigger::Level() {
  if (!_baseLevel) _baseLevel.Reset(gameObject()->GetComponentInParent<BaseLevel>());
  return _baseLevel.Get();
}

void GestureTrigger::Start() {
  _baseLevel.Reset(gameObject()->GetComponentInParent<BaseLevel>());
  _rectTransform.Reset(gameObject()->GetComponent<RectTransform>());
  _drawDetector.Reset(gameObject()->GetComponentInChildren<DrawDetector>(false));
  if (_drawDetector) _onRecognize = _drawDetector->OnRecognition.Add(this, &GestureTrigger::OnRecognize);
  else Log::Error("GestureTrigger " + gameObject()->name + ": no active draw detector on it or below; it cannot complete");
}

void GestureTrigger::OnRecognize(const GestureResult& result) {
  if (result.IsEmpty() || &result == &GestureResult::Empty()) return;
  if (!idGesture.empty() && idGesture != result.id) return;
  for (auto& o : showObjects)
    if (o) o->SetActive(true);
  for (auto& o : hideObjects)
    if (o) o->SetActive(false);
  // Objects and markers are already switched when SetComplete runs, so whatever completion sets
  // off finds them in their final state.
  HideHint();
  SetComplete();
}

const GesturePattern* GestureTrigger::HintPattern() const {
  // Being const, this cannot fill _baseLevel as Level() does, so before Start it searches the
  // parents on each call.
  BaseLevel* level = _baseLevel ? _baseLevel.Get() : gameObject()->GetComponentInParent<BaseLevel>();
  if (!level) return nullptr;
  if (idGesture.empty()) return level->gesturePatterns.empty() ? nullptr : &level->gesturePatterns.front();
  return level->FindPattern(idGesture);
}

void GestureTrigger::ShowHint(bool isTutorial) {
  if (_hintShowed) return;
  _hintShowed = true;
  GeneratePoints(isTutorial);
}

void GestureTrigger::HideHint() {
  if (!_hintShowed) return;
  // Clearing the flag lets a later ShowHint lay markers again.
  _hintShowed = false;
  for (auto& h : hintList)
    if (h) h->gameObject()->SetActive(false);
}

void GestureTrigger::GeneratePoints(bool isTutorial) {
  BaseLevel* level = Level();
  const GesturePattern* pattern = HintPattern();
  if (!pattern) {
    Log::Error("GesturePattern not found for " + gameObject()->name);
    return;
  }
  // Lengths are measured in the level root's units, so markers keep their spacing on a
  // trigger that is scaled inside the level.
  float scale = 1;
  // Multiplies the x scales from this object up to, but not including, the level root: 0.5 inside
  // a parent of 2 gives 1.
  for (const GameObject* g = gameObject(); g && (!level || g != level->gameObject()); g = g->parent())
    scale *= g->localScale.x;
  _resultScale = scale;

  const float maxPointDist = GameController::Settings().maxPointDist;
  if (!(maxPointDist > 0)) Log::Error("GameSettings.maxPointDist must be above 0; markers only on corners");
  // A trigger that starts hidden has not run Start yet, but its hint still needs its rectangle.
  if (!_rectTransform) _rectTransform.Reset(gameObject()->GetComponent<RectTransform>());
  // Without a rectangle the size is zero, so each line with points shrinks to a single marker at
  // the origin.
  const Rect r = _rectTransform ? _rectTransform->rect() : Rect{};
  for (Vec2 p : LayoutHintPoints(*pattern, {r.width, r.height}, _resultScale, maxPointDist)) AddHintPoint(p, isTutorial);
}

void GestureTrigger::AddHintPoint(Vec2 point, bool isTutorial) {
  const auto& tmpl = GameController::Settings().hintTemplate;
  GameObject* marker = nullptr;
  if (tmpl) marker = Instantiate(*tmpl, gameObject(), false);
  else marker = GameObject::Create("HintPoint", gameObject());
  // The point is in the trigger's local space, so it is set before the move to the level root. The
  // scale is set after the move, so that the trigger's own scale does not size the marker.
  marker->localPosition = {point.x, point.y, 0};
  if (BaseLevel* level = Level()) marker->SetParent(level->gameObject(), true);
  marker->localScale = {1, 1, 1};
  if (isTutorial) marker->SetActive(false);
  auto* group = marker->GetComponent<CanvasGroup>();
  if (!group) group = marker->AddComponent<CanvasGroup>();
  hintList.emplace_back(group);
}

// With n = 4, t = 0 and mul = 1, marker 0 gets 1.0, marker 1 about 0.74 and marker 2 gets 0.1. The
// wave repeats whenever t grows by 2; n must not be 0.
float GestureTrigger::PulseAlpha(size_t i, size_t n, double t, float mul) {
  const double phase = std::numbers::pi * (2.0 * static_cast<double>(n - i) / static_cast<double>(n) + t);
  return static_cast<float>(std::sqrt((std::cos(phase) + 1.0) / 2.0)) * 0.9f * mul + 0.1f;
}

void GestureTrigger::Update() {
  if (hintList.empty()) return;
  // The fade-in advances only once markers exist, and stays at 1 after reaching it.
  if (_hintMul < 1) _hintMul = std::min(1.f, _hintMul + Time::deltaTime);
  const size_t n = hintList.size();
  for (size_t i = 0; i < n; ++i)
    if (hintList[i]) hintList[i]->alpha = PulseAlpha(i, n, Time::time, _hintMul);
}

}  // namespace df
