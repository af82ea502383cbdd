/*
 * Draws a pattern as a hand might, giving timed strokes with random errors, and also makes
 * scribbles that follow no pattern. HumanStrokes picks one placement for the whole drawing and
 * shuffles the lines; DrawLine then places each, shapes its corners, turns it into a dense path
 * and samples that path at a varying pen speed. Randomness comes only from the caller's generator,
 * so adding, removing or reordering a draw changes everything after it for the same seed.
 */
#include "engine/gesture/HumanStroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace df {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TAU = 2 * PI;

float Uniform(std::mt19937& rng, float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
int UniformInt(std::mt19937& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
bool Chance(std::mt19937& rng, float p) { return Uniform(rng, 0, 1) < p; }
// The square root spreads the points evenly over the area; a plain uniform radius would crowd them
// at the centre. A draw of 0.25 gives half the radius, so a quarter of the points fall in the
// inner half, which is a quarter of the disc.
Vec2 InDisc(std::mt19937& rng, float radius) {
  const float r = radius * std::sqrt(Uniform(rng, 0, 1)), a = Uniform(rng, 0, TAU);
  return {r * std::cos(a), r * std::sin(a)};
}
Vec2 Rotate(Vec2 v, float a) { return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)}; }
// A vector too short to have a direction gives +x, so repeated points cause no division by zero.
Vec2 Normalized(Vec2 v) {
  const float l = v.Length();
  return l > 1e-9f ? v / l : Vec2{1, 0};
}

// A polyline walked by arc length; positions past either end go on around a closed loop.
class PathWalker {
 public:
  PathWalker(std::vector<Vec2> pts, bool closed) : _pts(std::move(pts)), _closed(closed) {
    // The start is repeated at the end, so the closing segment has a length too and the indices
    // PositionOf takes stay as they were.
    if (_closed && !_pts.empty()) _pts.push_back(_pts.front());
    _cum.assign(_pts.size(), 0.f);
    for (size_t i = 1; i < _pts.size(); ++i) _cum[i] = _cum[i - 1] + Vec2::Distance(_pts[i - 1], _pts[i]);
  }
  float Length() const { return _cum.empty() ? 0.f : _cum.back(); }
  Vec2 At(float s) const {
    const float L = Length();
    if (_pts.size() < 2 || L <= 0) return _pts.empty() ? Vec2{} : _pts.front();
    // fmod keeps the sign of its argument, hence the added L and the second fmod: with L = 10, -3
    // becomes 7 and 12 becomes 2.
    if (_closed) s = std::fmod(std::fmod(s, L) + L, L);
    s = std::clamp(s, 0.f, L);
    size_t i = static_cast<size_t>(std::upper_bound(_cum.begin(), _cum.end(), s) - _cum.begin());
    // At s equal to the full length upper_bound runs off the end; the clamp brings it back to the
    // last segment.
    i = std::clamp<size_t>(i, 1, _pts.size() - 1);
    const float seg = _cum[i] - _cum[i - 1];
    return Vec2::Lerp(_pts[i - 1], _pts[i], seg > 0 ? (s - _cum[i - 1]) / seg : 0.f);
  }
  /// Arc position of vertex i of the polyline given to the constructor.
  float PositionOf(size_t i) const { return _cum[std::min(i, _cum.size() - 1)]; }

 private:
  std::vector<Vec2> _pts;
  bool _closed;
  std::vector<float> _cum;
};

// Smooth 2D wander over u in [0, 1] whose peak is about `peak`.
class Wobble {
 public:
  Wobble(std::mt19937& rng, float peak) {
    for (auto& c : _c) {
      c.fx = Uniform(rng, 0.3f, 2.5f), c.fy = Uniform(rng, 0.3f, 2.5f);
      c.px = Uniform(rng, 0, TAU), c.py = Uniform(rng, 0, TAU);
      c.ax = Uniform(rng, 0.2f, 1.f), c.ay = Uniform(rng, 0.2f, 1.f);
    }
    // The peak of a sum of random sines is not known beforehand, so it is measured at 101 points.
    // Scaled by it, the larger coordinate peaks there at between half and all of `peak`.
    float mx = 0;
    for (int i = 0; i <= 100; ++i) {
      const Vec2 v = Raw(static_cast<float>(i) / 100.f);
      mx = std::max({mx, std::abs(v.x), std::abs(v.y)});
    }
    _scale = mx > 0 ? peak * Uniform(rng, 0.5f, 1.f) / mx : 0.f;
  }
  Vec2 At(float u) const { return Raw(u) * _scale; }

