/*
 * Turns a gesture pattern into pointer events, one list per frame, and plays such lists into the
 * input queue. Each line is first rearranged to start inside the unit square where possible, then
 * resampled at equal distances, then mapped from unit coordinates through the world rectangle to
 * screen points. The frames are plain data, so they can be built whole before FeedStrokeFrames
 * queues them and steps the game.
 */
#include "gameplay/LevelStrokes.h"

#include <algorithm>

#include "engine/render/Camera.h"

namespace df {

// Points evenly spaced along a line (closed: back to its start), `segments` + 1 of them.
std::vector<Vec2> PointsAlongLine(const GestureLine& line, int segments) {
  std::vector<Vec2> pts = line.points;
  if (pts.empty()) return {};
  if (line.closed) pts.push_back(pts.front());
  // acc[i] is the length from the start to point i: (0,0), (3,0), (3,4) give 0, 3, 7.
  std::vector<float> acc{0};
  for (size_t i = 1; i < pts.size(); ++i) acc.push_back(acc.back() + Vec2::Distance(pts[i - 1], pts[i]));
  const float total = acc.back();
  std::vector<Vec2> out;
  // A lone point, or points that all coincide, has no length to divide, so the result is one point
  // instead of `segments` + 1.
  if (total <= 0) return {pts.front()};
  size_t seg = 1;
  for (int k = 0; k <= segments; ++k) {
    // d only grows, so seg never has to move back. With acc 0, 3, 7 and two segments, k = 1 gives
    // d = 3.5, seg = 2 and t = 0.5 / 4 = 0.125.
    const float d = total * static_cast<float>(k) / static_cast<float>(segments);
    while (seg + 1 < pts.size() && acc[seg] < d) ++seg;
    const float len = acc[seg] - acc[seg - 1];
    const float t = len > 0 ? std::clamp((d - acc[seg - 1]) / len, 0.f, 1.f) : 0.f;
    out.push_back(Vec2::Lerp(pts[seg - 1], pts[seg], t));
  }
  return out;
}

namespace {
bool InUnitSquare(Vec2 p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }
}  // namespace

// The line rearranged so that drawing starts on a point inside the drawing area, or empty when
// it has none there.
std::optional<GestureLine> LineStartingInside(const GestureLine& line) {
  if (line.points.empty()) return std::nullopt;
  GestureLine l = line;
  if (!l.closed) {
    if (InUnitSquare(l.points.front())) return l;
    if (InUnitSquare(l.points.back())) {
      std::reverse(l.points.begin(), l.points.end());
      return l;
    }
    return std::nullopt;
  }
  for (size_t i = 0; i < l.points.size(); ++i)
    if (InUnitSquare(l.points[i])) {
      // Rotation keeps the cyclic order, so the outline is the same; PointsAlongLine closes it at
      // the new front.
      std::rotate(l.points.begin(), l.points.begin() + static_cast<std::ptrdiff_t>(i), l.points.end());
      return l;
    }
  return std::nullopt;
}

std::vector<std::vector<PointerEvent>> PatternStrokeFrames(const GesturePattern& pattern, const Rect& r,
                                                           const Camera& camera, int framesPerLine, int pauseFrames) {
  std::vector<std::vector<PointerEvent>> frames;
  framesPerLine = std::max(2, framesPerLine);
  auto screen = [&](Vec2 u) { return camera.WorldToScreenPoint(Vec3{r.x + u.x * r.width, r.y + u.y * r.height, 0}); };
  for (size_t li = 0; li < pattern.lines.size(); ++li) {
    GestureLine line = pattern.lines[li];
    // A line with no usable start inside is still drawn, in its given order.
    if (auto l = LineStartingInside(line)) line = *l;
    const auto pts = PointsAlongLine(line, framesPerLine);
    if (pts.empty()) continue;
    if (li > 0)
      for (int i = 0; i < pauseFrames; ++i) frames.emplace_back();
    frames.push_back({PointerEvent{PointerEventType::Down, PointerEvent::MOUSE_ID, screen(pts.front())}});
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      frames.push_back({PointerEvent{PointerEventType::Move, PointerEvent::MOUSE_ID, screen(pts[i])}});
    // A single-point line gets its press and release at the same place, in two separate frames.
    frames.push_back({PointerEvent{PointerEventType::Up, PointerEvent::MOUSE_ID, screen(pts.back())}});
  }
  return frames;
}

void FeedStrokeFrames(const std::vector<std::vector<PointerEvent>>& frames, const std::function<void()>& step) {
  for (const auto& events : frames) {
    for (const auto& e : events) Input::Queue(e);
    step();
  }
}

}  // namespace df
