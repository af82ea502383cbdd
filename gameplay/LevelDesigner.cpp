/*
 * Turns mouse strokes into the pattern lines of a level's gesture triggers and saves them to the
 * level file. Each frame Update first makes sure the triggers are attached, then handles keys and
 * the mouse. A finished stroke moves from world units into the unit square of the chosen trigger's
 * area, and drawing maps it back the same way. Area, Select and the drawing code share the chosen
 * index, which is valid only once Attach has filled the trigger list.
 */
#include "gameplay/LevelDesigner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/PatternFile.h"

namespace df {
namespace {
constexpr Color CHOSEN{0.85f, 0.33f, 0.31f, 0.9f};  // the red accent
constexpr Color OTHER{0.6f, 0.6f, 0.6f, 0.7f};
constexpr Color DRAWN{0.29f, 0.56f, 0.89f, 0.95f};  // the blue of the palette
constexpr float OUTLINE = 6.f;
constexpr float LINE = 10.f;
constexpr float DOT = 14.f;

// Sums the distances between neighbouring points; an empty list or a single point gives 0, so a
// plain click counts as a dot.
float Length(const std::vector<Vec2>& pts) {
  float len = 0;
  for (size_t i = 1; i < pts.size(); ++i) len += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return len;
}
}  // namespace

bool LevelDesigner::Attach() {
  // Update calls this every frame, so a filled list ends the work here; until the level is there,
  // it simply tries again next frame.
  if (!_triggers.empty()) return true;
  GameController* c = GameController::instance;
  BaseLevel* level = c ? c->currentLevel.Get() : nullptr;
  if (!level || level->GestureTriggers().empty()) return false;
  for (const auto& t : level->GestureTriggers()) {
    if (!t || !t->Detector()) continue;
    // The designer's strokes are the pattern, not a try at it.
    t->Detector()->SetEnabled(false);
    _triggers.push_back(t);
  }
  if (_triggers.empty()) return false;
  Log::Info("Designing " + levelFile + ": draw the fix; tab: next trigger, c: close the last line, "
            "backspace: take it back, s: save and check");
  Select(0);
  return true;
}

void LevelDesigner::Select(size_t index) {
  // Wraps round: with 3 triggers, index 3 selects 0. The list must not be empty, or the modulo
  // divides by zero.
  _selected = index % _triggers.size();
  GestureTrigger* t = _triggers[_selected].Get();
  const GesturePattern* pattern = t->HintPattern();
  // The trigger's own id wins; the hint pattern's id is used only when that is empty, and with
  // neither the id stays empty.
  _patternId = !t->idGesture.empty() ? t->idGesture : (pattern ? pattern->id : std::string());
  _lines.clear();
  Log::Info("Trigger '" + t->gameObject()->name + "', pattern '" + _patternId + "'");
}

Rect LevelDesigner::Area() const {
  const GestureTrigger* t = _triggers[_selected].Get();
  return t && t->Detector() ? t->Detector()->DetectionRect() : Rect{};
}

void LevelDesigner::FinishStroke() {
  _drawing = false;
  const Rect area = Area();
  const float side = std::max(area.width, area.height);
  if (_stroke.empty() || area.width <= 0 || area.height <= 0) return;
  // Both limits scale with the larger side: for a 400 by 500 area, a stroke shorter than 10 units
  // becomes one point, and a longer one is simplified with a tolerance of 5.
  std::vector<Vec2> pts = Length(_stroke) < DOT_LENGTH * side ? std::vector<Vec2>{_stroke.front()}
                                                                 : SimplifyLine(_stroke, SIMPLIFY_TOLERANCE * side);
  GestureLine line;
  // With area.x 100 and width 400, x 300 is stored as 0.5. Points outside the area are not
  // clamped, so they fall below 0 or above 1.
  for (Vec2 p : pts) line.points.push_back({(p.x - area.x) / area.width, (p.y - area.y) / area.height});
  _lines.push_back(std::move(line));
  _stroke.clear();
  Log::Info("Line " + std::to_string(_lines.size()) + ": " + std::to_string(_lines.back().points.size()) + " points");
}

void LevelDesigner::Save() {
  std::string why;
  auto text = files::Read(levelFile, &why, size_t{16} << 20);
  if (!text) {
    _lastResult = "cannot read " + levelFile + (why.empty() ? "" : ": " + why);
  } else if (!ReplacePatternLines(*text, _patternId, _lines, &why)) {
    _lastResult = "not saved: " + why;
  } else if (!files::WriteAtomic(levelFile, *text, &why)) {
    _lastResult = "cannot write " + levelFile + ": " + why;
  } else {
    // Counted once the file is written, before the checker runs, so a bad verdict still counts as
    // a save.
    ++_saves;
    Log::Info("Saved pattern '" + _patternId + "' (" + std::to_string(_lines.size()) + " lines) into " + levelFile);
    _lastResult = runChecker ? runChecker() : std::string();
    if (!_lastResult.empty()) Log::Info(_lastResult);
    return;
  }
  Log::Error(_lastResult);
}

void LevelDesigner::Update() {
  if (!Attach() || !_triggers[_selected]) return;
  if (Input::KeyPressed("tab")) Select(_selected + 1);
  if (Input::KeyPressed("backspace") && !_lines.empty()) _lines.pop_back();
  if (Input::KeyPressed("c") && !_lines.empty()) _lines.back().closed = !_lines.back().closed;
  if (Input::GetMouseButtonDown(0)) {
    _drawing = true;
    _stroke.clear();
  }
  if (_drawing && Input::GetMouseButton(0)) {
    const Vec3 w = Input::MouseWorldPosition();
    // Distance is measured from the last kept point, so a resting mouse adds nothing while slow
    // movement still adds up to a new point.
    if (_stroke.empty() || std::hypot(w.x - _stroke.back().x, w.y - _stroke.back().y) >= 1.f)
      _stroke.push_back({w.x, w.y});
  }
  // Comes before the save key, so a stroke released in the same frame is included in the save.
  if (_drawing && !Input::GetMouseButton(0)) FinishStroke();
  if (Input::KeyPressed("s")) {
    if (_lines.empty()) {
      _lastResult = "nothing drawn yet";
      Log::Error(_lastResult);
    } else {
      Save();
    }
  }
}

void LevelDesigner::AddDrawCommands(DrawList& list, const DrawContext&) {
  // Polylines of this frame: every area's outline, then the drawn lines.
  _shapes.clear();
  std::vector<Color> colors;
  std::vector<float> widths;
  for (size_t i = 0; i < _triggers.size(); ++i) {
    if (!_triggers[i] || !_triggers[i]->Detector()) continue;
    const Rect r = _triggers[i]->Detector()->DetectionRect();
    // Five points, the first corner repeated, so the open polyline closes into a rectangle.
    _shapes.push_back({r.Min(), {r.x + r.width, r.y}, r.Max(), {r.x, r.y + r.height}, r.Min()});
    colors.push_back(i == _selected ? CHOSEN : OTHER);
    widths.push_back(OUTLINE);
  }
  if (!_triggers.empty()) {
    const Rect area = Area();
    for (const auto& line : _lines) {
      std::vector<Vec2> pts;
      for (Vec2 p : line.points) pts.push_back({area.x + p.x * area.width, area.y + p.y * area.height});
      if (line.closed && pts.size() > 2) pts.push_back(pts.front());
      if (pts.size() == 1) pts.push_back({pts[0].x + 0.5f, pts[0].y});  // a dot: a short round-capped dash
      _shapes.push_back(std::move(pts));
      colors.push_back(DRAWN);
      // Tests the stored line, because a dot's polyline already has a second point by now.
      widths.push_back(line.points.size() == 1 ? DOT : LINE);
    }
  }
  // Grows but never shrinks, so meshes are reused across frames; only the first _shapes.size() of
  // them are updated and drawn.
  if (_meshes.size() < _shapes.size()) _meshes.resize(_shapes.size());
  for (size_t i = 0; i < _shapes.size(); ++i) {
    _meshes[i].Clear();
    _meshes[i].Update(_shapes[i], widths[i]);
    _meshes[i].AddTo(list, colors[i]);
  }
}

}  // namespace df
