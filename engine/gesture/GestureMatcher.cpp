#include "engine/gesture/GestureMatcher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace df {
namespace {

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
float Dist(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
float Dist2(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}
float Excess(float v, float allowance) { return std::max(0.f, v - allowance); }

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
// i; a closed path's last segment, back to the start, is `closing`), the first `phase` of a step
// from the start.
void Resample(std::span<const Vec2> points, std::span<const float> seg, bool closed, float closing, GestureSamples& out,
              float phase = 0) {
  if (points.empty()) {
    out.fill(Vec2{});
    return;
  }
  const size_t n = points.size(), last = closed ? n : n - 1;
  auto at = [&](size_t i) { return points[i == n ? 0 : i]; };
  auto length = [&](size_t i) { return i == n ? closing : seg[i - 1]; };
  double total = 0;
  for (size_t i = 1; i <= last; ++i) total += length(i);
  if (total < 1e-9) {
    out.fill(points.front());
    return;
  }
  const double step = closed ? total / N : total / (N - 1);
  out[0] = points.front();
  int filled = phase > 0 ? 0 : 1;
  double walked = 0;  // length of the path before segment i
  for (size_t i = 1; i <= last && filled < N; ++i) {
    const Vec2 a = at(i - 1), b = at(i);
    const double d = length(i);
    while (filled < N && (filled + phase) * step <= walked + d) {
      const float t = d > 0 ? static_cast<float>(((filled + phase) * step - walked) / d) : 0.f;
      out[filled++] = Vec2::Lerp(a, b, t);
    }
    walked += d;
  }
  // Rounding can leave the last sample of an open line unset.
  while (filled < N) out[filled++] = points.back();
}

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
void Turning(const GestureSamples& pts, bool closed, std::array<float, N>& out, int drawn = N, int span = TURN_SPAN) {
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

void Describe(StrokeSamples& s, bool closed, int span = TURN_SPAN) {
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

// Length of the allowance and of the cost ramp for a placement error, unit-space lengths.
struct Reach {
  float allowance, scale;
};
Reach OffsetReach(const GestureMatcherDef& def, float size, float allowanceShare, bool dot) {
  Reach r{allowanceShare * size, def.offsetScale * size};
  if (dot) r = {std::max(r.allowance, def.dotReach), std::max(r.scale, def.dotReach)};
  return r;
}
float OffsetCost(float distance, Reach r) { return Excess(distance, r.allowance) / r.scale; }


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

// Least squares: a turn and size first, then a stretch held back towards that (ridge).
Affine FitPairs(const Vec2* P, const Vec2* Q, int n, float ridge) {
  Affine f;
  for (int i = 0; i < n; ++i) f.pc += P[i], f.qc += Q[i];
  f.pc = f.pc / static_cast<float>(n), f.qc = f.qc / static_cast<float>(n);
  float a = 0, b = 0, cxx = 0, cxy = 0, cyx = 0, cyy = 0, sqq = 0, mxx = 0, mxy = 0, myy = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2 p = P[i] - f.pc, q = Q[i] - f.qc;
    a += p.x * q.x + p.y * q.y;
    b += p.x * q.y - p.y * q.x;
    cxx += q.x * p.x, cxy += q.x * p.y, cyx += q.y * p.x, cyy += q.y * p.y;
    sqq += q.x * q.x + q.y * q.y;
    mxx += p.x * p.x, mxy += p.x * p.y, myy += p.y * p.y;
  }
  const float spp = mxx + myy;
  if (!(spp > 1e-12f)) return f;
  const float sc = a / spp, ss = b / spp;
  f.scale = std::sqrt(sc * sc + ss * ss);
  if (!(f.scale > 1e-6f)) return f;
  f.turnRad = std::atan2(ss, sc);
  f.turnDeg = std::abs(f.turnRad) * (180.f / std::numbers::pi_v<float>);
  f.rigidResidual = std::max(0.f, sqq - f.scale * f.scale * spp) / static_cast<float>(n);
  const float lam = ridge * spp;
  const float n11 = cxx + lam * sc, n12 = cxy - lam * ss, n21 = cyx + lam * ss, n22 = cyy + lam * sc;
  const float d11 = mxx + lam, d12 = mxy, d22 = myy + lam;
  const float det = d11 * d22 - d12 * d12;
  const float i11 = d22 / det, i12 = -d12 / det, i22 = d11 / det;
  f.a11 = n11 * i11 + n12 * i12, f.a12 = n11 * i12 + n12 * i22;
  f.a21 = n21 * i11 + n22 * i12, f.a22 = n21 * i12 + n22 * i22;
  const float cross = f.a11 * cxx + f.a12 * cxy + f.a21 * cyx + f.a22 * cyy;
  const float quad = f.a11 * f.a11 * mxx + 2 * f.a11 * f.a12 * mxy + f.a12 * f.a12 * myy + f.a21 * f.a21 * mxx +
                     2 * f.a21 * f.a22 * mxy + f.a22 * f.a22 * myy;
  f.residual = std::max(0.f, sqq - 2 * cross + quad) / static_cast<float>(n);
  f.det = f.a11 * f.a22 - f.a12 * f.a21;
  const float e = (f.a11 + f.a22) / 2, fm = (f.a11 - f.a22) / 2, g = (f.a21 + f.a12) / 2, h = (f.a21 - f.a12) / 2;
  const float qn = std::sqrt(e * e + h * h), rn = std::sqrt(fm * fm + g * g);
  f.aspect = std::log((qn + rn) / std::max(qn - rn, 1e-6f));
  // The stretch a free fit would take, trusted as far as the pattern spreads both ways.
  const float mdet = mxx * myy - mxy * mxy;
  f.spread = 4 * mdet / (spp * spp);
  if (mdet > 1e-12f) {
    const float j11 = myy / mdet, j12 = -mxy / mdet, j22 = mxx / mdet;
    const float b11 = cxx * j11 + cxy * j12, b12 = cxx * j12 + cxy * j22, b21 = cyx * j11 + cyy * j12, b22 = cyx * j12 + cyy * j22;
    const float pe = (b11 + b22) / 2, pf = (b11 - b22) / 2, pg = (b21 + b12) / 2, ph = (b21 - b12) / 2;
    const float pq = std::sqrt(pe * pe + ph * ph), pr = std::sqrt(pf * pf + pg * pg);
    f.freeAspect = std::log((pq + pr) / std::max(pq - pr, 1e-6f));
  }
  f.ok = true;
  return f;
}

// Pairs stroke sample i with pattern sample j along the cheapest monotone path from the first
// pair to the last, never more than WARP_BAND samples off the diagonal (dynamic time warping).
// Writes the pattern's (unmapped) and the stroke's points of each pair; returns their count.
int WarpPairs(const Vec2* stroke, const Vec2* mapped, const Vec2* pattern, Vec2* P, Vec2* Q, int* I, int* J) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  constexpr int W = 2 * WARP_BAND + 1;
  // Row i + 1, column o + 1 holds stroke sample i against pattern sample i + o - WARP_BAND; the
  // border rows and columns stay infinite so no neighbour needs a bounds check. The running
  // value of the row stays in a register: through memory, every cell waited on the one before.
  float D[N + 1][W + 2];
  for (float& d : D[0]) d = INF;
  for (int i = 0; i < N; ++i) {
    float* row = D[i + 1];
    const float* up = D[i];
    const int oLo = std::max(0, WARP_BAND - i), oHi = std::min(W - 1, N - 1 - i + WARP_BAND);
    for (int o = 0; o < oLo; ++o) row[o + 1] = INF;
    for (int o = oHi + 1; o < W; ++o) row[o + 1] = INF;
    row[0] = row[W + 1] = INF;
    float left = INF;
    for (int o = oLo; o <= oHi; ++o) {
      const int j = i + o - WARP_BAND;
      const float d = Dist2(stroke[i], mapped[j]);
      // (i - 1, j) is column o + 1 of the row above; (i, j - 1) the cell before; (i - 1, j - 1) column o above.
      const float prev = (i == 0 && j == 0) ? 0.f : std::min(std::min(up[o + 2], up[o + 1]), left);
      left = d + prev;
      row[o + 1] = left;
    }
  }
  auto at = [&](int i, int j) { return (i < 0 || j < 0) ? INF : D[i + 1][j - i + WARP_BAND + 1]; };
  int i = N - 1, j = N - 1, n = 0;
  int revI[2 * N], revJ[2 * N];
  while (true) {
    revI[n] = i, revJ[n] = j, ++n;
    if (i == 0 && j == 0) break;
    const float diag = at(i - 1, j - 1);
    const float up = j - (i - 1) <= WARP_BAND ? at(i - 1, j) : INF;
    const float left = (j - 1) - i >= -WARP_BAND ? at(i, j - 1) : INF;
    if (diag <= up && diag <= left) --i, --j;
    else if (up <= left) --i;
    else --j;
  }
  for (int k = 0; k < n; ++k) {
    I[k] = revI[n - 1 - k], J[k] = revJ[n - 1 - k];
    P[k] = pattern[J[k]], Q[k] = stroke[I[k]];
  }
  return n;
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

}  // namespace

void ResamplePolyline(std::span<const Vec2> points, bool closed, GestureSamples& out) {
  std::vector<float> seg(points.size() > 1 ? points.size() - 1 : 0);
  for (size_t i = 1; i < points.size(); ++i) seg[i - 1] = Dist(points[i - 1], points[i]);
  Resample(points, seg, closed, points.empty() ? 0.f : Dist(points.back(), points.front()), out);
}

std::vector<int> AssignStrokes(const std::vector<std::vector<float>>& cost) {
  const size_t lines = cost.size();
  const size_t strokes = lines ? cost[0].size() : 0;
  std::vector<int> lineOf(strokes, -1);
  if (strokes == 0 || strokes > lines) return lineOf;
  if (lines > GESTURE_EXACT_LINES) {
    // Cheapest pair first, again and again.
    std::vector<bool> lineUsed(lines), strokeUsed(strokes);
    for (size_t n = 0; n < strokes; ++n) {
      size_t bl = 0, bs = 0;
      float bd = std::numeric_limits<float>::infinity();
      for (size_t l = 0; l < lines; ++l)
        for (size_t s = 0; s < strokes; ++s)
          if (!lineUsed[l] && !strokeUsed[s] && cost[l][s] < bd) bd = cost[l][s], bl = l, bs = s;
      lineUsed[bl] = strokeUsed[bs] = true;
      lineOf[bs] = static_cast<int>(bl);
    }
    return lineOf;
  }
  // best[mask]: cheapest way to give the first popcount(mask) strokes the lines in mask.
  const size_t masks = size_t{1} << lines;
  std::vector<float> best(masks, std::numeric_limits<float>::infinity());
  std::vector<int8_t> last(masks, -1);
  best[0] = 0;
  float bestAll = std::numeric_limits<float>::infinity();
  size_t bestMask = 0;
  for (size_t mask = 0; mask < masks; ++mask) {
    if (!std::isfinite(best[mask])) continue;
    const size_t j = static_cast<size_t>(std::popcount(mask));
    if (j == strokes) {
      if (best[mask] < bestAll) bestAll = best[mask], bestMask = mask;
      continue;
    }
    for (size_t l = 0; l < lines; ++l) {
      if (mask & (size_t{1} << l)) continue;
      const size_t next = mask | (size_t{1} << l);
      const float c = best[mask] + cost[l][j];
      if (c < best[next]) best[next] = c, last[next] = static_cast<int8_t>(l);
    }
  }
  for (size_t mask = bestMask, j = strokes; j > 0; --j) {
    const int l = last[mask];
    lineOf[j - 1] = l;
    mask &= ~(size_t{1} << l);
  }
  return lineOf;
}

void GestureMatcher::SetPatterns(std::vector<GesturePattern> patterns) {
  _patterns = std::move(patterns);
  _prepared.clear();
  _maxLines = 0;
  _anyDots = false;
  for (const GesturePattern& p : _patterns) {
    PreparedPattern pp;
    pp.anywhere = p.anywhere;
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-lo.x, -lo.y};
    for (const GestureLine& line : p.lines)
      for (Vec2 v : line.points) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
      }
    if (p.lines.empty()) lo = hi = {};
    pp.boxMin = lo, pp.boxMax = hi;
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
        const float gyration = std::sqrt(spp / N);
        for (int i = 0; i < N; ++i) pl.unit[i] = (samples[i] - pl.centroid) / std::max(gyration, 1e-6f);
        // Twice round, forwards and backwards: backward[k] is unit[-k], so the samples from any
        // start in either direction lie side by side.
        for (int k = 0; k < 2 * N; ++k) pl.forward[k] = pl.unit[k % N], pl.backward[k] = pl.unit[(2 * N - k) % N];
        Turning(samples, line.closed, pl.turning);
        Corners(pl.turning, line.closed, pl.corner);
        Headings(samples, line.closed, pl.heading);
        float windingTurn = 0;
        for (int i = line.closed ? 0 : 1; i < N; ++i) {
          const Vec2 a = pl.heading[(i + N - 1) % N], b = pl.heading[i];
          windingTurn += std::abs(Atan2Deg(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
        }
        pl.headingAllowance = _def.headingAllowance * (1 + _def.headingGrowth * windingTurn / 360.f);
        pl.headingWeight = std::clamp((windingTurn - _def.headingBend) / (_def.headingFullTurn - _def.headingBend), 0.f, 1.f);
        float cornerTurn = 0;
        for (int i = 0; i < N; ++i)
          if (pl.corner[i]) cornerTurn += std::abs(pl.turning[i]);
        pl.tolerance = _def.shapeTolerance * (1 + _def.cornerTolerance * cornerTurn / 360.f);
        pl.rigidAllowance = _def.rigidAllowance * (1 + cornerTurn / 360.f);
        pl.freeAspectAllowance = _def.freeAspectAllowance * (1 + (line.closed ? _def.freeAspectLoopGrowth : 2.f) * cornerTurn / 360.f);
        if (line.closed) {
          float mxx = 0, mxy = 0, myy = 0;
          for (Vec2 v : samples) {
            const Vec2 d = v - pl.centroid;
            mxx += d.x * d.x, mxy += d.x * d.y, myy += d.y * d.y;
          }
          const float spread = mxx + myy > 0 ? 4 * (mxx * myy - mxy * mxy) / ((mxx + myy) * (mxx + myy)) : 0.f;
          const float smooth = 1 - std::min(cornerTurn, 360.f) / 360.f;
          pl.freeAspectAllowance += _def.freeAspectOval * (1 - spread) * smooth;
          // A round loop turned looks the same: its turn counts as far as it is no circle.
          pl.turnWeight = 1 - smooth * spread;
        }
        pp.shrinkSlack = std::max(pp.shrinkSlack, _def.cornerShrink * cornerTurn / 360.f);
        pl.radius = std::max(gyration, _def.minRadiusShare * pp.size);
      }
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
  Resample(points, seg, false, 0, s.open.pts);
  Describe(s.open, false, span);
  GestureSamples half;
  Resample(points, seg, false, 0, half, 0.5f);
  Turning(half, false, s.open.halfTurning, N, span);
  const std::span<const Vec2> loop = points.first(LoopEnd(points, seg));
  if (!loop.empty()) s.closeGap = Dist(loop.front(), loop.back());
  const std::span<const float> loopSeg = std::span<const float>(seg).first(loop.empty() ? 0 : loop.size() - 1);
  Resample(loop, loopSeg, true, s.closeGap, s.closed.pts);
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
  Resample(loop, loopSeg, true, s.closeGap, half, 0.5f);
  int drawnHalf = N;
  if (s.closed.drawn < N) drawnHalf = std::clamp(static_cast<int>(drawnLength / step - 0.5f) + 1, 2 * TURN_SPAN + 2, N);
  Turning(half, true, s.closed.halfTurning, drawnHalf, span);
  return s;
}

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

GestureMatcher::LineFit GestureMatcher::FitLine(const PreparedLine& line, const PreparedStroke& s) const {
  LineFit f;
  if (line.dot || s.tap) {
    if (line.dot && s.tap) f = {0, 0, s.tapPoint};
    return f;
  }
  const StrokeSamples& v = line.closed ? s.closed : s.open;
  // Which sample of the line goes with which of the stroke: the direction (and, on a loop, the
  // starting point) that makes the two alike once position and size are set aside.
  int bestDir = 1, bestShift = 0;
  float best = std::numeric_limits<float>::infinity();
  // The line's samples in the order of an alignment, as one run of the doubled arrays: no
  // wrapping per sample.
  auto window = [&](int dir, int shift) {
    return dir > 0 ? line.forward.data() + shift : line.backward.data() + (N - shift) % N;
  };
  auto tryAlignment = [&](int dir, int shift) {
    const Vec2* w = window(dir, shift);
    float sum = 0;
    for (int i = 0; i < N && sum < best; ++i) sum += Dist2(v.unit[i], w[i]);
    if (sum < best) best = sum, bestDir = dir, bestShift = shift;
  };
  if (!line.closed) {
    tryAlignment(1, 0);
    tryAlignment(-1, N - 1);
  } else {
    // Every start in both directions on every fourth sample, then the few best in full.
    constexpr int COARSE = 4, KEEP = 4;
    float coarse[KEEP];
    int cand[KEEP];
    std::fill(coarse, coarse + KEEP, std::numeric_limits<float>::infinity());
    std::fill(cand, cand + KEEP, 0);
    for (int dir = -1; dir <= 1; dir += 2)
      for (int shift = 0; shift < N; ++shift) {
        const Vec2* w = window(dir, shift);
        float sum = 0;
        for (int i = 0; i < N; i += COARSE) sum += Dist2(v.unit[i], w[i]);
        if (sum >= coarse[KEEP - 1]) continue;
        int at = KEEP - 1;
        for (; at > 0 && coarse[at - 1] > sum; --at) coarse[at] = coarse[at - 1], cand[at] = cand[at - 1];
        coarse[at] = sum, cand[at] = dir * (shift + 1);
      }
    for (int c : cand)
      if (c != 0) tryAlignment(c > 0 ? 1 : -1, std::abs(c) - 1);
  }

  // Fit the line onto the stroke, then let the pairing of samples give a little (a corner cut
  // short or an end run on moves every later sample along) and fit again.
  Vec2 ordered[N], P[2 * N], Q[2 * N];
  float orderedTurn[N];
  Vec2 orderedHeading[N];
  bool orderedCorner[N];
  int I[2 * N], J[2 * N];
  for (int i = 0, k = bestShift; i < N; ++i) {
    ordered[i] = line.samples[k];
    orderedTurn[i] = bestDir > 0 ? line.turning[k] : -line.turning[k];
    orderedCorner[i] = line.corner[k];
    orderedHeading[i] = bestDir > 0 ? line.heading[k] : line.heading[k] * -1.f;
    k += bestDir;
    if (k == N) k = 0;
    if (k < 0) k = N - 1;
  }
  Affine fit = FitPairs(ordered, v.pts.data(), N, _def.ridge);
  if (!fit.ok) return f;
  Vec2 mapped[N];
  for (int j = 0; j < N; ++j) mapped[j] = fit.Map(ordered[j]);
  const int pairs = WarpPairs(v.pts.data(), mapped, ordered, P, Q, I, J);
  // How far `got` turns the way `want` does; at a cusp the pen goes back the way it came, and
  // which way it turned there is noise.
  auto TurnAlong = [&](float want, float got) {
    if (std::abs(want) >= _def.cuspTurn || std::abs(got) >= _def.cuspTurn) return std::abs(got);
    return want > 0 ? got : -got;
  };
  // Every corner of the line wants a turn as sharp, the same way, near where it falls.
  float deficit = 0;
  for (int k = 0; k < pairs; ++k) {
    const int j = J[k];
    if (!orderedCorner[j] || (k > 0 && J[k - 1] == j)) continue;
    // A corner that falls where a loop was left open was not drawn: the gap pays for it.
    if (I[k] >= v.drawn) continue;
    const float want = orderedTurn[j];
    float got = 0;
    for (int d = -_def.cornerReach; d <= _def.cornerReach; ++d) {
      int i = I[k] + d;
      if (line.closed) i = (i + N) % N;
      else if (i < 0 || i >= N) continue;
      got = std::max({got, TurnAlong(want, v.turning[i]), TurnAlong(want, v.halfTurning[i])});
    }
    deficit = std::max(deficit, std::abs(want) - got);
  }
  // And the stroke turns sharply only where the line does.
  float extra = 0;
  for (int k = 0; k < pairs; ++k) {
    const int i = I[k];
    if (!v.corner[i] || (k > 0 && I[k - 1] == i)) continue;
    const float have = v.turning[i];
    float lineTurn = 0;
    for (int d = -_def.cornerReach; d <= _def.cornerReach; ++d) {
      int j = J[k] + d;
      if (line.closed) j = (j + N) % N;
      else if (j < 0 || j >= N) continue;
      lineTurn = std::max(lineTurn, TurnAlong(have, orderedTurn[j]));
    }
    extra = std::max(extra, std::abs(have) - lineTurn);
  }
  fit = FitPairs(P, Q, pairs, _def.ridge);
  if (!fit.ok) return f;
  const float shape = std::sqrt(fit.residual) / (fit.scale * line.radius);
  const float aspect = fit.aspect, turn = fit.turnDeg, scale = fit.scale;
  if (!(fit.det > 0)) {  // a mirror image is another shape
    f.terms.mirrored = true;
    return f;
  }
  // What a turn and a size alone leave: a hand varies a shape's proportions a little, so a fit
  // that needs a shear (a right angle made an apex, a dome made a half circle) is another shape.
  const float rigid = std::sqrt(fit.rigidResidual) / (scale * line.radius);
  // The line's directions carried by the fit (so a turn or stretch it priced already is not
  // counted twice), against the stroke's: the median error, so that a hooked end or an overshot
  // corner, a few samples turned right round, does not count. The cosine is kept, the angle taken
  // of the median only. Corners are judged above: a rounded one turns its samples nearby, so
  // they stay out.
  bool nearCorner[N] = {};
  for (int j = 0; j < N; ++j)
    if (orderedCorner[j])
      for (int d = -HEADING_SPAN; d <= HEADING_SPAN; ++d) {
        const int at = line.closed ? (j + d + N) % N : j + d;
        if (at >= 0 && at < N) nearCorner[at] = true;
      }
  float headingCos[2 * N];
  int headings = 0;
  for (int k = 0; k < pairs; ++k) {
    if (I[k] >= v.drawn || nearCorner[J[k]]) continue;
    const Vec2 d = orderedHeading[J[k]];
    const Vec2 m{fit.a11 * d.x + fit.a12 * d.y, fit.a21 * d.x + fit.a22 * d.y};
    const float l = std::sqrt(m.x * m.x + m.y * m.y);
    const Vec2 h = v.heading[I[k]];
    headingCos[headings++] = l > 1e-9f ? (m.x * h.x + m.y * h.y) / l : 0.f;
  }
  float heading = 0;
  if (headings >= _def.minHeadings) {
    std::nth_element(headingCos, headingCos + headings / 2, headingCos + headings);
    heading = std::acos(std::clamp(headingCos[headings / 2], -1.f, 1.f)) * (180.f / std::numbers::pi_v<float>);
  }

  CostTerms& t = f.terms;
  t.shape = shape / line.tolerance;
  t.turn = line.turnWeight * Excess(turn, _def.rotationAllowance) / _def.rotationScaleDeg;
  t.aspect = Excess(aspect, _def.aspectAllowance) / _def.aspectScale;
  t.cornerMissing = Excess(deficit, _def.cornerAllowance) / _def.cornerScale;
  t.cornerExtra = Excess(extra, _def.extraCornerAllowance) / _def.cornerScale;
  t.rigid = Excess(rigid, line.rigidAllowance) / _def.rigidScale;
  t.heading = line.headingWeight * Excess(heading, line.headingAllowance) / _def.headingScale;
  // A shape that spreads both ways has a stretch of its own, which the ridge hides: a deep U is
  // no shallow smile.
  if (fit.spread >= _def.freeSpread) t.freeAspect = Excess(fit.freeAspect, line.freeAspectAllowance) / _def.freeAspectScale;
  if (line.closed) t.gap = Excess(s.closeGap / (line.length * scale), _def.gapAllowance) / _def.gapScale;
  f.cost = t.shape + t.turn + t.aspect + t.cornerMissing + t.cornerExtra + t.rigid + t.heading + t.freeAspect + t.gap;
  f.logScale = std::log(scale);
  f.centroid = v.centroid;
  return f;
}

float GestureMatcher::PairCost(const PreparedPattern& p, const PreparedLine& line, const LineFit& f, Vec2 shift,
                               float logScale, bool placed, bool lenient) const {
  if (f.cost >= IMPOSSIBLE) return IMPOSSIBLE;
  if (!placed) return f.cost;
  const float g = std::exp(logScale);
  const Vec2 expected = p.centre + shift + (line.centroid - p.centre) * g;
  // Until every line is drawn the shape's own placement is unknown: a line far from its centre
  // moves further when the whole shape is turned or sized, so give that room.
  const float allowance = _def.offsetAllowance * (lenient ? (line.dot ? 3.f : 2.f) : 1.f);
  float c = f.cost + OffsetCost(Dist(f.centroid, expected), OffsetReach(_def, p.size * g, allowance, line.dot));
  if (!line.dot) {
    const float d = f.logScale - logScale;
    c += Excess(std::abs(d), std::log(_def.sizeAllowance) + (d < 0 ? p.shrinkSlack : 0.f)) / _def.sizeScale;
  }
  return c;
}

float GestureMatcher::Combine(const PreparedPattern& p, std::span<const LineFit> fits) const {
  // The shape's own size: the lines' sizes, longer lines counting more.
  float wsum = 0, lsum = 0;
  for (size_t l = 0; l < p.lines.size(); ++l)
    if (!p.lines[l].dot) wsum += p.lines[l].length, lsum += p.lines[l].length * fits[l].logScale;
  const float logScale = wsum > 0 ? lsum / wsum : 0.f;
  const float g = std::exp(logScale);
  // Its shift: where the lines are against where they would be at that size.
  Vec2 shift{};
  float total = 0;
  for (size_t l = 0; l < p.lines.size(); ++l) {
    const PreparedLine& line = p.lines[l];
    shift += (fits[l].centroid - p.centre - (line.centroid - p.centre) * g) * line.weight;
    total += line.weight;
  }
  if (total > 0) shift = shift / total;

  float worst = 0;
  for (size_t l = 0; l < p.lines.size(); ++l) {
    const PreparedLine& line = p.lines[l];
    if (fits[l].cost >= IMPOSSIBLE) return 0;
    float c = fits[l].cost;
    if (p.lines.size() > 1) {
      const Vec2 expected = p.centre + shift + (line.centroid - p.centre) * g;
      c += OffsetCost(Dist(fits[l].centroid, expected), OffsetReach(_def, p.size * g, _def.lineOffsetAllowance, line.dot));
      if (!line.dot) c += Excess(std::abs(fits[l].logScale - logScale), _def.lineSizeAllowance) / _def.sizeScale;
    }
    worst = std::max(worst, c);
  }
  if (!p.anywhere) {
    const bool allDots = wsum <= 0;
    worst += OffsetCost(Dist(shift, {}), OffsetReach(_def, p.size, _def.offsetAllowance, allDots)) +
             Excess(std::abs(logScale), std::log(_def.sizeAllowance) + (logScale < 0 ? p.shrinkSlack : 0.f)) / _def.sizeScale;
  }
  return std::clamp(1.f - worst, 0.f, 1.f);
}

float GestureMatcher::AssignmentScore(const PreparedPattern& p, std::span<const PreparedStroke> strokes,
                                      bool complete) const {
  const size_t k = p.lines.size(), m = strokes.size();
  if (k == 0 || m == 0 || m > k) return 0;
  if (k == 1) {
    // One line, one stroke: nothing to assign, the line is the shape.
    const LineFit fit = FitLine(p.lines[0], strokes[0]);
    if (!p.anywhere) return Combine(p, std::span<const LineFit>(&fit, 1));
    return fit.cost >= IMPOSSIBLE ? 0.f : std::clamp(1.f - fit.cost, 0.f, 1.f);
  }
  std::vector<std::vector<LineFit>> fits(k, std::vector<LineFit>(m));
  for (size_t l = 0; l < k; ++l)
    for (size_t s = 0; s < m; ++s) fits[l][s] = FitLine(p.lines[l], strokes[s]);

  // Where the strokes should lie: in place, or for a shape drawn anywhere, where the whole
  // drawing's box says (known only once every line is there).
  Vec2 shift{};
  float logScale = 0;
  bool placed = true;
  if (p.anywhere) {
    placed = complete;
    if (complete) {
      Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi{-lo.x, -lo.y};
      for (const PreparedStroke& s : strokes) {
        auto grow = [&](Vec2 v) { lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)}, hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)}; };
        if (s.tap) grow(s.tapPoint);
        else
          for (Vec2 v : s.open.pts) grow(v);
      }
      const float patternDiag = Dist(p.boxMin, p.boxMax);
      const float g = patternDiag > 1e-6f ? std::max(Dist(lo, hi), 1e-6f) / patternDiag : 1.f;
      logScale = std::log(g);
      const Vec2 boxCentre = (p.boxMin + p.boxMax) * 0.5f, drawnCentre = (lo + hi) * 0.5f;
      shift = drawnCentre + (p.centre - boxCentre) * g - p.centre;
    }
  }
  std::vector<std::vector<float>> cost(k, std::vector<float>(m));
  for (size_t l = 0; l < k; ++l)
    for (size_t s = 0; s < m; ++s) cost[l][s] = PairCost(p, p.lines[l], fits[l][s], shift, logScale, placed, !complete);
  const std::vector<int> lineOf = AssignStrokes(cost);

  if (complete) {
    std::vector<LineFit> chosen(k);
    for (size_t s = 0; s < m; ++s) chosen[static_cast<size_t>(lineOf[s])] = fits[static_cast<size_t>(lineOf[s])][s];
    return Combine(p, chosen);
  }
  float worst = 0;
  for (size_t s = 0; s < m; ++s) worst = std::max(worst, cost[static_cast<size_t>(lineOf[s])][s]);
  return std::clamp(1.f - worst, 0.f, 1.f);
}

