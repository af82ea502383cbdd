/*
 * Turns the press state polled each frame into a run of world points and paints that run as one
 * thick line. Update fills or empties _points and AddDrawCommands reads them, so a line disappears
 * from the drawing once its stroke has ended. Lines that detectors are still waiting on are
 * painted first, beneath the current one. Those detectors are gathered once, in Start, so one
 * added later is not seen.
 */
#include "engine/gesture/GestureLineDrawer.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/input/Input.h"
#include "engine/core/World.h"

namespace df {

DF_REGISTER_COMPONENT(GestureLineDrawer);

Event<bool> GestureLineDrawer::OnPencilState;
Event<GestureLineDrawer&> GestureLineDrawer::OnDrawerStart;

void GestureLineDrawer::Describe(Fields<GestureLineDrawer>& f) {
  f("lineColor", &GestureLineDrawer::lineColor)("lineThickness", &GestureLineDrawer::lineThickness);
}

bool GestureLineDrawer::Pressed() {
  if (Input::GetMouseButton(0)) return true;
  // A second finger landing therefore ends a touch stroke, as Update then sees no press.
  if (Input::TouchCount() != 1) return false;
  const TouchPhase phase = Input::GetTouch(0).phase;
  return phase != TouchPhase::Ended && phase != TouchPhase::Canceled;
}

void GestureLineDrawer::Start() {
  // Hidden ones too: a trigger a changer reveals later may wait for lines as well.
  for (DrawDetector* d : gameObject()->GetComponentsInChildren<DrawDetector>(true)) _detectors.emplace_back(d);
  OnDrawerStart.Invoke(*this);
}

float GestureLineDrawer::PendingAlpha(float left) {
  if (left <= 0.f) return 0.f;
  // With 0.6 s left the factor is 0.45 * 0.5 = 0.225; from 1.2 s upwards it stays at 0.45.
  return PENDING_ALPHA * std::min(1.f, left / FADE_SECONDS);
}

void GestureLineDrawer::Update() {
  if (stopDrawing && stopDrawing()) {
    OnPencilState.Invoke(false);
    EndStroke();
    return;
  }
  if (Pressed()) {
    const Vec3 w = Input::MouseWorldPosition();
    const Vec2 p{w.x, w.y};
    if (!_drawing) {
      _points.clear();
      _drawing = true;
      _points.push_back(p);
      OnPencilState.Invoke(true);
    } else if (_points.empty() || !(_points.back() == p)) {
      // A finger held still adds nothing, so no two neighbouring points are equal.
      _points.push_back(p);
    }
    return;
  }
  OnPencilState.Invoke(false);
  EndStroke();
}

// Ends the stroke without raising OnPencilState, unlike the two endings in Update.
void GestureLineDrawer::OnDisable() { EndStroke(); }

void GestureLineDrawer::AddPendingLines(DrawList& list, const DrawContext& ctx) {
  _pendingDrawn = 0;
  _pendingAlphaDrawn = 0;
  if (lineThickness <= 0.f) return;
  for (const auto& d : _detectors) {
    if (!d || !d->isActiveAndEnabled() || d->PendingStrokes().empty()) continue;
    Color c = lineColor;
    const float fade = PendingAlpha(d->WaitLeft());
    c.a *= ctx.alpha * fade;
    if (c.a <= 0.f) continue;
    for (const auto& stroke : d->PendingStrokes()) {
      // Meshes are reused by position from frame to frame and the list never shrinks. It must grow
      // before the reference below is taken, since a resize can move its elements.
      if (_pendingMeshes.size() <= _pendingDrawn) _pendingMeshes.resize(_pendingDrawn + 1);
      _worldScratch.clear();
      for (Vec2 p : stroke) _worldScratch.push_back(d->ToWorld(p));
      StrokeMesh& mesh = _pendingMeshes[_pendingDrawn++];
      mesh.Update(_worldScratch, lineThickness);
      mesh.AddTo(list, c);
    }
    // With several detectors waiting, the last one painted sets this value.
    _pendingAlphaDrawn = fade;
  }
}

void GestureLineDrawer::AddDrawCommands(DrawList& list, const DrawContext& ctx) {
  AddPendingLines(list, ctx);
  Color c = lineColor;
  c.a *= ctx.alpha;
  if (_points.empty() || c.a <= 0.f || lineThickness <= 0.f) {
    _mesh.Clear();
    return;
  }
  _mesh.Update(_points, lineThickness);
  _mesh.AddTo(list, c);
}

void GestureLineDrawer::EndStroke() {
  _drawing = false;
  _points.clear();
}

DF_WORLD_PART(GestureLineDrawer, WorldStage::Engine) {
  GestureLineDrawer::OnPencilState.Clear();
  GestureLineDrawer::OnDrawerStart.Clear();
}

}  // namespace df
