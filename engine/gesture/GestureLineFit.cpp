// The fit of one pattern line onto one stroke: the pairing of samples, a least-squares map of
// the line onto the stroke, the warp of the pairing and the terms of the cost.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/gesture/GestureMatcherDetail.h"

namespace df {
namespace gesture_detail {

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

namespace {

// Pairs stroke sample i with pattern sample j along the cheapest monotone path from the first
// pair to the last, never more than WARP_BAND samples off the diagonal (dynamic time warping).
// Writes the pattern's (unmapped) and the stroke's points of each pair; returns their count.
// A pair also pays `headingWeight` for directions of travel that disagree (1 - cosine): where a
// part is drawn longer or shorter than the line's, the nearest points would pair a corner with
// the middle of an arm.
int WarpPairs(const Vec2* stroke, const Vec2* mapped, const Vec2* pattern, Vec2* P, Vec2* Q, int* I, int* J,
              const Vec2* strokeHeading, const Vec2* mappedHeading, float headingWeight) {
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
      const Vec2 a = strokeHeading[i], b = mappedHeading[j];
      const float d = Dist2(stroke[i], mapped[j]) + headingWeight * (1 - (a.x * b.x + a.y * b.y));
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

// How far `got` turns the way `want` does; at a cusp the pen goes back the way it came, and
// which way it turned there is noise.
float TurnAlong(float want, float got, float cuspTurn) {
  if (std::abs(want) >= cuspTurn || std::abs(got) >= cuspTurn) return std::abs(got);
  return want > 0 ? got : -got;
}

// Pairs each corner of an open line (its samples in `ordered` with their turning, corners and
// directions) with the nearest bend of the stroke that turns the same way far enough, in order,
// and spaces the line's samples evenly between the paired corners: sample i of the result goes
// with stroke sample i. A part drawn at another length than the line's then still pairs its
// corners, which the warp's few samples of slip cannot reach.
void AnchorOnCorners(const StrokeSamples& v, int reach, float roundOff, float cuspTurn, Vec2* ordered, float* turn, bool* corner,
                     Vec2* heading) {
  // Only a stroke whose corners are the line's, one for one, in order, each turning the same way
  // within `reach` samples: a stroke with a corner more or less, or one turning the other way,
  // is another shape as often as not (a wave of four bends is no zigzag of three), and is paired
  // by count.
  // The stroke's corners here include those near its ends, which the corner terms leave to the
  // pen landing or lifting: a corner drawn there is one more all the same.
  bool peak[N] = {};
  for (int i = 1; i + 1 < N; ++i) {
    const float a = std::abs(v.turning[i]);
    peak[i] = a >= CORNER_TURN;
    for (int d = -TURN_SPAN; d <= TURN_SPAN && peak[i]; ++d) {
      const int k = std::clamp(i + d, 0, N - 1);
      if (k != i && (std::abs(v.turning[k]) > a || (std::abs(v.turning[k]) == a && k < i))) peak[i] = false;
    }
  }
  int ai[N + 2], aj[N + 2], anchors = 0;
  ai[anchors] = 0, aj[anchors++] = 0;
  bool moved = false;
  int at = 0;
  for (int j = 0; j < N; ++j) {
    if (!corner[j]) continue;
    while (at < N && !peak[at]) ++at;
    if (at == N || std::abs(at - j) > reach || TurnAlong(turn[j], v.turning[at], cuspTurn) < std::abs(turn[j]) - roundOff) return;
    moved |= at != j;
    ai[anchors] = at, aj[anchors++] = j;
    ++at;
  }
  while (at < N && !peak[at]) ++at;
  if (at < N || !moved) return;
  ai[anchors] = N - 1, aj[anchors++] = N - 1;
  Vec2 pts[N], dirs[N];
  float turns[N];
  std::copy(ordered, ordered + N, pts);
  std::copy(heading, heading + N, dirs);
  std::copy(turn, turn + N, turns);
  std::fill(corner, corner + N, false);
  for (int a = 0; a + 1 < anchors; ++a) {
    const int i0 = ai[a], i1 = ai[a + 1], j0 = aj[a], j1 = aj[a + 1];
    for (int i = i0; i <= i1; ++i) {
      const float q = i1 > i0 ? j0 + static_cast<float>((i - i0) * (j1 - j0)) / static_cast<float>(i1 - i0) : static_cast<float>(j0);
      const int k = std::min(static_cast<int>(q), N - 2);
      const float t = q - static_cast<float>(k);
      ordered[i] = Vec2::Lerp(pts[k], pts[k + 1], t);
      const Vec2 d = Vec2::Lerp(dirs[k], dirs[k + 1], t);
      const float l = std::sqrt(d.x * d.x + d.y * d.y);
      heading[i] = l > 1e-9f ? d / l : dirs[t < 0.5f ? k : k + 1];
      turn[i] = turns[t < 0.5f ? k : k + 1];
    }
  }
  // Each corner of the line stays one sample of the result, with its own turn, at the stroke's.
  for (int a = 1; a + 1 < anchors; ++a) corner[ai[a]] = true, turn[ai[a]] = turns[aj[a]];
}

}  // namespace
}  // namespace gesture_detail

using namespace gesture_detail;

GestureMatcher::LineFit GestureMatcher::FitLine(const PreparedLine& line, const PreparedStroke& s, float budget) const {
  LineFit f;
  if (line.dot) {
    // A dot is tapped, or drawn as a short dash.
    if (s.tap || s.length <= _def.dotDash) f = {0, 0, s.tapPoint};
    return f;
  }
  if (s.tap) return f;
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

  // So unlike, once position and size are set aside, that no fit makes them alike: not fitted.
  if (best > _def.alignmentGate * N) {
    f.terms.unlike = true;
    return f;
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
  if (!line.closed && _def.anchorReach > 0)
    AnchorOnCorners(v, _def.anchorReach, _def.cornerAllowance, _def.cuspTurn, ordered, orderedTurn, orderedCorner, orderedHeading);
  Affine fit = FitPairs(ordered, v.pts.data(), N, _def.ridge);
  if (!fit.ok) return f;
  Vec2 mapped[N], mappedHeading[N];
  for (int j = 0; j < N; ++j) {
    mapped[j] = fit.Map(ordered[j]);
    const Vec2 d = orderedHeading[j];
    const Vec2 m{fit.a11 * d.x + fit.a12 * d.y, fit.a21 * d.x + fit.a22 * d.y};
    const float len = std::sqrt(m.x * m.x + m.y * m.y);
    mappedHeading[j] = len > 1e-9f ? m / len : Vec2{};
  }
  const float warpHeading = line.closed ? 0.f : _def.warpHeadingWeight * fit.scale * fit.scale * line.radius * line.radius;
  const int pairs = WarpPairs(v.pts.data(), mapped, ordered, P, Q, I, J, v.heading.data(), mappedHeading, warpHeading);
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
  CostTerms& t = f.terms;
  t.shape = shape / line.tolerance;
  t.turn = line.turnWeight * Excess(turn, _def.rotationAllowance) / _def.rotationScaleDeg;
  t.aspect = Excess(aspect, line.aspectAllowance) / _def.aspectScale;
  t.rigid = Excess(rigid, line.rigidAllowance) / _def.rigidScale;
  // A shape that spreads both ways has a stretch of its own, which the ridge hides: a deep U is
  // no shallow smile.
  if (fit.spread >= _def.freeSpread) t.freeAspect = Excess(fit.freeAspect, line.freeAspectAllowance) / _def.freeAspectScale;
  if (line.closed) t.gap = Excess(s.closeGap / (line.length * scale), _def.gapAllowance) / _def.gapScale;
  f.logScale = std::log(scale);
  f.centroid = v.centroid;
  // The terms left cost more to find than these: past the budget already, they are not looked for.
  f.cost = t.shape + t.turn + t.aspect + t.rigid + t.freeAspect + t.gap;
  if (f.cost > budget) {
    f.abandoned = true;
    return f;
  }

  auto TurnAlong = [&](float want, float got) { return gesture_detail::TurnAlong(want, got, _def.cuspTurn); };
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
      // A hook where the pen landed or lifted is no corner of the shape.
      else if (i < END_SAMPLES || i >= N - END_SAMPLES) continue;
      got = std::max({got, TurnAlong(want, v.turning[i]), TurnAlong(want, v.halfTurning[i])});
    }
    // A shallow corner of an open line may be rounded off by a share of its own turn (a loop's
    // corners are what tells it from a round one, and stay as strict).
    const float share =
        line.closed ? 0.f : std::max(0.f, _def.cornerShareAllowance * std::abs(want) - _def.cornerAllowance);
    deficit = std::max(deficit, std::abs(want) - got - share);
  }
  // And the stroke turns sharply only where the line does.
  float extra = 0;
  for (int k = 0; k < pairs; ++k) {
    const int i = I[k];
    if (!v.corner[i] || (k > 0 && I[k - 1] == i)) continue;
    // Where a loop's stroke began and ended the pen landed and lifted: it hooks there as at the
    // ends of an open stroke.
    if (line.closed && (i < END_SAMPLES || (i < v.drawn && i >= v.drawn - END_SAMPLES))) continue;
    const float have = v.turning[i];
    float lineTurn = 0;
    for (int d = -_def.cornerReach; d <= _def.cornerReach; ++d) {
      int j = J[k] + d;
      if (line.closed) j = (j + N) % N;
      else if (j < 0 || j >= N) continue;
      lineTurn = std::max(lineTurn, TurnAlong(have, orderedTurn[j]));
    }
    // Sharper than a corner of the line is an overshot corner, not another one.
    // On an open line also where it only bends (a brace's tip drawn sharp); a loop's corners are
    // what tell it from a round one.
    const float allowance = lineTurn >= (line.closed ? CORNER_TURN : _def.sharperCornerFrom) ? _def.sharperCornerAllowance : 0.f;
    extra = std::max(extra, std::abs(have) - lineTurn - allowance);
  }
  t.cornerMissing = Excess(deficit, _def.cornerAllowance) / _def.cornerScale;
  t.cornerExtra = Excess(extra, _def.extraCornerAllowance) / _def.cornerScale;
  f.cost += t.cornerMissing + t.cornerExtra;
  if (f.cost > budget) {
    f.abandoned = true;
    return f;
  }