float GestureMatcher::ScoreBound(const PreparedPattern& p, std::span<const PreparedStroke> strokes, bool complete) const {
  // Only placement is known before a fit, and only where it does not depend on the fit: a single
  // line in place, or each line of a shape drawn in part (whose place is judged on its own).
  if (p.anywhere || p.lines.empty() || strokes.empty()) return 1;
  if (complete && p.lines.size() > 1) return 1;
  const float allowance = _def.offsetAllowance * (complete ? 1.f : 2.f);
  float worst = 0;
  for (const PreparedStroke& s : strokes) {
    float cheapest = IMPOSSIBLE;
    for (const PreparedLine& line : p.lines) {
      if (line.dot != s.tap) continue;
      const Vec2 at = s.tap ? s.tapPoint : line.closed ? s.closed.centroid : s.open.centroid;
      const float a = complete ? allowance : allowance * (line.dot ? 1.5f : 1.f);
      cheapest = std::min(cheapest, OffsetCost(Dist(at, line.centroid), OffsetReach(_def, p.size, a, line.dot)));
    }
    worst = std::max(worst, cheapest);
  }
  // A little over, for the rounding of the full computation.
  return std::max(0.f, 1.f - worst + 1e-4f);
}

GestureMatcher::CostTerms GestureMatcher::Explain(size_t index, const PreparedStroke& stroke) const {
  if (index >= _prepared.size() || _prepared[index].lines.size() != 1) return {};
  const LineFit f = FitLine(_prepared[index].lines[0], stroke);
  return f.cost >= IMPOSSIBLE && !f.terms.mirrored ? CostTerms{} : f.terms;
}

