/*
 * Plays a popup's opening as one clip and leaves its closing look to Afterimage. Awake must run
 * before the first Open, because it records the panel's scale and the shroud's opacity that the
 * clip ends on; without a panel, neither opening nor closing does anything.
 */
#include "engine/anim/PopupMotion.h"

#include "engine/anim/Afterimage.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace df {

DF_REGISTER_COMPONENT(PopupMotion);

GameObject* PopupMotion::Panel() const { return panel.empty() ? gameObject() : gameObject()->FindChild(panel); }

void PopupMotion::Awake() {
  GameObject* p = Panel();
  if (!p) return;
  _panelRest = p->localScale;
  // The panel fades as a whole, text and buttons included.
  if (!p->GetComponent<CanvasGroup>()) p->AddComponent<CanvasGroup>();
  // When the panel is the object itself, _shroudRest stays negative, so Open does not add a second
  // alpha curve for the same object.
  if (p != gameObject()) {
    if (auto* g = gameObject()->GetComponent<CanvasGroup>()) _shroudRest = g->alpha;
    else if (auto* gr = gameObject()->GetComponent<Graphic>()) _shroudRest = gr->color.a;
  }
  _ready = true;
}

void PopupMotion::OnDisable() {
  // activeSelf is still true when only a parent was switched off.
  if (_ready && !gameObject()->activeSelf()) Afterimage::Play(*gameObject(), Panel());
}

void PopupMotion::Open() {
  if (!_ready) return;
  AnimationClip clip;
  const std::string path = panel;
  Motion::AddScale(clip, path, _panelRest, fromScale, 1.03f, openTime);
  // Solid soon, so most of the opening is seen growing rather than fading.
  clip.curves.push_back({path, "alpha", AnimationCurve::EaseInOut(0, 0.4f, openTime * 0.3f, 1)});
  if (_shroudRest >= 0) clip.curves.push_back({"", "alpha", AnimationCurve::EaseInOut(0, 0, openTime, _shroudRest)});
  Motion::Play(gameObject(), std::move(clip));
}

}  // namespace df
