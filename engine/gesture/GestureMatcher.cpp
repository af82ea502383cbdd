/*
 * Scores drawn strokes against line patterns by comparing equally many points spread evenly along
 * each. SetPatterns samples the patterns once and derives a tolerance from their size; Prepare
 * samples a stroke both as an open and as a closed line. Score, PartialScore and Best then rest on
 * a table of line-to-stroke distances, from which strokes are mapped to distinct lines and the
 * worst distance becomes a score from 0 to 1. Strokes and patterns must share one coordinate
 * space, as nothing here shifts or scales them.
 */
#include "engine/gesture/GestureMatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace df {
namespace {

constexpr int N = GESTURE_SAMPLES;
// Beyond this many lines the exhaustive assignment search gets slow; fall back to greedy.
constexpr size_t EXHAUSTIVE_LINES = 8;
// A closed stroke may run past its start by at most this share of its length before the rest
// is taken as overshoot and trimmed.
constexpr float MAX_OVERSHOOT = 0.25f;
// Share of an open line's distance that comes from its two ends.
constexpr float ENDPOINT_WEIGHT = 0.5f;

float Dist(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// The stroke up to the point, in its last quarter, that comes closest to where it began: a
// player closing a loop rarely lifts exactly at the start.
std::vector<Vec2> TrimOvershoot(std::span<const Vec2> pts) {
  std::vector<Vec2> out(pts.begin(), pts.end());
  if (pts.size() < 3) return out;
  std::vector<float> cum(pts.size(), 0.f);
  for (size_t i = 1; i < pts.size(); ++i) cum[i] = cum[i - 1] + Dist(pts[i - 1], pts[i]);
  // For a stroke of length 100 only points at 75 or later are candidates, so an early pass near
  // the start cannot cut the shape short.
  const float from = cum.back() * (1.f - MAX_OVERSHOOT);
  size_t best = pts.size() - 1;
  float bestD = Dist(pts.back(), pts.front());
  // Stopping at i > 1 keeps at least three points. On a tie the later point stays, because only a
  // smaller distance replaces it.
  for (size_t i = pts.size() - 1; i > 1 && cum[i] >= from; --i) {
    float d = Dist(pts[i], pts.front());
    if (d < bestD) bestD = d, best = i;
  }
  out.resize(best + 1);
  return out;
}

struct Assignment {
  float worst = std::numeric_limits<float>::infinity();
  float sum = std::numeric_limits<float>::infinity();
};

// Smallest worst distance (then smallest sum) over maps of strokes to distinct lines.
void SearchAssignment(const std::vector<std::vector<float>>& d, size_t stroke, std::vector<bool>& used, float worst,
                      float sum, Assignment& best) {
  // The worst distance can only grow deeper down, so this branch cannot win. An equal one goes on,
  // as its sum may be smaller.
  if (worst > best.worst) return;
  if (stroke == d[0].size()) {
    if (worst < best.worst || (worst == best.worst && sum < best.sum)) best = {worst, sum};
    return;
  }
  for (size_t line = 0; line < d.size(); ++line) {
    if (used[line]) continue;
    used[line] = true;
    SearchAssignment(d, stroke + 1, used, std::max(worst, d[line][stroke]), sum + d[line][stroke], best);
    used[line] = false;
  }
}

// Takes the closest free pair of line and stroke again and again, which is quick but can miss the
// best map. Needs at least as many lines as strokes, which AssignmentScore checks.
Assignment GreedyAssignment(const std::vector<std::vector<float>>& d) {
  const size_t lines = d.size(), strokes = d[0].size();
  std::vector<bool> lineUsed(lines), strokeUsed(strokes);
  Assignment a{0, 0};
  for (size_t n = 0; n < strokes; ++n) {
    size_t bl = 0, bs = 0;
    float bd = std::numeric_limits<float>::infinity();
    for (size_t l = 0; l < lines; ++l)
      for (size_t s = 0; s < strokes; ++s)
        if (!lineUsed[l] && !strokeUsed[s] && d[l][s] < bd) bd = d[l][s], bl = l, bs = s;
    lineUsed[bl] = strokeUsed[bs] = true;
    a.worst = std::max(a.worst, bd);
    a.sum += bd;
  }
  return a;
}

}  // namespace

void ResamplePolyline(std::span<const Vec2> points, bool closed, GestureSamples& out) {
  if (points.empty()) {
    out.fill(Vec2{});
    return;
  }
  std::vector<Vec2> path(points.begin(), points.end());
  if (closed) path.push_back(points.front());
  double total = 0;
  for (size_t i = 1; i < path.size(); ++i) total += Dist(path[i - 1], path[i]);
  if (total < 1e-9) {
    out.fill(path.front());
    return;
  }
  // A closed line leaves out the repeat of its first point, an open one includes both ends: with 5
  // samples and length 20, the steps are 4 and 5.
  const double step = closed ? total / N : total / (N - 1);
  out[0] = path.front();
  int filled = 1;
  double walked = 0;  // length of the path before segment i
  for (size_t i = 1; i < path.size() && filled < N; ++i) {
    const double seg = Dist(path[i - 1], path[i]);
    while (filled < N && filled * step <= walked + seg) {
      // With step 4, sample 2 lies at 8; if 6 is already walked and the segment is 5 long, t is
      // 0.4.
      const float t = seg > 0 ? static_cast<float>((filled * step - walked) / seg) : 0.f;
      out[filled++] = Vec2::Lerp(path[i - 1], path[i], t);
    }
    walked += seg;
  }
  // Rounding can leave the last sample of an open line unset.
  while (filled < N) out[filled++] = closed ? path[path.size() - 2] : path.back();
}

// A gap within the allowed share of the line's length costs nothing; only the excess is added to
// the distance.
float CloseGapPenalty(float gap, float lineLength) { return std::max(0.f, gap - CLOSE_GAP_ALLOWANCE * lineLength); }

float OrderedDistance(const GestureSamples& line, bool closed, const GestureSamples& stroke) {
  if (!closed) {
    // Open lines: the mean distance alone forgives a stroke that is too short or too long about
    // the line's middle, so where the stroke begins and ends counts as much as the rest.
    float best = std::numeric_limits<float>::infinity();
    for (int dir = 0; dir < 2; ++dir) {
      float sum = 0;
      for (int i = 0; i < N; ++i) sum += Dist(line[dir == 0 ? i : N - 1 - i], stroke[i]);
      const float ends = dir == 0 ? Dist(line[0], stroke[0]) + Dist(line[N - 1], stroke[N - 1])
                                  : Dist(line[N - 1], stroke[0]) + Dist(line[0], stroke[N - 1]);
      // A mean distance of 0.1 with end distances of 0.2 and 0.4 gives 0.05 + 0.15 = 0.2.
      best = std::min(best, (1 - ENDPOINT_WEIGHT) * sum / N + ENDPOINT_WEIGHT * ends / 2);
    }
    return best;
  }
  float best = std::numeric_limits<float>::infinity();
  for (int dir = 0; dir < 2; ++dir) {
    // A loop may be drawn from any point and either way round, so each start sample is tried. The
    // inner loop stops once sum reaches best, when it can no longer improve the result.
    for (int shift = 0; shift < N; ++shift) {
      float sum = 0;
      for (int i = 0; i < N && sum < best; ++i) sum += Dist(line[dir == 0 ? (shift + i) % N : (shift - i + N) % N], stroke[i]);
      best = std::min(best, sum);
    }
  }
  return best / N;
}

void GestureMatcher::SetPatterns(std::vector<GesturePattern> patterns) {
  _patterns = std::move(patterns);
  _prepared.clear();
  _maxLines = 0;
  for (const GesturePattern& p : _patterns) {
    PreparedPattern pp;
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-lo.x, -lo.y};
    for (const GestureLine& line : p.lines) {
      PreparedLine pl;
      pl.closed = line.closed;
      ResamplePolyline(line.points, line.closed, pl.samples);
      for (size_t i = 1; i < line.points.size(); ++i) pl.length += Dist(line.points[i - 1], line.points[i]);
      if (line.closed && line.points.size() > 1) pl.length += Dist(line.points.back(), line.points.front());
      pp.lines.push_back(pl);
      for (Vec2 v : line.points) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
      }
    }
    const float size = pp.lines.empty() ? 0.f : Dist(lo, hi);
    pp.tolerance = std::clamp(size * _def.toleranceFactor, _def.minTolerance, _def.maxTolerance);
    _maxLines = std::max(_maxLines, pp.lines.size());
    _prepared.push_back(std::move(pp));
  }
}

