// Stroke features: thinning of touch noise, resampling, turning, corners, direction of travel
// and the closing of a loop, computed once per stroke for every pattern.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gesture/GestureMatcherDetail.h"

namespace df {
namespace gesture_detail {
namespace {

// How many points of the stroke to keep as a loop: up to the point, in its last quarter, that
// comes closest to where it began. A player closing a loop rarely lifts exactly at the start.
// seg[i - 1] is the length from point i - 1 to point i.
size_t LoopEnd(std::span<const Vec2> pts, std::span<const float> seg) {
  const size_t n = pts.size();
  if (n < 3) return n;
  float total = 0;
  for (size_t i = 1; i < n; ++i) total += seg[i - 1];
  const float from = total * (1.f - MAX_OVERSHOOT);
  // The first point whose length walked reaches `from`, summed as the walk goes.
  size_t first = n - 1;
  float cum = 0;
  for (size_t i = 1; i < n; ++i) {
    cum += seg[i - 1];
    if (cum >= from) {
      first = i;
      break;
    }
  }
  size_t best = n - 1;
  float bestD = Dist(pts.back(), pts.front());
  for (size_t i = n - 1; i > 1 && i >= first; --i) {
    const float d = Dist(pts[i], pts.front());
    if (d < bestD) bestD = d, best = i;
  }
  return best + 1;
}

// Points evenly spaced along the path, its segment lengths given (seg[i - 1] from point i - 1 to
// i; a closed path's last segment, back to the start, is `closing`); with `half`, also the points
// half a step further on each, from the same walk.
void Resample(std::span<const Vec2> points, std::span<const float> seg, bool closed, float closing, GestureSamples& out,
              GestureSamples* half = nullptr) {
  if (points.empty()) {
    out.fill(Vec2{});
    if (half) half->fill(Vec2{});
    return;
  }
  const size_t n = points.size(), last = closed ? n : n - 1;
  auto at = [&](size_t i) { return points[i == n ? 0 : i]; };
  auto length = [&](size_t i) { return i == n ? closing : seg[i - 1]; };
  double total = 0;
  for (size_t i = 1; i <= last; ++i) total += length(i);
  if (total < 1e-9) {
    out.fill(points.front());
    if (half) half->fill(points.front());
    return;
  }
  // Targets every `step` (or every half step, the odd ones for `half`).
  const int per = half ? 2 : 1, targets = per * N;
  const double step = (closed ? total / N : total / (N - 1)) / per;
  auto put = [&](int m, Vec2 v) { (m % per == 0 ? out : *half)[m / per] = v; };
  put(0, points.front());
  int filled = 1;
  double walked = 0;  // length of the path before segment i
  for (size_t i = 1; i <= last && filled < targets; ++i) {
    const Vec2 a = at(i - 1), b = at(i);
    const double d = length(i);
    while (filled < targets && filled * step <= walked + d) {
      const float t = d > 0 ? static_cast<float>((filled * step - walked) / d) : 0.f;
      put(filled++, Vec2::Lerp(a, b, t));
    }
    walked += d;
  }
  // Rounding can leave the last sample of an open line unset (and the last half one lies past it).
  while (filled < targets) put(filled++, points.back());
}

}  // namespace

// atan2 in degrees from a polynomial (error about 1e-3 degrees): the library call was a tenth of
// a recognition.
float Atan2Deg(float y, float x) {
  const float ax = std::abs(x), ay = std::abs(y);
  const float hi = std::max(ax, ay);
  if (hi == 0) return 0;
  const float z = std::min(ax, ay) / hi, z2 = z * z;
  float a = z * (0.99997726f + z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
  if (ay > ax) a = std::numbers::pi_v<float> / 2 - a;
  if (x < 0) a = std::numbers::pi_v<float> - a;
  if (y < 0) a = -a;
  return a * (180.f / std::numbers::pi_v<float>);
}

// How far the line turns around each sample, looking TURN_SPAN samples back and ahead; ends
// of open lines look as far as they can. A loop left open is drawn only up to sample `drawn`:
// the turn is taken around what was drawn, across the gap, and the samples the closing invents
// on the gap turn nothing.
void Turning(const GestureSamples& pts, bool closed, std::array<float, N>& out, int drawn, int span) {
  const int cycle = closed ? drawn : N;
  for (int i = 0; i < N; ++i) {
    if (i >= cycle) {
      out[i] = 0;
      continue;
    }
    int a = i - span, b = i + span;
    if (closed) a = (a + cycle) % cycle, b %= cycle;
    else a = std::max(a, 0), b = std::min(b, N - 1);
    const Vec2 d1 = pts[i] - pts[a], d2 = pts[b] - pts[i];
    const bool ok = (d1.x != 0 || d1.y != 0) && (d2.x != 0 || d2.y != 0);
    out[i] = ok ? Atan2Deg(d1.x * d2.y - d1.y * d2.x, d1.x * d2.x + d1.y * d2.y) : 0.f;
  }
}

// Samples where the turning peaks at a corner.
void Corners(const std::array<float, N>& turning, bool closed, std::array<bool, N>& out) {
  for (int i = 0; i < N; ++i) {
    const float a = std::abs(turning[i]);
    // The ends of an open line are no corners: a pen landing or lifting often hooks there.
    bool peak = a >= CORNER_TURN && (closed || (i > END_SAMPLES && i < N - 1 - END_SAMPLES));
    for (int d = -TURN_SPAN; d <= TURN_SPAN && peak; ++d) {
      const int j = closed ? (i + d + N) % N : std::clamp(i + d, 0, N - 1);
      if (j != i && (std::abs(turning[j]) > a || (std::abs(turning[j]) == a && j < i))) peak = false;
    }
    out[i] = peak;
  }
}

// Direction of travel around each sample (unit length; zero where the pen stood still),
// HEADING_SPAN samples back and ahead.
void Headings(const GestureSamples& pts, bool closed, GestureSamples& out) {
  for (int i = 0; i < N; ++i) {
    int a = i - HEADING_SPAN, b = i + HEADING_SPAN;
    if (closed) a = (a + N) % N, b %= N;
    else a = std::max(a, 0), b = std::min(b, N - 1);
    const Vec2 d = pts[b] - pts[a];
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    out[i] = l > 1e-9f ? d / l : Vec2{};
  }
}

void Describe(StrokeSamples& s, bool closed, int span) {
  Turning(s.pts, closed, s.turning, s.drawn, span);
  Corners(s.turning, closed, s.corner);
  Headings(s.pts, closed, s.heading);
  Vec2 c{};
  for (Vec2 p : s.pts) c += p;
  c = c / static_cast<float>(N);
  float ss = 0;
  for (Vec2 p : s.pts) ss += Dist2(p, c);
  const float r = std::max(std::sqrt(ss / N), 1e-6f);
  s.centroid = c;
  for (int i = 0; i < N; ++i) s.unit[i] = (s.pts[i] - c) / r;
}

// Points within touch noise of the last one kept go; the last point stays, in place of a kept one
// it lies within noise of.
size_t Thin(std::span<const Vec2> raw, Vec2* kept) {
  size_t n = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (n == 0 || Dist2(kept[n - 1], raw[i]) >= JITTER * JITTER) kept[n++] = raw[i];
    else if (i + 1 == raw.size()) kept[n > 1 ? n - 1 : n++] = raw[i];
  }
  return n;
}

std::vector<Vec2> Thinned(std::span<const Vec2> raw) {
  std::vector<Vec2> out(raw.size());
  out.resize(Thin(raw, out.data()));
  return out;
}

}  // namespace gesture_detail

using namespace gesture_detail;

void ResamplePolyline(std::span<const Vec2> points, bool closed, GestureSamples& out) {
  std::vector<float> seg(points.size() > 1 ? points.size() - 1 : 0);
  for (size_t i = 1; i < points.size(); ++i) seg[i - 1] = Dist(points[i - 1], points[i]);
  Resample(points, seg, closed, points.empty() ? 0.f : Dist(points.back(), points.front()), out);
}

PreparedStroke GestureMatcher::Prepare(std::span<const Vec2> raw) {
  PreparedStroke s;
  // A tap is judged on what the finger did, before the noise is thinned.
  float rawLength = 0;
  Vec2 mean{};
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0) rawLength += Dist(raw[i - 1], raw[i]);
    mean += raw[i];
  }
  if (!raw.empty()) s.tapPoint = mean / static_cast<float>(raw.size());
  s.tap = rawLength < GESTURE_TAP_LENGTH;
  // Points within touch noise of the last one kept go; the last point stays, in place of a kept
  // one it lies within noise of.
  constexpr size_t ON_STACK = 512;
  Vec2 stackPts[ON_STACK];
  std::vector<Vec2> heapPts;
  Vec2* kept = stackPts;
  if (raw.size() > ON_STACK) heapPts.resize(raw.size()), kept = heapPts.data();
  size_t n = 0;
  if (s.tap) {
    std::copy(raw.begin(), raw.end(), kept);
    n = raw.size();
  } else {
    n = Thin(raw, kept);
  }
  const std::span<const Vec2> points(kept, n);
  // Each segment's length once, for both resamplings and the loop's end; on the stack for the
  // strokes a touch screen makes.
  float stackSeg[ON_STACK];
  std::vector<float> heapSeg;
  const size_t segs = points.size() > 1 ? points.size() - 1 : 0;
  float* segData = stackSeg;
  if (segs > ON_STACK) heapSeg.resize(segs), segData = heapSeg.data();
  const std::span<float> seg(segData, segs);
  for (size_t i = 1; i < points.size(); ++i) s.length += seg[i - 1] = Dist(points[i - 1], points[i]);
  // On a small drawing the samples lie so close that touch noise still turns them: turning is
  // looked at over at least MIN_TURN_CHORD either way.
  const int span = s.length > 0 ? std::clamp(static_cast<int>(std::ceil(MIN_TURN_CHORD * (N - 1) / s.length)), TURN_SPAN, MAX_TURN_SPAN) : TURN_SPAN;
  GestureSamples half;
  Resample(points, seg, false, 0, s.open.pts, &half);
  Describe(s.open, false, span);
  Turning(half, false, s.open.halfTurning, N, span);
  const std::span<const Vec2> loop = points.first(LoopEnd(points, seg));
  if (!loop.empty()) s.closeGap = Dist(loop.front(), loop.back());
  const std::span<const float> loopSeg = std::span<const float>(seg).first(loop.empty() ? 0 : loop.size() - 1);
  Resample(loop, loopSeg, true, s.closeGap, s.closed.pts, &half);
  // Samples past the drawn length lie on the gap the closing bridges; too few drawn ones to turn
  // around and the loop is taken as it is.
  float drawnLength = 0;
  for (float d : loopSeg) drawnLength += d;
  const float step = (drawnLength + s.closeGap) / N;
  if (step > 0 && s.closeGap > 0) {
    const int drawn = std::min(N, static_cast<int>(drawnLength / step) + 1);
    if (drawn > 2 * TURN_SPAN + 2) s.closed.drawn = drawn;
  }
  Describe(s.closed, true, span);
  int drawnHalf = N;
  if (s.closed.drawn < N) drawnHalf = std::clamp(static_cast<int>(drawnLength / step - 0.5f) + 1, 2 * TURN_SPAN + 2, N);
  Turning(half, true, s.closed.halfTurning, drawnHalf, span);
  return s;
}

}  // namespace df
