#pragma once
// The rectangle of a UI node. The object's own transform stays the position: localPosition is
// the pivot's place in the parent's space (whose origin is the parent's pivot). Anchors, pivot
// and size delta say how big the rectangle is and where it sits relative to the parent's
// rectangle, as in a layout editor:
//   size            = parent size × (anchorMax − anchorMin) + sizeDelta
//   rect            = the rectangle measured from the pivot: x = −pivot.x × width, ...
//   anchoredPosition = localPosition − the anchor reference point (the anchors' corners lerped by
//                      the pivot, in the parent's space)
// A node without a RectTransform parent sits in the canvas: 1080 × 1920 centred on the origin.
// The JSON "anchoredPosition" places the object when it wakes up (unless code moved it first);
// without it the object's "position" stands. An instance made with worldPositionStays keeps the
// world position its "anchoredPosition" gives it in the canvas.
#include <array>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace df {

class RectTransform;

/// A position read from JSON that is applied once the object knows its parent.
struct PendingAnchoredPosition {
  Vec2 value;
  bool set = false;
  RectTransform* owner = nullptr;
};

template <>
struct FieldCodec<PendingAnchoredPosition> {
  static bool Read(const Json& j, PendingAnchoredPosition& out, LoadContext& ctx, const std::string& field);
};

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Component {
 public:
  RectTransform();

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100.f, 100.f};

  /// The rectangle's size in local units.
  Vec2 Size() const;
  /// The local rectangle measured from the pivot (x, y = lower-left corner).
  Rect rect() const;
  /// Bounds in world space: world position plus the local rectangle times the world scale.
  Rect WorldRect() const;
  /// World corners: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> GetWorldCorners() const;
  /// Whether a world point lies in WorldRect (edges included).
  bool ContainsWorldPoint(Vec2 world) const;

  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  /// Sets sizeDelta so that the size on one axis becomes `size` with the current anchors.
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  /// The parent's rectangle in its local space (the canvas when there is no RectTransform parent).
  Rect ParentRect() const;

  void Awake() override;

  static void Describe(Fields<RectTransform>& f);

 private:
  friend struct FieldCodec<PendingAnchoredPosition>;
  Vec2 AnchorReference() const;
  PendingAnchoredPosition _pending;
  Vec3 _positionAtLoad;
};

}  // namespace df
