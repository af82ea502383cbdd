/*
 * Builds short clips for a level container and plays them through Motion, while a departing level
 * is left behind as an afterimage. Leave needs the old level still in the container, so it has to
 * run before the level is removed; Arrive and Won animate whatever the container holds.
 */
#include "ui/game/LevelMotion.h"

#include "engine/anim/Afterimage.h"
#include "engine/anim/Motion.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace df {
namespace LevelMotion {
namespace {
constexpr float ARRIVE_TIME = 0.32f;
constexpr float ARRIVE_FROM_SCALE = 0.94f;
constexpr float WON_TIME = 0.36f;
constexpr float WON_PEAK = 1.06f;
}  // namespace

void Leave(GameObject* container) {
  if (!container || container->ChildCount() == 0 || !container->parent()) return;
  // Drawn just above the container, so the arriving level shows through it as it fades.
  Afterimage::Leave(*container->Child(0), *container->parent(), container->SiblingIndex() + 1);
}

void Arrive(GameObject* container) {
  if (!container) return;
  if (!container->GetComponent<CanvasGroup>()) container->AddComponent<CanvasGroup>();
  // Sizes are taken from the rest scale, not the current one, so a clip started in the middle of
  // another does not build on a half-scaled container. At rest 1 the picture grows from 0.94 to 1.
  const Vec3 rest = Motion::PlayerOf(container)->restScale;
  AnimationClip clip;
  clip.curves.push_back({"", "scale.x", AnimationCurve::EaseInOut(0, rest.x * ARRIVE_FROM_SCALE, ARRIVE_TIME, rest.x)});
  clip.curves.push_back({"", "scale.y", AnimationCurve::EaseInOut(0, rest.y * ARRIVE_FROM_SCALE, ARRIVE_TIME, rest.y)});
  // Opacity is full at 0.7 of the arrival, about 0.22 of its 0.32 seconds, while the scale is
  // still settling.
  clip.curves.push_back({"", "alpha", AnimationCurve::EaseInOut(0, 0, ARRIVE_TIME * 0.7f, 1)});
  Motion::Play(container, std::move(clip));
}

void Won(GameObject* container) {
  if (!container) return;
  const Vec3 rest = Motion::PlayerOf(container)->restScale;
  AnimationClip clip;
  clip.curves.push_back({"", "scale.x", Motion::Spring(rest.x, rest.x * WON_PEAK, rest.x, WON_TIME)});
  clip.curves.push_back({"", "scale.y", Motion::Spring(rest.y, rest.y * WON_PEAK, rest.y, WON_TIME)});
  // A pop cut into an arrival starts from full opacity.
  if (container->GetComponent<CanvasGroup>()) clip.curves.push_back({"", "alpha", AnimationCurve::Constant(0, WON_TIME, 1)});
  Motion::Play(container, std::move(clip));
}

}  // namespace LevelMotion
}  // namespace df