 private:
  Vec2 Raw(float u) const {
    Vec2 v;
    for (const auto& c : _c) v += Vec2{c.ax * std::sin(TAU * c.fx * u + c.px), c.ay * std::sin(TAU * c.fy * u + c.py)};
    return v;
  }
  struct Comp {
    float fx, fy, px, py, ax, ay;
  };
  Comp _c[3]{};
  float _scale = 0;
};

// Where the whole drawing goes: the hand's error for this one attempt.
struct Placement {
  // `angle` and `axis` are in radians; `axis` is the direction along which the drawing is
  // stretched.
  Vec2 centre, shift;
  float scale, angle, axis, stretch;
  Vec2 Apply(Vec2 p) const {
    // The drawing is turned so that the stretch axis lies along x, stretched one way and squeezed
    // the other by the same factor, which keeps its area, then turned back with the attempt's own
    // angle added.
    Vec2 d = Rotate(p - centre, -axis);
    d = {d.x * stretch, d.y / stretch};
    d = Rotate(d, axis + angle) * scale;
    return centre + shift + d;
  }
};

// Standard normal distribution function; DrawLine uses it on the logarithm of time to get the
// share of a speed pulse already covered.
float NormalCdf(float z) { return 0.5f * std::erfc(-z / std::numbers::sqrt2_v<float>); }

// Corners of a polyline (turning by more than `minTurnDeg`), rounded or overshot as a hand
// does; `corners` receives the vertex index in the new line where each corner now is.
std::vector<Vec2> ShapeCorners(const std::vector<Vec2>& pts, bool closed, std::mt19937& rng, const HumanHandDef& hand,
                               std::vector<size_t>& corners) {
  const size_t n = pts.size();
  std::vector<Vec2> out;
  for (size_t i = 0; i < n; ++i) {
    const bool interior = closed || (i > 0 && i + 1 < n);
    if (!interior || n < 3) {
      out.push_back(pts[i]);
      continue;
    }
    const Vec2 prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n], v = pts[i];
    const Vec2 din = Normalized(v - prev), dout = Normalized(next - v);
    // 0 degrees is straight on, 180 is straight back. Rounding can push the dot product just past
    // 1, where acos gives NaN, hence the clamp.
    const float turn = std::acos(std::clamp(din.x * dout.x + din.y * dout.y, -1.f, 1.f)) * 180.f / PI;
    if (turn < 35.f) {
      out.push_back(v);
      continue;
    }
    const float lin = Vec2::Distance(prev, v), lout = Vec2::Distance(v, next);
    if (Chance(rng, hand.cornerHookChance)) {
      // Overshot: past the corner, then straight on to the next point.
      out.push_back(v + din * (Uniform(rng, 0.3f, 1.f) * hand.hookShare * lin));
      // The overshoot point replaces the vertex, so it is where the pen now turns.
      corners.push_back(out.size() - 1);
    } else if (Chance(rng, 0.75f)) {
      // A pen turning back on itself stops there (a cusp, where one speed pulse ends and the
      // next begins), so the sharpest corners are rounded least.
      const float sharpness = std::clamp((180.f - turn) / 60.f, 0.f, 1.f);
      // The factor is 1 for turns up to 120 degrees, 0.5 at 150 and 0 at 180, where all five
      // points below fall on the vertex. The shorter side limits the radius.
      const float r = Uniform(rng, 0.f, hand.cornerRounding) * sharpness * std::min(lin, lout);
      const Vec2 a = v - din * r, b = v + dout * r;
      // A quadratic curve from a to b pulled towards v; its middle point, k = 2, is recorded as
      // the corner.
      for (int k = 0; k <= 4; ++k) {
        const float t = static_cast<float>(k) / 4;
        out.push_back(a * ((1 - t) * (1 - t)) + v * (2 * t * (1 - t)) + b * (t * t));
        if (k == 2) corners.push_back(out.size() - 1);
      }
    } else {
      out.push_back(v);
      corners.push_back(out.size() - 1);
    }
  }
  return out;
}

