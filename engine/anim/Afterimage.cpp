/*
 * Records the draw commands of an object that is leaving and replays them from a ghost object
 * while that shrinks and fades. Play and Leave decide whether a ghost is wanted, have Make record
 * the look and start the motion, then set the centre of scaling. After that the motion drives the
 * ghost's scale and alpha, AddDrawCommands applies them to the recorded commands, and Update
 * destroys the ghost once the motion ends. No pointer to the source is kept.
 */
#include "engine/anim/Afterimage.h"

#include "engine/anim/Motion.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/RectTransform.h"

namespace df {

void Afterimage::Play(GameObject& popup, const GameObject* panel) {
  GameObject* parent = popup.parent();
  // Only a popup closed on its own: one that goes with its window, or with the scene, just goes.
  if (!Motion::Enabled() || !parent || !parent->activeInHierarchy() || popup.IsDestroyPending() ||
      parent->IsDestroyPending())
    return;
  // A whole window closes while the next one opens in its place: its look goes on top of all.
  const bool window = !panel || panel == &popup;
  // A window's ghost has no parent, so Make ignores the index; any other ghost sits just after its
  // popup among the siblings. The final true is needed because the popup is already inactive.
  Afterimage* image = Make(popup, window ? nullptr : parent, popup.SiblingIndex() + 1, true);
  // Kept as the size limit for `place`. Without a RectTransform it stays zero and everything
  // shrinks.
  if (auto* rt = popup.GetComponent<RectTransform>()) image->_screen = rt->WorldRect();
  if (const auto* rt = (panel ? panel : &popup)->GetComponent<RectTransform>()) {
    const Rect r = rt->WorldRect();
    image->_centre = {r.x + r.width / 2, r.y + r.height / 2};
  }
}

GameObject* Afterimage::Leave(const GameObject& source, GameObject& parent, int siblingIndex) {
  if (!Motion::Enabled() || !parent.activeInHierarchy() || parent.IsDestroyPending()) return nullptr;
  Afterimage* image = Make(source, &parent, siblingIndex, false);
  // An empty look would leave an invisible object under the parent for the length of the motion,
  // so it is removed at once.
  if (image->_look.Commands().empty()) {
    GameObject::Destroy(image->gameObject());
    return nullptr;
  }
  const Vec3 c = source.WorldPosition();
  image->_centre = {c.x, c.y};
  return image->gameObject();
}

Afterimage* Afterimage::Make(const GameObject& source, GameObject* parent, int siblingIndex, bool evenIfInactive) {
  GameObject* ghost = GameObject::Create(source.name + " (leaving)", parent);
  if (parent) ghost->SetSiblingIndex(siblingIndex);
  ghost->AddComponent<CanvasGroup>();
  auto* image = ghost->AddComponent<Afterimage>();
  CanvasRenderer::CollectObject(source, image->_look, Camera::Main().Scale(), evenIfInactive);
  AnimationClip clip;
  // The empty path means the ghost itself. Its CanvasGroup, added above, takes the alpha.
  clip.curves.push_back({"", "alpha", AnimationCurve::EaseInOut(0, 1, CLOSE_TIME, 0)});
  clip.curves.push_back({"", "scale", AnimationCurve::EaseInOut(0, 1, CLOSE_TIME, CLOSE_SCALE)});
  Motion::Play(ghost, std::move(clip));
  return image;
}

// A missing player counts as finished, so a ghost cannot stay behind without a motion to end it.
void Afterimage::Update() {
  auto* player = gameObject()->GetComponent<MotionPlayer>();
  if (!player || !player->IsPlaying()) GameObject::Destroy(gameObject());
}

void Afterimage::AddDrawCommands(DrawList& list, const DrawContext& context) {
  const float s = gameObject()->localScale.x;
  auto place = [&](Rect r) {
    // The width test matters for ghosts from Leave: their `_screen` is zero, and without it every
    // rectangle would count as large enough and none would shrink.
    if (r.width >= _screen.width && r.height >= _screen.height && _screen.width > 0) return r;
    // With the centre at x 100 and s at 0.92, a rectangle at x 50 of width 100 moves to x 54 with
    // width 92.
    return Rect{_centre.x + (r.x - _centre.x) * s, _centre.y + (r.y - _centre.y) * s, r.width * s, r.height * s};
  };
  for (const DrawCommand& c : _look.Commands()) {
    Color col = c.color;
    col.a *= context.alpha;
    switch (c.op) {
      case DrawOp::Rect: list.AddRect(place(c.rect), col); break;
      case DrawOp::Sprite: list.AddSprite(c.texture, place(c.rect), col, c.uv); break;
      case DrawOp::Text: list.AddText(c.texture, place(c.rect), col); break;
      // Clips are placed like the content, so they keep cutting it at the same spots as it
      // shrinks.
      case DrawOp::PushClip: list.PushClip(place(c.rect)); break;
      case DrawOp::PopClip: list.PopClip(); break;
      case DrawOp::Geometry: {
        const auto v = _look.VerticesOf(c);
        // Scaling works on a copy: changing the recorded vertices would add each frame's shrink to
        // the last. The member buffer keeps its capacity between frames.
        _scratch.assign(v.begin(), v.end());
        for (auto& p : _scratch) p.position = {_centre.x + (p.position.x - _centre.x) * s, _centre.y + (p.position.y - _centre.y) * s};
        list.AddGeometry(_scratch, _look.IndicesOf(c), 0, c.texture, col);
        break;
      }
    }
  }
}

}  // namespace df
