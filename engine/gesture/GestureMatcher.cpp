/*
 * Measures each pattern once, in SetPatterns, so that fitting a stroke can reuse the results:
 * resampled points, centred and scaled copies of them, corners, and allowances that widen with how
 * much a line turns. FitLine reads these prepared lines, and TapMatters asks them whether a tap
 * could belong to a dot. The allowances are worked out from _def at that moment, so a later change
 * to _def reaches them only when the patterns are set again.
 */
#include "engine/gesture/GestureMatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gesture/GestureMatcherDetail.h"
#include "engine/gesture/GestureTemplate.h"

namespace df {

using namespace gesture_detail;

// _prepared gets one entry per pattern in the same order, so an index means the same pattern in
// both lists.
void GestureMatcher::SetPatterns(std::vector<GesturePattern> patterns) {
  _patterns = std::move(patterns);
  _prepared.clear();
  _maxLines = 0;
  _anyDots = false;
  for (const GesturePattern& p : _patterns) {
    PreparedPattern pp;
    pp.anywhere = p.anywhere;
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    // The box starts inside out, so the first point sets both corners.
    Vec2 hi{-lo.x, -lo.y};
    for (const GestureLine& line : p.lines)
      for (Vec2 v : line.points) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
      }
    if (p.lines.empty()) lo = hi = {};
    pp.boxMin = lo, pp.boxMax = hi;
    // Needed before the loop over the lines below, whose radius and weight are shares of this
    // size.
    pp.size = std::max(Dist(lo, hi), _def.minPatternSize);

    float totalWeight = 0;
    Vec2 weighted{};
    for (const GestureLine& line : p.lines) {
      PreparedLine pl;
      pl.closed = line.closed;
      GestureSamples& samples = pl.samples;
      // A pattern traced from a drawing carries the pen's noise as a stroke does: thinned alike.
      ResamplePolyline(Thinned(line.points), line.closed, samples);
      for (size_t i = 1; i < line.points.size(); ++i) pl.length += Dist(line.points[i - 1], line.points[i]);
      if (line.closed && line.points.size() > 1) pl.length += Dist(line.points.back(), line.points.front());
      // A dot skips the shape measurements below, so its samples must not be fitted as a line;
      // FitLine answers for dots before it reads them.
      pl.dot = pl.length < GESTURE_TAP_LENGTH;
      if (pl.dot) {
        Vec2 c{};
        for (Vec2 v : line.points) c += v;
        pl.centroid = line.points.empty() ? Vec2{} : c / static_cast<float>(line.points.size());
        _anyDots = true;
      } else {
        Vec2 c{};
        for (Vec2 v : samples) c += v;
        pl.centroid = c / static_cast<float>(N);
        float spp = 0;
        for (Vec2 v : samples) spp += Dist2(v, pl.centroid);
        // Root mean square distance from the centroid. Dividing by it gives lines of different
        // sizes the same scale, so the alignment search compares form alone.
        const float gyration = std::sqrt(spp / N);
        for (int i = 0; i < N; ++i) pl.unit[i] = (samples[i] - pl.centroid) / std::max(gyration, 1e-6f);
        // Twice round, forwards and backwards: backward[k] is unit[-k], so the samples from any
        // start in either direction lie side by side.
        for (int k = 0; k < 2 * N; ++k) pl.forward[k] = pl.unit[k % N], pl.backward[k] = pl.unit[(2 * N - k) % N];
        Turning(samples, line.closed, pl.turning);
        Corners(pl.turning, line.closed, pl.corner);
        Headings(samples, line.closed, pl.heading);
        float windingTurn = 0;
        // Turns are summed without sign: an S that bends 180 degrees left and then 180 right
        // counts 360. A loop also counts the turn from its last sample to its first.
        for (int i = line.closed ? 0 : 1; i < N; ++i) {
          const Vec2 a = pl.heading[(i + N - 1) % N], b = pl.heading[i];
          windingTurn += std::abs(Atan2Deg(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
        }
        pl.headingAllowance = _def.headingAllowance * (1 + _def.headingGrowth * windingTurn / 360.f);
        // Zero up to headingBend and one from headingFullTurn, so a nearly straight line is hardly
        // judged by its directions.
        pl.headingWeight = std::clamp((windingTurn - _def.headingBend) / (_def.headingFullTurn - _def.headingBend), 0.f, 1.f);
        float cornerTurn = 0;
        for (int i = 0; i < N; ++i)
          if (pl.corner[i]) cornerTurn += std::abs(pl.turning[i]);
        pl.templated = !line.closed && TemplateCounts(_def, pl.heading, cornerTurn);
        // Winding less corner turn is what the line bends smoothly, so sharp corners do not widen
        // this scale.
        pl.headingScale = _def.headingScale * (1 + _def.headingScaleGrowth * std::max(0.f, windingTurn - cornerTurn) / 360.f);
        pl.tolerance = _def.shapeTolerance * (1 + _def.cornerTolerance * cornerTurn / 360.f +
                                              (line.closed ? 0.f : _def.windingTolerance * std::max(0.f, windingTurn - cornerTurn) / 360.f));
        // Corners adding up to 180 degrees give one and a half times the base allowance.
        pl.rigidAllowance = _def.rigidAllowance * (1 + cornerTurn / 360.f);
        pl.freeAspectAllowance = _def.freeAspectAllowance * (1 + (line.closed ? _def.freeAspectLoopGrowth : 2.f) * cornerTurn / 360.f);
        float mxx = 0, mxy = 0, myy = 0;
        for (Vec2 v : samples) {
          const Vec2 d = v - pl.centroid;
          mxx += d.x * d.x, mxy += d.x * d.y, myy += d.y * d.y;
        }
        // Runs from 0 for a straight line to 1 for one spread equally both ways; mxx = 3, myy = 1,
        // mxy = 0 gives 4 * 3 / 16 = 0.75.
        const float spread = mxx + myy > 0 ? 4 * (mxx * myy - mxy * mxy) / ((mxx + myy) * (mxx + myy)) : 0.f;
        pl.aspectAllowance = _def.aspectAllowance + (line.closed ? 0.f : _def.aspectThinAllowance * (1 - spread));
        if (line.closed) {
          // 1 for a loop without corners, 0 once its corners add up to 360 degrees. A cornerless
          // loop with spread 0.75 thus keeps a turn weight of 0.25, and a square-like one keeps it
          // all.
          const float smooth = 1 - std::min(cornerTurn, 360.f) / 360.f;
          pl.freeAspectAllowance += _def.freeAspectOval * (1 - spread) * smooth;
          // A round loop turned looks the same: its turn counts as far as it is no circle.
          pl.turnWeight = 1 - smooth * spread;
        }
        pp.shrinkSlack = std::max(pp.shrinkSlack, _def.cornerShrink * cornerTurn / 360.f);
        // FitLine divides its residuals by this radius, so the floor keeps a tiny line in a large
        // pattern from being held to its own tiny size.
        pl.radius = std::max(gyration, _def.minRadiusShare * pp.size);
      }
      // The floor lets dots pull on the centre too: at size 100, a line of length 100 weighs 100
      // and a dot 10, which puts the centre one eleventh of the way to the dot.
      pl.weight = std::max(pl.length, 0.1f * pp.size);
      totalWeight += pl.weight;
      weighted += pl.centroid * pl.weight;
      pp.lines.push_back(pl);
    }
    pp.centre = totalWeight > 0 ? weighted / totalWeight : Vec2{};
    _maxLines = std::max(_maxLines, pp.lines.size());
    _prepared.push_back(std::move(pp));
  }
}

// One dot within reach is enough, whatever else its pattern holds; for an anywhere pattern the
// place of the tap is ignored.
bool GestureMatcher::TapMatters(Vec2 p) const {
  if (!_anyDots) return false;
  for (const PreparedPattern& pp : _prepared)
    for (const PreparedLine& l : pp.lines) {
      if (!l.dot) continue;
      if (pp.anywhere) return true;
      // Generous: the rest of the shape may be drawn off its place as well.
      const Reach r = OffsetReach(_def, pp.size, _def.offsetAllowance, true);
      if (Dist(p, l.centroid) <= 2 * (r.allowance + r.scale)) return true;
    }
  return false;
}

}  // namespace df
