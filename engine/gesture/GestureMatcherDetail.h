#pragma once
// Pieces of the matcher shared by its files (stroke features, line fit, assignment); not for
// use outside engine/gesture.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/gesture/GestureMatcher.h"

namespace df::gesture_detail {

constexpr int N = GESTURE_SAMPLES;
constexpr float IMPOSSIBLE = 1e9f;
// A closed stroke may run past its start by at most this share of its length before the rest
// is taken as overshoot and trimmed.
constexpr float MAX_OVERSHOOT = 0.25f;
// How far the pairing of samples may slip, in samples.
constexpr int WARP_BAND = 4;
// Turning is measured over this many samples either side.
constexpr int TURN_SPAN = 2;
// But never over less than this distance (unit space) on a stroke, up to this many samples.
constexpr float MIN_TURN_CHORD = 0.012f;
constexpr int MAX_TURN_SPAN = 4;
// A corner: turning this much around one sample; the ends of an open line are no corners.
constexpr float CORNER_TURN = 55.f;
constexpr int END_SAMPLES = 3;
// Direction of travel is taken over this many samples either side.
constexpr int HEADING_SPAN = 2;
// Touch noise: a pen slowing down piles up samples within this of each other (unit space),
// whose zigzag would read as sharp turns; all but the first of such a pile are dropped.
constexpr float JITTER = 0.005f;

inline float Dist(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
inline float Dist2(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
inline float Excess(float v, float allowance) { return std::max(0.f, v - allowance); }

/// atan2 in degrees from a polynomial (error about 1e-3 degrees).
float Atan2Deg(float y, float x);
/// How far the line turns around each sample, `span` samples back and ahead; a loop left open
/// is drawn only up to sample `drawn`.
void Turning(const GestureSamples& pts, bool closed, std::array<float, N>& out, int drawn = N, int span = TURN_SPAN);
/// Samples where the turning peaks at a corner.
void Corners(const std::array<float, N>& turning, bool closed, std::array<bool, N>& out);
/// Direction of travel around each sample (unit length; zero where the pen stood still).
void Headings(const GestureSamples& pts, bool closed, GestureSamples& out);
/// The points without those within touch noise of the one kept before.
std::vector<Vec2> Thinned(std::span<const Vec2> raw);

// Length of the allowance and of the cost ramp for a placement error, unit-space lengths.
struct Reach {
  float allowance, scale;
};
inline Reach OffsetReach(const GestureMatcherDef& def, float size, float allowanceShare, bool dot) {
  Reach r{allowanceShare * size, def.offsetScale * size};
  if (dot) r = {std::max(r.allowance, def.dotReach), std::max(r.scale, def.dotReach)};
  return r;
}
inline float OffsetCost(float distance, Reach r) { return Excess(distance, r.allowance) / r.scale; }

// A map of pattern points onto stroke points: about the pattern's centre, a 2x2 matrix, then
// onto the stroke's centre.
struct Affine {
  float a11 = 1, a12 = 0, a21 = 0, a22 = 1;
  Vec2 pc{}, qc{};
  float scale = 0, turnDeg = 0, aspect = 0, det = 0;
  float residual = 0;  ///< mean squared distance left
  float rigidResidual = 0;  ///< the same, after only a turn and a size
  float turnRad = 0;
  float spread = 0;      ///< 1 when the pattern's points spread alike every way, 0 on a line
  float freeAspect = 0;  ///< the stretch of a fit without the ridge
  bool ok = false;
  Vec2 Map(Vec2 p) const {
    const Vec2 d = p - pc;
    return qc + Vec2{a11 * d.x + a12 * d.y, a21 * d.x + a22 * d.y};
  }
};

/// Least squares: a turn and size first, then a stretch held back towards that (ridge).
Affine FitPairs(const Vec2* P, const Vec2* Q, int n, float ridge);

}  // namespace df::gesture_detail
