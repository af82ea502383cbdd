#include "engine/anim/Motion.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace df {

DF_REGISTER_COMPONENT(MotionPlayer);

void MotionPlayer::OnDisable() {
  if (!IsPlaying()) return;
  Stop();
  Sample(clip.Duration());
}

namespace Motion {
namespace {
bool g_enabled = true;

// A button goes down under the finger (smaller, darker) and springs back when let go.
void OnPress(Selectable& control, bool down) {
  if (!dynamic_cast<Button*>(&control)) return;
  GameObject* obj = control.gameObject();
  // Off, a press looks like nothing; a release still undoes a press made while it was on.
  if (down && (!g_enabled || !control.IsInteractable())) return;
  MotionPlayer* player = obj->GetComponent<MotionPlayer>();
  if (!down && !player) return;  // never pressed with motion on: nothing to undo
  if (!player) player = PlayerOf(obj);
  const Vec3 rest = player->restScale;
  const Vec3 now = obj->localScale;
  const float tintNow = obj->GetComponent<Graphic>() ? obj->GetComponent<Graphic>()->tint : 1.f;
  AnimationClip clip;
  if (down) {
    clip.curves.push_back({"", "scale.x", AnimationCurve::EaseInOut(0, now.x, PRESS_TIME, rest.x * PRESS_SCALE)});
    clip.curves.push_back({"", "scale.y", AnimationCurve::EaseInOut(0, now.y, PRESS_TIME, rest.y * PRESS_SCALE)});
    clip.curves.push_back({"", "tint", AnimationCurve::EaseInOut(0, tintNow, PRESS_TIME, PRESS_TINT)});
  } else {
    const float shareNow = rest.x != 0 ? now.x / rest.x : 1.f;
    AddScale(clip, "", rest, shareNow, 1.04f, RELEASE_TIME);
    clip.curves.push_back({"", "tint", AnimationCurve::EaseInOut(0, tintNow, RELEASE_TIME * 0.5f, 1.f)});
  }
  Play(obj, std::move(clip));
}

// Installed once for every control of the process.
[[maybe_unused]] const bool g_hooked = (Selectable::pressHook = &OnPress, true);
}  // namespace

bool Enabled() { return g_enabled; }
void SetEnabled(bool enabled) { g_enabled = enabled; }

MotionPlayer* PlayerOf(GameObject* obj) {
  if (!obj) return nullptr;
  if (auto* p = obj->GetComponent<MotionPlayer>()) return p;
  auto* p = obj->AddComponent<MotionPlayer>();
  p->restScale = obj->localScale;
  return p;
}

MotionPlayer* Play(GameObject* obj, AnimationClip clip) {
  MotionPlayer* p = PlayerOf(obj);
  if (!p) return nullptr;
  p->clip = std::move(clip);
  // Off, or on an object that is not running: straight to the end pose.
  if (!g_enabled || !p->isActiveAndEnabled()) {
    p->Stop();
    p->Sample(p->clip.Duration());
    return p;
  }
  p->Play();
  return p;
}

AnimationCurve Spring(float from, float peak, float to, float time) {
  const float t1 = time * 0.6f;
  // Leave briskly, slow into the peak, settle softly.
  const float slope = t1 > 0 ? 1.2f * (peak - from) / t1 : 0.f;
  return AnimationCurve({{0, from, 0, slope}, {t1, peak, 0, 0}, {time, to, 0, 0}});
}

void AddScale(AnimationClip& clip, const std::string& path, Vec3 rest, float from, float overshoot, float time) {
  clip.curves.push_back({path, "scale.x", Spring(rest.x * from, rest.x * overshoot, rest.x, time)});
  clip.curves.push_back({path, "scale.y", Spring(rest.y * from, rest.y * overshoot, rest.y, time)});
}

}  // namespace Motion

DF_WORLD_PART(Motion, WorldStage::Engine) { Motion::SetEnabled(true); }

}  // namespace df
