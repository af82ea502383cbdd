#pragma once
// Synthetic player strokes for the gesture tests and benchmark: a pattern's lines traced with a
// shaky hand (smooth wobble plus sensor noise, a small offset and size error), at varying speed
// and sampling rate, in either direction, closed lines from any start with some over- or
// undershoot; and random scribbles. Deterministic for a given generator state.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"

namespace df::gesture_synth {

struct HandDef {
  float jitter = 0.02f;      ///< peak wobble, unit-space length
  float noise = 0.003f;      ///< per-sample sensor noise (standard deviation)
  float offset = 0.015f;     ///< largest shift of the whole shape on each axis
  float sizeError = 0.04f;   ///< largest relative size error
  float loopError = 0.06f;   ///< closed lines: largest over- or undershoot, share of the perimeter
  int minSamples = 10;       ///< samples per stroke (sampling rate times duration)
  int maxSamples = 160;
};

inline float Uniform(std::mt19937& rng, float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
inline int UniformInt(std::mt19937& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

/// A polyline walked by arc length; positions past either end continue around a closed loop.
class PathWalker {
 public:
  PathWalker(std::vector<Vec2> pts, bool closed) : _pts(std::move(pts)), _closed(closed) {
    if (_closed && !_pts.empty()) _pts.push_back(_pts.front());
    _cum.assign(_pts.size(), 0.f);
    for (size_t i = 1; i < _pts.size(); ++i) _cum[i] = _cum[i - 1] + Vec2::Distance(_pts[i - 1], _pts[i]);
  }
  float Length() const { return _cum.empty() ? 0.f : _cum.back(); }
  Vec2 At(float s) const {
    const float L = Length();
    if (_pts.size() < 2 || L <= 0) return _pts.empty() ? Vec2{} : _pts.front();
    if (_closed) s = std::fmod(std::fmod(s, L) + L, L);
    s = std::clamp(s, 0.f, L);
    size_t i = std::upper_bound(_cum.begin(), _cum.end(), s) - _cum.begin();
    i = std::clamp<size_t>(i, 1, _pts.size() - 1);
    const float seg = _cum[i] - _cum[i - 1];
    return Vec2::Lerp(_pts[i - 1], _pts[i], seg > 0 ? (s - _cum[i - 1]) / seg : 0.f);
  }

 private:
  std::vector<Vec2> _pts;
  bool _closed;
  std::vector<float> _cum;
};

/// Smooth 2D wobble over u in [0, 1] whose peak is about `peak`.
class Wobble {
 public:
  Wobble(std::mt19937& rng, float peak) {
    for (auto& c : _c) {
      c.fx = Uniform(rng, 0.5f, 4.f), c.fy = Uniform(rng, 0.5f, 4.f);
      c.px = Uniform(rng, 0, 6.2832f), c.py = Uniform(rng, 0, 6.2832f);
      c.ax = Uniform(rng, 0.2f, 1.f), c.ay = Uniform(rng, 0.2f, 1.f);
    }
    float mx = 0;
    for (int i = 0; i <= 200; ++i) {
      Vec2 v = Raw(i / 200.f);
      mx = std::max({mx, std::abs(v.x), std::abs(v.y)});
    }
    _scale = mx > 0 ? peak * Uniform(rng, 0.7f, 1.f) / mx : 0.f;
  }
  Vec2 At(float u) const { return Raw(u) * _scale; }

 private:
  Vec2 Raw(float u) const {
    Vec2 v;
    const float tau = 2 * std::numbers::pi_v<float>;
    for (const auto& c : _c) v += Vec2{c.ax * std::sin(tau * c.fx * u + c.px), c.ay * std::sin(tau * c.fy * u + c.py)};
    return v;
  }
  struct Comp {
    float fx, fy, px, py, ax, ay;
  };
  Comp _c[3];
  float _scale = 0;
};

/// Arc-length share reached at time share u: speeds up and slows down, always moving forward.
inline float SpeedWarp(float u, float amount, int cycles, float phase) {
  const float w = 2 * std::numbers::pi_v<float> * cycles;
  return u + amount * (std::sin(w * u + phase) - std::sin(phase) - u * (std::sin(w + phase) - std::sin(phase))) / w;
}

/// One stroke tracing `line` as a player would, around the point `centre` that size errors scale about.
inline std::vector<Vec2> StrokeFromLine(const GestureLine& line, Vec2 centre, std::mt19937& rng, const HandDef& hand = {}) {
  std::vector<Vec2> pts = line.points;
  if (!line.closed && Uniform(rng, 0, 1) < 0.5f) std::reverse(pts.begin(), pts.end());
  PathWalker path(pts, line.closed);
  const float L = path.Length();
  float from = 0, to = L;
  if (line.closed) {
    from = Uniform(rng, 0, L);
    to = from + L * (1 + Uniform(rng, -hand.loopError, hand.loopError));
    if (Uniform(rng, 0, 1) < 0.5f) std::swap(from, to);  // drawn the other way round
  }
  const int samples = UniformInt(rng, hand.minSamples, hand.maxSamples);
  const float warp = Uniform(rng, 0, 0.7f);
  const int cycles = UniformInt(rng, 1, 3);
  const float phase = Uniform(rng, 0, 6.2832f);
  const Wobble wobble(rng, hand.jitter);
  const Vec2 shift{Uniform(rng, -hand.offset, hand.offset), Uniform(rng, -hand.offset, hand.offset)};
  const float size = 1 + Uniform(rng, -hand.sizeError, hand.sizeError);
  std::normal_distribution<float> noise(0, hand.noise);
  std::vector<Vec2> out;
  out.reserve(samples);
  for (int i = 0; i < samples; ++i) {
    const float u = samples > 1 ? static_cast<float>(i) / (samples - 1) : 0.f;
    const float f = SpeedWarp(u, warp, cycles, phase);
    Vec2 p = path.At(from + (to - from) * f);
    p = centre + (p - centre) * size + shift + wobble.At(u) + Vec2{noise(rng), noise(rng)};
    out.push_back(p);
  }
  return out;
}

inline Vec2 PatternCentre(const GesturePattern& p) {
  Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (const auto& l : p.lines)
    for (Vec2 v : l.points) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  return (lo + hi) * 0.5f;
}

/// The strokes of a whole pattern, its lines drawn in a random order.
inline std::vector<std::vector<Vec2>> StrokesFromPattern(const GesturePattern& p, std::mt19937& rng, const HandDef& hand = {}) {
  std::vector<size_t> order(p.lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  const Vec2 centre = PatternCentre(p);
  std::vector<std::vector<Vec2>> out;
  for (size_t i : order) out.push_back(StrokeFromLine(p.lines[i], centre, rng, hand));
  return out;
}

/// A random scribble inside the rectangle: a smooth curve through 2 to 6 random points, or a
/// wandering walk.
inline std::vector<Vec2> Scribble(std::mt19937& rng) {
  std::vector<Vec2> out;
  if (Uniform(rng, 0, 1) < 0.6f) {
    std::vector<Vec2> ctrl(UniformInt(rng, 2, 6));
    for (auto& c : ctrl) c = {Uniform(rng, 0.05f, 0.95f), Uniform(rng, 0.05f, 0.95f)};
    const int per = UniformInt(rng, 4, 30);
    for (size_t i = 0; i + 1 < ctrl.size(); ++i) {
      const Vec2 p0 = ctrl[i ? i - 1 : 0], p1 = ctrl[i], p2 = ctrl[i + 1], p3 = ctrl[std::min(i + 2, ctrl.size() - 1)];
      for (int k = 0; k < per; ++k) {
        const float t = static_cast<float>(k) / per, t2 = t * t, t3 = t2 * t;
        out.push_back((p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f);
      }
    }
    out.push_back(ctrl.back());
  } else {
    Vec2 p{Uniform(rng, 0.1f, 0.9f), Uniform(rng, 0.1f, 0.9f)};
    float heading = Uniform(rng, 0, 6.2832f);
    const float step = Uniform(rng, 0.01f, 0.04f);
    const int n = UniformInt(rng, 10, 90);
    for (int i = 0; i < n; ++i) {
      out.push_back(p);
      heading += Uniform(rng, -0.6f, 0.6f);
      p += Vec2{std::cos(heading), std::sin(heading)} * step;
      p = {std::clamp(p.x, 0.f, 1.f), std::clamp(p.y, 0.f, 1.f)};
    }
  }
  return out;
}

}  // namespace df::gesture_synth