std::vector<Vec2> DrawLine(const GestureLine& line, const Placement& place, float size, std::mt19937& rng,
                           const HumanHandDef& hand, double& duration) {
  std::normal_distribution<float> sensor(0, hand.sensorNoise);
  // `duration` is left untouched here, so the caller has to set it first.
  if (line.points.empty()) return {};

  // The line as this attempt draws it: placed, then moved and sized a little on its own.
  std::vector<Vec2> pts;
  for (Vec2 p : line.points) pts.push_back(place.Apply(p));
  Vec2 lc{};
  for (Vec2 p : pts) lc += p;
  lc = lc / static_cast<float>(pts.size());
  const Vec2 lineShift = InDisc(rng, hand.lineOffsetShare * size);
  const float lineScale = 1 + Uniform(rng, -hand.lineSizeVariation, hand.lineSizeVariation);
  // Each line is scaled about its own mean point, so its size error does not also move it.
  for (Vec2& p : pts) p = lc + (p - lc) * lineScale + lineShift;

  float length = 0;
  for (size_t i = 1; i < pts.size(); ++i) length += Vec2::Distance(pts[i - 1], pts[i]);
  if (line.closed && pts.size() > 1) length += Vec2::Distance(pts.back(), pts.front());
  if (length < 0.02f) {
    // A dot: a tap, a sample or three close together.
    std::normal_distribution<float> tap(0, hand.tapNoise);
    // After the scaling and shift above, the mean of the points is lc + lineShift.
    const Vec2 at = lc + lineShift + Vec2{tap(rng), tap(rng)};
    std::vector<Vec2> out{at};
    for (int k = UniformInt(rng, 0, 2); k > 0; --k) out.push_back(at + Vec2{sensor(rng), sensor(rng)});
    duration = Uniform(rng, 0.05f, 0.12f);
    return out;
  }

  // Reversed before the corners are shaped, so their indices follow the drawn direction. A closed
  // line gets its direction from the sign of its span instead.
  if (!line.closed && Chance(rng, 0.5f)) std::reverse(pts.begin(), pts.end());
  std::vector<size_t> cornerIdx;
  std::vector<Vec2> shaped = ShapeCorners(pts, line.closed, rng, hand, cornerIdx);

  float from = 0, to = 0;
  std::vector<float> cornerPos;
  if (line.closed) {
    PathWalker walk(shaped, true);
    const float L = walk.Length();
    for (size_t c : cornerIdx) cornerPos.push_back(walk.PositionOf(c));
    from = Uniform(rng, 0, L);
    // With a loopError of 0.05 the pen walks 95% to 105% of the loop, leaving a gap or running
    // over its own start.
    const float span = L * (1 + Uniform(rng, -hand.loopError, hand.loopError));
    to = from + (Chance(rng, 0.5f) ? span : -span);
    PathWalker path(shaped, true);
    // Corners as distances walked from the start, in the walking direction.
    std::vector<float> pieces;
    const float dir = to > from ? 1.f : -1.f;
    for (float c : cornerPos)
      for (float k = -1; k <= 1; ++k) {
        // Each corner is tried a lap earlier, as it is and a lap later. With L = 10, a start at 8
        // and a corner at 1, walking forward, k = 0 gives -7 and k = 1 gives 3, which is kept.
        const float walked = (c + k * L - from) * dir;
        if (walked > 0.02f * L && walked < std::abs(to - from) - 0.02f * L) pieces.push_back(walked);
      }
    // Laps and direction mix up the order, and the pulses below need ascending distances.
    std::sort(pieces.begin(), pieces.end());
    cornerPos = pieces;
    shaped.clear();
    const int dense = 200;
    // Vertex indices mean nothing after this resampling, which is why the corners were turned into
    // distances first.
    for (int k = 0; k <= dense; ++k) shaped.push_back(path.At(from + (to - from) * static_cast<float>(k) / dense));
  } else {
    // Ends stopped short or run on along their direction.
    // As far as the hand strays, not as long as the line: a long zigzag ends no further off.
    const float reach = std::min(PathWalker(shaped, false).Length(), size);
    // A positive error lengthens that end, a negative one cuts it short.
    const float e0 = Uniform(rng, -hand.endError, hand.endError) * reach;
    const float e1 = Uniform(rng, -hand.endError, hand.endError) * reach;
    std::vector<Vec2> ext = shaped;
    if (e0 > 0 && ext.size() >= 2) ext.insert(ext.begin(), ext[0] + Normalized(ext[0] - ext[1]) * e0);
    if (e1 > 0 && ext.size() >= 2) ext.push_back(ext.back() + Normalized(ext.back() - ext[ext.size() - 2]) * e1);
    // A vertex inserted at the front moves every corner index up by one.
    const size_t offset = e0 > 0 ? 1 : 0;
    PathWalker path(ext, false);
    const float L = path.Length();
    from = e0 < 0 ? -e0 : 0;
    to = L - (e1 < 0 ? -e1 : 0);
    for (size_t c : cornerIdx) {
      // Corners lying in a part cut off at either end are dropped.
      const float walked = path.PositionOf(c + offset) - from;
      if (walked > 0 && walked < to - from) cornerPos.push_back(walked);
    }
    shaped.clear();
    const int dense = 200;
    for (int k = 0; k <= dense; ++k) shaped.push_back(path.At(from + (to - from) * static_cast<float>(k) / dense));
  }
  PathWalker path(shaped, false);
  // Measured again because the chords between dense points cut corners, so it can be a little less
  // than to - from.
  const float L = path.Length();

  // Speed: one lognormal pulse per piece between corners, each starting before the last ends.
  struct Pulse {
    // `d` is the distance the pulse covers and `t0` its start in seconds; half of `d` is covered
    // exp(mu) seconds after `t0`, and `sigma` is the spread of the logarithm of time.
    float d, t0, mu, sigma;
  };
  std::vector<Pulse> pulses;
  std::vector<float> cuts = cornerPos;
  cuts.push_back(L);
  // The first pulse starts just before time 0, so the pen is already under way at the first
  // sample.
  float prevCut = 0, t0 = -0.01f;
  for (float cut : cuts) {
    // The last corner can lie past the remeasured L; the floor keeps a negative distance out of
    // the square root and out of the walk.
    const float d = std::max(cut - prevCut, 1e-6f);
    // Time grows with the square root of distance, so longer pieces are drawn faster. Before the
    // random factor a piece as long as the drawing takes 0.38 s, and one a quarter as long 0.23 s.
    const float T = (0.08f + 0.3f * std::sqrt(d / std::max(size, 0.02f))) * Uniform(rng, 0.6f, 1.5f);
    const Pulse p{d, t0, std::log(T), Uniform(rng, 0.2f, 0.4f)};
    pulses.push_back(p);
    t0 += std::exp(p.mu) * Uniform(rng, 0.6f, 1.1f);
    prevCut = cut;
  }
  float end = 0;
  // At 2.5 sigma past its median a pulse has covered about 99.4% of its distance. Dividing by
  // `total` makes up the rest, so the last sample reaches the end of the path.
  for (const Pulse& p : pulses) end = std::max(end, p.t0 + std::exp(p.mu + 2.5f * p.sigma));
  auto walked = [&](float t) {
    float s = 0;
    // Pulses add up, so where two overlap the pen slows at the corner without having to stop.
    for (const Pulse& p : pulses)
      if (t > p.t0) s += p.d * NormalCdf((std::log(t - p.t0) - p.mu) / p.sigma);
    return s;
  };
  const float total = std::max(walked(end), 1e-6f);
  duration = end;

  const Wobble drift(rng, hand.drift * size);
  const float tremorAmp = hand.tremor * size * Uniform(rng, 0.3f, 1.f);
  // The tremor runs in cycles per second of real time, while the drift above is spread over the
  // whole stroke however long it takes.
  const float fx = Uniform(rng, 8, 12), fy = Uniform(rng, 8, 12), px = Uniform(rng, 0, TAU), py = Uniform(rng, 0, TAU);
  const float rate = Uniform(rng, hand.sampleRateMin, hand.sampleRateMax);
  auto sample = [&](float t) {
    const float u = std::clamp(t / end, 0.f, 1.f);
    Vec2 p = path.At(L * std::min(1.f, walked(t) / total));
    p += drift.At(u) + Vec2{std::sin(TAU * fx * t + px), std::sin(TAU * fy * t + py)} * tremorAmp;
    return p + Vec2{sensor(rng), sensor(rng)};
  };
  std::vector<Vec2> out{sample(0)};
  // Both ends are sampled whatever the drop chance. At a rate of 60 the gaps run from about 12 to
  // 22 ms, and a dropped sample joins two of them.
  for (float t = Uniform(rng, 0.4f, 1.3f) / rate; t < end; t += Uniform(rng, 0.7f, 1.3f) / rate)
    if (!Chance(rng, hand.dropChance)) out.push_back(sample(t));
  out.push_back(sample(end));
  return out;
}

}  // namespace