  // The line's directions carried by the fit (so a turn or stretch it priced already is not
  // counted twice), against the stroke's: the median error, so that a hooked end or an overshot
  // corner, a few samples turned right round, does not count. Corners are judged above: a
  // rounded one turns its samples nearby, so they stay out.
  bool nearCorner[N] = {};
  for (int j = 0; j < N; ++j)
    if (orderedCorner[j])
      for (int d = -HEADING_SPAN; d <= HEADING_SPAN; ++d) {
        const int at = line.closed ? (j + d + N) % N : j + d;
        if (at >= 0 && at < N) nearCorner[at] = true;
      }
  // Where the line bends, a pairing a sample off turns the directions as far: that much is
  // free at each sample.
  float headingErr[2 * N];
  int headings = 0;
  for (int k = 0; k < pairs; ++k) {
    if (I[k] >= v.drawn || nearCorner[J[k]]) continue;
    const Vec2 d = orderedHeading[J[k]];
    const Vec2 m{fit.a11 * d.x + fit.a12 * d.y, fit.a21 * d.x + fit.a22 * d.y};
    const Vec2 h = v.heading[I[k]];
    const float err = Atan2Deg(std::abs(m.x * h.y - m.y * h.x), m.x * h.x + m.y * h.y);
    const float slack = _def.headingSlip * std::abs(orderedTurn[J[k]]) / (2 * TURN_SPAN);
    headingErr[headings++] = std::max(0.f, err - slack);
  }
  float heading = 0;
  if (headings >= _def.minHeadings) {
    std::nth_element(headingErr, headingErr + headings / 2, headingErr + headings);
    heading = headingErr[headings / 2];
  }

  t.heading = line.headingWeight * Excess(heading, line.headingAllowance) / line.headingScale;
  f.cost += t.heading;
  return f;
}

GestureMatcher::CostTerms GestureMatcher::Explain(size_t index, const PreparedStroke& stroke) const {
  if (index >= _prepared.size() || _prepared[index].lines.size() != 1) return {};
  const LineFit f = FitLine(_prepared[index].lines[0], stroke);
  return f.cost >= IMPOSSIBLE && !f.terms.mirrored && !f.terms.unlike ? CostTerms{} : f.terms;
}

}  // namespace df
