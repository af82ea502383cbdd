#pragma once
// The stroke drawer: follows the player's finger and keeps the points of the line being drawn
// (world units), so the line can be painted, and tells the game through OnPencilState when the
// pencil should show. Each frame:
//   - when the game says drawing is over (stopDrawing), OnPencilState(false) and any stroke ends;
//   - otherwise a press (primary button held, or exactly one touch neither ended nor cancelled)
//     continues the stroke, or starts one: line cleared, OnPencilState(true);
//   - without a press, OnPencilState(false) and any stroke ends, its line cleared.
// So the event fires with true once per stroke start and with false every frame without a press.
// The line is drawn over the level (after the object's children) in lineColor and lineThickness
// with round caps and joins; its mesh grows with the stroke instead of being rebuilt each frame.
// The lines of a multi-line shape drawn in part (the draw detectors below that wait for the rest)
// stay on screen, faded, and fade out over the last FADE_SECONDS of the wait, so the player sees
// that they counted and when the wait ends.
#include <functional>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Drawable.h"
#include "engine/render/StrokeMesh.h"

namespace df {

class DrawDetector;

class GestureLineDrawer : public Component, public IDrawable {
 public:
  /// Raised by every drawer: true when a stroke starts, false every frame without one.
  static Event<bool> OnPencilState;
  /// Raised when a drawer starts, before its first frame: where the game applies its line
  /// colour and thickness and binds stopDrawing to its level.
  static Event<GestureLineDrawer&> OnDrawerStart;

  /// Opacity of a waiting line, against lineColor's.
  static constexpr float PENDING_ALPHA = 0.45f;
  /// A waiting line fades out over the last this many seconds of its wait.
  static constexpr float FADE_SECONDS = 1.2f;

  Color lineColor{0.f, 0.f, 0.f, 1.f};
  /// World units.
  float lineThickness = 10.f;
  /// The game's rule for "no more drawing" (the level is won); null: never.
  std::function<bool()> stopDrawing;

  bool Drawing() const { return _drawing; }
  /// The line in progress, world units; cleared when the stroke ends.
  const std::vector<Vec2>& Points() const { return _points; }
  /// Whether the player is pressing this frame, as the drawer sees it.
  static bool Pressed();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void AddDrawCommands(DrawList& list, const DrawContext& context) override;
  bool DrawsAfterChildren() const override { return true; }
  const StrokeMesh& Mesh() const { return _mesh; }
  /// Opacity factor of waiting lines with `left` seconds of their wait to go.
  static float PendingAlpha(float left);
  /// Waiting lines drawn at the last frame, and their opacity factor.
  size_t PendingLinesDrawn() const { return _pendingDrawn; }
  float PendingAlphaDrawn() const { return _pendingAlphaDrawn; }

  static void Describe(Fields<GestureLineDrawer>& f);

 private:
  void EndStroke();
  void AddPendingLines(DrawList& list, const DrawContext& context);

  std::vector<Vec2> _points;
  StrokeMesh _mesh;
  bool _drawing = false;
  std::vector<Ref<DrawDetector>> _detectors;  // every detector under the drawer, found at Start
  std::vector<StrokeMesh> _pendingMeshes;
  std::vector<Vec2> _worldScratch;
  size_t _pendingDrawn = 0;
  float _pendingAlphaDrawn = 0;
};

}  // namespace df