// Middle of the bounding box. Without points the box stays inside out, which the last test
// catches, and the origin is returned.
Vec2 PatternCentre(const GesturePattern& p) {
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const auto& l : p.lines)
    for (Vec2 v : l.points) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  return lo.x <= hi.x ? (lo + hi) * 0.5f : Vec2{};
}

// Longer side of the bounding box; 0 for a pattern with no points or a single one.
float PatternSide(const GesturePattern& p) {
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const auto& l : p.lines)
    for (Vec2 v : l.points) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  return lo.x <= hi.x ? std::max(hi.x - lo.x, hi.y - lo.y) : 0.f;
}

GesturePattern PlacedLike(const GesturePattern& pattern, Vec2 centre, float side) {
  GesturePattern out = pattern;
  const Vec2 c = PatternCentre(pattern);
  const float own = PatternSide(pattern);
  // A pattern without extent cannot be scaled to a side and is only moved. One of side 0.5 asked
  // for 0.25 is halved.
  const float k = own > 0 ? side / own : 1.f;
  for (auto& l : out.lines)
    for (Vec2& v : l.points) v = centre + (v - c) * k;
  return out;
}

std::vector<GestureStroke> HumanStrokes(const GesturePattern& pattern, std::mt19937& rng, const HumanHandDef& hand,
                                        double start) {
  // The floor gives a pattern that is a single dot a size for its offset to be a share of.
  const float size = std::max(PatternSide(pattern), 0.02f);
  Placement place;
  place.centre = PatternCentre(pattern);
  place.shift = InDisc(rng, hand.offsetShare * size);
  place.scale = 1 + Uniform(rng, -hand.sizeVariation, hand.sizeVariation);
  place.angle = Uniform(rng, -hand.rotationDegrees, hand.rotationDegrees) * PI / 180;
  place.axis = Uniform(rng, 0, PI);
  // Apply multiplies x and divides y by this, so the proportions change by its square: a draw of
  // 0.21 gives a stretch of 1.1. The variation has to stay below 1 to keep the root positive.
  place.stretch = std::sqrt(1 + Uniform(rng, -hand.aspectVariation, hand.aspectVariation));

  std::vector<size_t> order(pattern.lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Strokes come out in drawing order, so their index does not tell which line of the pattern they
  // are.
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<GestureStroke> out;
  double t = start;
  for (size_t i : order) {
    // Pauses stay well under GestureSession::MULTI_STROKE_TIMEOUT, so at that setting a session
    // still joins the strokes into one shape.
    if (!out.empty()) t += Uniform(rng, 0.15f, 0.7f);
    double duration = 0;
    GestureStroke s;
    s.points = DrawLine(pattern.lines[i], place, size, rng, hand, duration);
    s.startTime = t;
    t += duration;
    s.endTime = t;
    out.push_back(std::move(s));
  }
  return out;
}

// A smooth curve through 2 to 6 random points, or else a wandering walk of 10 to 90 points.
std::vector<Vec2> Scribble(std::mt19937& rng) {
  std::vector<Vec2> out;
  if (Chance(rng, 0.6f)) {
    std::vector<Vec2> ctrl(static_cast<size_t>(UniformInt(rng, 2, 6)));
    for (auto& c : ctrl) c = {Uniform(rng, 0.05f, 0.95f), Uniform(rng, 0.05f, 0.95f)};
    const int per = UniformInt(rng, 4, 30);
    for (size_t i = 0; i + 1 < ctrl.size(); ++i) {
      // Catmull-Rom segment from p1 to p2; at either end of the curve the missing neighbour is
      // replaced by the end point itself.
      const Vec2 p0 = ctrl[i ? i - 1 : 0], p1 = ctrl[i], p2 = ctrl[i + 1], p3 = ctrl[std::min(i + 2, ctrl.size() - 1)];
      for (int k = 0; k < per; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(per), t2 = t * t, t3 = t2 * t;
        out.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f);
      }
    }
    // Each segment stops short of its end, which the next one starts with, so the very last point
    // is added here.
    out.push_back(ctrl.back());
  } else {
    Vec2 p{Uniform(rng, 0.1f, 0.9f), Uniform(rng, 0.1f, 0.9f)};
    float heading = Uniform(rng, 0, TAU);
    const float step = Uniform(rng, 0.01f, 0.04f);
    const int n = UniformInt(rng, 10, 90);
    for (int i = 0; i < n; ++i) {
      out.push_back(p);
      heading += Uniform(rng, -0.6f, 0.6f);
      p += Vec2{std::cos(heading), std::sin(heading)} * step;
      // A walk that heads out of the unit square slides along its edge until the heading turns
      // back.
      p = {std::clamp(p.x, 0.f, 1.f), std::clamp(p.y, 0.f, 1.f)};
    }
  }
  return out;
}

}  // namespace df
