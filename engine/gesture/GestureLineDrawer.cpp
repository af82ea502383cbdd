#include "engine/gesture/GestureLineDrawer.h"

#include "engine/assets/TypeRegistry.h"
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
  if (Input::TouchCount() != 1) return false;
  const TouchPhase phase = Input::GetTouch(0).phase;
  return phase != TouchPhase::Ended && phase != TouchPhase::Canceled;
}

void GestureLineDrawer::Start() { OnDrawerStart.Invoke(*this); }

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
      _points.push_back(p);
    }
    return;
  }
  OnPencilState.Invoke(false);
  EndStroke();
}

void GestureLineDrawer::OnDisable() { EndStroke(); }

void GestureLineDrawer::AddDrawCommands(DrawList& list, const DrawContext& ctx) {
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
