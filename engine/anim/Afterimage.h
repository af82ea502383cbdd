#pragma once
// The last look of something that just went (a popup closed, a level left), fading and shrinking
// for a moment where it was. What it shows is gone at once (inactive or destroyed, untouchable,
// its callbacks run); this object only draws what it showed, scaled about a centre by its own
// scale and faded by its CanvasGroup, and takes no touches. It goes away by itself when its
// MotionPlayer has finished.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"

namespace df {

class GameObject;

class Afterimage : public Component, public IDrawable {
 public:
  /// Seconds the closing look lasts.
  static constexpr float CLOSE_TIME = 0.16f;
  /// The size it shrinks to, as a share of its own.
  static constexpr float CLOSE_SCALE = 0.92f;

  /// Plays the closing of `popup` (already inactive) under its parent, at its place in the draw
  /// order, scaled about the centre of `panel` (the popup itself when null). Nothing with motion
  /// off or when the parent is not shown.
  static void Play(GameObject& popup, const GameObject* panel);
  /// The look `source` shows now (it must be active), left under `parent` at `siblingIndex` and
  /// shrinking about its own centre; the object made, or null with motion off or nothing drawn.
  static GameObject* Leave(const GameObject& source, GameObject& parent, int siblingIndex);

  void AddDrawCommands(DrawList& list, const DrawContext& context) override;
  void Update() override;

 private:
  DrawList _look;
  Vec2 _centre{};
  /// Commands at least this large (the shroud, a window's background) only fade: a shrinking
  /// shroud would show its edges.
  Rect _screen{};
  std::vector<DrawVertex> _scratch;
  /// A null parent makes a root of the active scene, drawn over everything before it.
  static Afterimage* Make(const GameObject& source, GameObject* parent, int siblingIndex, bool evenIfInactive);
};

}  // namespace df
