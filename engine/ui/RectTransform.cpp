/*
 * Computes a UI node's rectangle from its anchors, pivot and size delta at each call, keeping no
 * cached result. Size asks ParentRect, which asks the parent's own rect, and so climbs until a
 * parent has no RectTransform. Position lives in the object's localPosition, and an anchored
 * position is converted to and from it.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"

namespace df {

DF_REGISTER_COMPONENT(RectTransform);

namespace {
// A scripted click presses at the centre of its object's rectangle.
const bool clicksFindRects [[maybe_unused]] = [] {
  // The constant exists for its initialiser, which registers this hook without an explicit setup
  // call.
  ScriptedInput::SetClickCentre([](GameObject& obj) -> std::optional<Vec2> {
    auto* rt = obj.GetComponent<RectTransform>();
    if (!rt) return std::nullopt;
    return rt->WorldRect().Center();
  });
  return true;
}();
}  // namespace

bool FieldCodec<PendingAnchoredPosition>::Read(const Json& j, PendingAnchoredPosition& out, LoadContext& ctx,
                                               const std::string& field) {
  Vec2 v;
  if (!FieldCodec<Vec2>::Read(j, v, ctx, field)) return false;
  out.value = v;
  out.set = true;
  // Once the tree exists, place the object in its parent (a root: in the canvas, which is what
  // an instance keeping its world position keeps), and remember where it stood so that Awake
  // can tell whether anything moved it before it re-applies the position in its real parent.
  PendingAnchoredPosition* p = &out;
  // The raw pointer leads into the component, which must stay alive at the same address until the
  // fixups run.
  ctx.fixups.push_back([p] {
    if (!p->owner || !p->owner->gameObject()) return;
    p->owner->SetAnchoredPosition(p->value);
    p->owner->_positionAtLoad = p->owner->gameObject()->localPosition;
  });
  return true;
}

// The codec is handed only the pending value, so this back pointer is its way to the component.
RectTransform::RectTransform() { _pending.owner = this; }

void RectTransform::Describe(Fields<RectTransform>& f) {
  f("anchorMin", &RectTransform::anchorMin);
  f("anchorMax", &RectTransform::anchorMax);
  f("pivot", &RectTransform::pivot);
  f("sizeDelta", &RectTransform::sizeDelta);
  f("anchoredPosition", &RectTransform::_pending);
}

void RectTransform::Awake() {
  if (!_pending.set) return;
  _pending.set = false;
  // The same numbers mean another place under another parent: with both anchors at 0, x = 10 gives
  // -540 + 10 = -530 in the canvas, but -100 + 10 = -90 in a centred parent 200 wide.
  if (gameObject()->localPosition == _positionAtLoad) SetAnchoredPosition(_pending.value);
}

Rect RectTransform::ParentRect() const {
  GameObject* parent = gameObject() ? gameObject()->parent() : nullptr;
  if (parent)
    if (auto prt = parent->GetComponent<RectTransform>()) return prt->rect();
  return {-Camera::REFERENCE_WIDTH / 2, -Camera::REFERENCE_HEIGHT / 2, Camera::REFERENCE_WIDTH, Camera::REFERENCE_HEIGHT};
}

Vec2 RectTransform::Size() const {
  Rect pr = ParentRect();
  // A parent 400 wide with anchors 0 to 1 and a delta of -20 gives 380. With equal anchors the
  // parent's size drops out and sizeDelta is the size.
  return {pr.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, pr.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

Rect RectTransform::rect() const {
  Vec2 s = Size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::WorldRect() const {
  Rect r = rect();
  Vec3 p = gameObject()->WorldPosition();
  Vec3 s = gameObject()->WorldScale();
  float x0 = p.x + r.x * s.x, x1 = p.x + (r.x + r.width) * s.x;
  float y0 = p.y + r.y * s.y, y1 = p.y + (r.y + r.height) * s.y;
  // A mirrored node (negative scale) still covers the same area.
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
  Rect w = WorldRect();
  float z = gameObject()->WorldPosition().z;
  return {Vec3{w.x, w.y, z}, Vec3{w.x, w.y + w.height, z}, Vec3{w.x + w.width, w.y + w.height, z},
          Vec3{w.x + w.width, w.y, z}};
}

bool RectTransform::ContainsWorldPoint(Vec2 world) const { return WorldRect().Contains(world); }

Vec2 RectTransform::AnchorReference() const {
  Rect pr = ParentRect();
  // With a parent spanning -200 to 200 and anchors 0.25 to 0.75, pivot 0 gives -100 and pivot 1
  // gives 100.
  return {pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x),
          pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y)};
}

Vec2 RectTransform::AnchoredPosition() const { return gameObject()->localPosition.xy() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vec2 p) {
  Vec2 ref = AnchorReference();
  // z is left alone, so placing a node keeps its depth.
  gameObject()->localPosition.x = ref.x + p.x;
  gameObject()->localPosition.y = ref.y + p.y;
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  Rect pr = ParentRect();
  // Solves the formula in Size for sizeDelta: 300 wanted in a parent 400 wide with anchors 0 to
  // 0.5 gives 300 - 200 = 100. With stretched anchors, a later change of the parent's size changes
  // the result again.
  if (axis == RectAxis::Horizontal) sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
  else sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

}  // namespace df