float GestureMatcher::Score(size_t index, std::span<const PreparedStroke> recent) const {
  if (index >= _prepared.size()) return 0;
  const PreparedPattern& p = _prepared[index];
  if (p.lines.empty() || recent.size() < p.lines.size()) return 0;
  return AssignmentScore(p, recent.last(p.lines.size()), true);
}

float GestureMatcher::PartialScore(size_t index, std::span<const PreparedStroke> strokes, float floor) const {
  if (index >= _prepared.size()) return 0;
  const PreparedPattern& p = _prepared[index];
  const bool complete = strokes.size() == p.lines.size();
  if (ScoreBound(p, strokes, complete) < floor) return 0;
  return AssignmentScore(p, strokes, complete);
}

GestureMatcher::Match GestureMatcher::Best(std::span<const PreparedStroke> recent, float floor) const {
  Match best;
  auto scorable = [&](size_t i) {
    const size_t k = _prepared[i].lines.size();
    return k > 0 && k <= recent.size();
  };
  auto bound = [&](size_t i) {
    const PreparedPattern& p = _prepared[i];
    return ScoreBound(p, recent.last(p.lines.size()), true);
  };
  // The earlier pattern wins a tie, whatever the order they are scored in.
  auto better = [&](float s, size_t i) {
    return best.patternIndex < 0 || s > best.score || (s == best.score && static_cast<int>(i) < best.patternIndex);
  };
  // The most promising pattern first, so that a good score early rules out the rest unscored.
  size_t first = _prepared.size();
  float firstBound = -1;
  for (size_t i = 0; i < _prepared.size(); ++i)
    if (scorable(i)) {
      const float b = bound(i);
      if (b > firstBound) firstBound = b, first = i;
    }
  if (first == _prepared.size()) return best;
  if (firstBound >= floor) best = {static_cast<int>(first), Score(first, recent)};
  for (size_t i = 0; i < _prepared.size(); ++i) {
    if (i == first || !scorable(i)) continue;
    const float b = bound(i);
    if (b < floor || (best.patternIndex >= 0 && !better(b, i))) continue;
    const float s = Score(i, recent);
    if (better(s, i)) best = {static_cast<int>(i), s};
  }
  return best;
}

}  // namespace df