// Samples the stroke both ways because the kind of line it will be compared with is not yet known.
// Only the closed form is trimmed, and closeGap is measured after trimming.
PreparedStroke GestureMatcher::Prepare(std::span<const Vec2> points) {
  PreparedStroke s;
  ResamplePolyline(points, false, s.open);
  const std::vector<Vec2> loop = TrimOvershoot(points);
  ResamplePolyline(loop, true, s.closed);
  if (!loop.empty()) s.closeGap = Dist(loop.front(), loop.back());
  return s;
}

float GestureMatcher::AssignmentScore(const PreparedPattern& p, std::span<const PreparedStroke> strokes) const {
  if (p.lines.empty() || strokes.empty() || strokes.size() > p.lines.size()) return 0;
  std::vector<std::vector<float>> d(p.lines.size(), std::vector<float>(strokes.size()));
  for (size_t l = 0; l < p.lines.size(); ++l) {
    const PreparedLine& line = p.lines[l];
    for (size_t s = 0; s < strokes.size(); ++s)
      d[l][s] = line.closed ? OrderedDistance(line.samples, true, strokes[s].closed) +
                                  CloseGapPenalty(strokes[s].closeGap, line.length)
                            : OrderedDistance(line.samples, false, strokes[s].open);
  }
  Assignment best;
  if (p.lines.size() <= EXHAUSTIVE_LINES) {
    std::vector<bool> used(p.lines.size());
    SearchAssignment(d, 0, used, 0, 0, best);
  } else {
    best = GreedyAssignment(d);
  }
  // The worst pair alone decides: with tolerance 0.1 and a worst distance of 0.03 the score is
  // 0.7, and from 0.1 on it is 0.
  return std::clamp(1.f - best.worst / p.tolerance, 0.f, 1.f);
}

