#include "gameplay/HintLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace df {

float AngleBetween(Vec2 u, Vec2 v) {
  const float denominator = std::sqrt((u.x * u.x + u.y * u.y) * (v.x * v.x + v.y * v.y));
  if (denominator < 1e-15f) return 0.f;
  const float dot = std::clamp((u.x * v.x + u.y * v.y) / denominator, -1.f, 1.f);
  return std::acos(dot) * (180.f / std::numbers::pi_v<float>);
}

namespace {
// Nearest whole number, halves to even (the current rounding mode is round-to-nearest).
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

void AppendSegment(std::vector<GesturePoint>& out, Vec2 from, Vec2 to, float step) {
  const int m = std::max(1, RoundHalfEven(std::min(Vec2::Distance(from, to) / step, hint_layout::MAX_SEGMENT_STEPS)));
  const Vec2 d = to - from;
  for (int k = 1; k <= m; ++k) out.emplace_back(from + (d * static_cast<float>(k)) / static_cast<float>(m));
}
}  // namespace

std::vector<GesturePoint> ResampleLine(const GestureLine& line) {
  std::vector<GesturePoint> r;
  const auto& pts = line.points;
  if (pts.empty()) return r;
  r.emplace_back(pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) AppendSegment(r, pts[i - 1], pts[i], hint_layout::SEGMENT_STEP);
  if (line.closed) AppendSegment(r, pts.back(), pts.front(), hint_layout::CLOSING_STEP);

  r.front().key = true;
  r.back().key = true;

  const size_t n = r.size();
  const size_t c = line.closed ? 1 : 0;
  if (n + c >= 2) {
    for (size_t i = 0; i + 2 <= n + c; ++i) {
      const size_t j = (i + 1) % n, k = (i + 2) % n;
      if (AngleBetween(r[i].point - r[j].point, r[k].point - r[j].point) < hint_layout::CORNER_ANGLE) r[j].key = true;
    }
  }
  return r;
}

Vec2 GetPoint(const std::vector<GesturePoint>& points, size_t startIndex, size_t endIndex, float length) {
  for (size_t k = startIndex; k <= endIndex && k < points.size(); ++k) {
    if (points[k].totalLength < length) continue;
    if (k == startIndex) return points[k].point;
    const float l0 = points[k - 1].totalLength, l1 = points[k].totalLength;
    const float t = l1 > l0 ? std::clamp((length - l0) / (l1 - l0), 0.f, 1.f) : 0.f;
    return Vec2::Lerp(points[k - 1].point, points[k].point, t);
  }
  return {0, 0};
}

std::vector<Vec2> LayoutHintPoints(const GesturePattern& pattern, Vec2 size, float resultScale, float maxPointDist) {
  // The resampled lines run along the corners' segments, so their length is the polylines'.
  auto scaled = [&](Vec2 a, Vec2 b) { return Vec2::Distance({a.x * size.x, a.y * size.y}, {b.x * size.x, b.y * size.y}) * resultScale; };
  float total = 0;
  for (const auto& line : pattern.lines) {
    for (size_t i = 1; i < line.points.size(); ++i) total += scaled(line.points[i - 1], line.points[i]);
    if (line.closed && line.points.size() > 1) total += scaled(line.points.back(), line.points.front());
  }
  if (maxPointDist > 0 && total / maxPointDist > hint_layout::MAX_SPACED_MARKERS)
    maxPointDist = total / hint_layout::MAX_SPACED_MARKERS;

  std::vector<Vec2> markers;
  for (const auto& line : pattern.lines) {
    const auto resampled = ResampleLine(line);
    std::vector<GesturePoint> p;
    p.reserve(resampled.size());
    for (const auto& r : resampled) {
      GesturePoint g({(r.point.x - 0.5f) * size.x, (r.point.y - 0.5f) * size.y}, r.key);
      if (!p.empty()) g.totalLength = p.back().totalLength + Vec2::Distance(p.back().point, g.point) * resultScale;
      p.push_back(g);
    }
    // A dot (a line without length) is tapped, not traced: one marker shows where.
    if (!p.empty() && p.back().totalLength <= 0) {
      markers.push_back(p.front().point);
      continue;
    }
    if (p.size() < 2) continue;

    size_t s = 0;
    for (size_t e = 1; e < p.size(); ++e) {
      if (!p[e].key) continue;
      const float len = p[e].totalLength - p[s].totalLength;
      // Without a usable spacing only the key points get markers (a bad setting must not
      // turn into an endless or undefined marker count).
      const int m = maxPointDist > 0 ? static_cast<int>(std::min(std::ceil(len / maxPointDist), hint_layout::MAX_STRETCH_MARKERS))
                                     : (len > 0 ? 1 : 0);
      if (m < 1) continue;  // no length between the two key points: keep the stretch's start
      for (int j = s > 0 ? 1 : 0; j <= m; ++j) {
        // The last marker of a stretch is its key point: computed as start + len * m / m it can
        // land an ulp past the stretch, where no point reaches it and the marker would fall to (0, 0).
        const float at = j == m ? p[e].totalLength : p[s].totalLength + len * static_cast<float>(j) / static_cast<float>(m);
        markers.push_back(GetPoint(p, s, e, at));
      }
      s = e;
    }
  }
  return markers;
}

}  // namespace df