float GestureMatcher::Score(size_t index, std::span<const PreparedStroke> recent) const {
  if (index >= _prepared.size()) return 0;
  const PreparedPattern& p = _prepared[index];
  if (p.lines.empty() || recent.size() < p.lines.size()) return 0;
  // Older strokes are ignored: for a two-line pattern, only the last two of five strokes count.
  return AssignmentScore(p, recent.last(p.lines.size()));
}

// Unlike Score, this uses all given strokes and accepts fewer than the pattern has lines, so an
// unfinished drawing can score.
float GestureMatcher::PartialScore(size_t index, std::span<const PreparedStroke> strokes) const {
  if (index >= _prepared.size()) return 0;
  return AssignmentScore(_prepared[index], strokes);
}

GestureMatcher::Match GestureMatcher::Best(std::span<const PreparedStroke> recent) const {
  Match best;
  for (size_t i = 0; i < _prepared.size(); ++i) {
    const size_t k = _prepared[i].lines.size();
    if (k == 0 || k > recent.size()) continue;
    const float s = Score(i, recent);
    // The index test admits the first candidate even at score 0; after that a tie keeps the
    // earlier pattern.
    if (best.patternIndex < 0 || s > best.score) best = {static_cast<int>(i), s};
  }
  return best;
}

}  // namespace df
