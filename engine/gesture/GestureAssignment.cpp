// Putting the lines of a pattern together: strokes assigned to lines, the shape's placement,
// bounds that leave patterns unfitted, and the best pattern for the last strokes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/gesture/GestureMatcherDetail.h"
#include "engine/gesture/GestureTemplate.h"

namespace df {

using namespace gesture_detail;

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
                                      bool complete, float need, float similarity) const {
  const size_t k = p.lines.size(), m = strokes.size();
  if (k == 0 || m == 0 || m > k) return 0;
  if (k == 1) {
    // One line, one stroke: nothing to assign, the line is the shape.
    // Placement only adds to the cost: a fit past what `need` leaves is of no use. A stroke
    // that looks like the line as a whole gets a share of the fit's cost taken off.
    const PreparedLine& line = p.lines[0];
    const float lift =
        line.templated && !strokes[0].tap ? TemplateLift(_def, similarity < -1 ? TemplateOf(p, strokes[0]) : similarity) : 0.f;
    LineFit fit = FitLine(line, strokes[0], need > 0 ? (1 - need) / (1 - lift) : std::numeric_limits<float>::infinity());
    if (fit.abandoned) return 0;
    if (lift > 0 && fit.cost < IMPOSSIBLE) fit.cost = TemplateLiftedCost(fit.cost, fit.terms, lift);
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
      const bool asDot = s.tap || s.length <= _def.dotDash;
      if (line.dot ? !asDot : s.tap) continue;
      const Vec2 at = line.dot ? s.tapPoint : line.closed ? s.closed.centroid : s.open.centroid;
      const float a = complete ? allowance : allowance * (line.dot ? 1.5f : 1.f);
      cheapest = std::min(cheapest, OffsetCost(Dist(at, line.centroid), OffsetReach(_def, p.size, a, line.dot)));
    }
    worst = std::max(worst, cheapest);
  }
  // A little over, for the rounding of the full computation.
  return std::max(0.f, 1.f - worst + 1e-4f);
}

float GestureMatcher::Score(size_t index, std::span<const PreparedStroke> recent) const {
  if (index >= _prepared.size()) return 0;
  const PreparedPattern& p = _prepared[index];
  if (p.lines.empty() || recent.size() < p.lines.size()) return 0;
  return AssignmentScore(p, recent.last(p.lines.size()), true);
}

float GestureMatcher::ScoreAtLeast(size_t index, std::span<const PreparedStroke> recent, float need, float similarity) const {
  if (index >= _prepared.size()) return 0;
  const PreparedPattern& p = _prepared[index];
  if (p.lines.empty() || recent.size() < p.lines.size()) return 0;
  return AssignmentScore(p, recent.last(p.lines.size()), true, need, similarity);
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
  // The most promising pattern first, so that a good score early rules out the rest unscored:
  // those the template finds most like the stroke (patterns of other lines before them all).
  struct Candidate {
    float key, similarity;
    size_t index;
  };
  // On the stack for the pattern counts levels have.
  constexpr size_t ON_STACK = 32;
  Candidate stackOrder[ON_STACK];
  std::vector<Candidate> heapOrder;
  Candidate* order = stackOrder;
  if (_prepared.size() > ON_STACK) heapOrder.resize(_prepared.size()), order = heapOrder.data();
  size_t count = 0;
  for (size_t i = 0; i < _prepared.size(); ++i)
    if (scorable(i)) {
      const float sim = TemplateOf(_prepared[i], recent.back());
      const Candidate c{sim < -1 ? 2.f : sim, sim, i};
      // Insertion, keeping the order of the list among equals.
      size_t at = count++;
      for (; at > 0 && order[at - 1].key < c.key; --at) order[at] = order[at - 1];
      order[at] = c;
    }
  const std::span<const Candidate> candidates(order, count);
  // A one-line pattern far less like the stroke than the likest is not fitted at all: it
  // cannot win.
  float likest = -2;
  for (const Candidate& c : candidates) likest = std::max(likest, c.similarity);
  for (const Candidate& c : candidates) {
    const size_t i = c.index;
    if (c.similarity >= -1 && c.similarity < likest - _def.templateSkip) continue;
    const float b = bound(i);
    if (b < floor || (best.patternIndex >= 0 && !better(b, i))) continue;
    // Only a score that could win matters exactly.
    const float s = ScoreAtLeast(i, recent, best.patternIndex >= 0 ? std::max(floor, best.score) : floor, c.similarity);
    if (better(s, i)) best = {static_cast<int>(i), s};
  }
  return best;
}

}  // namespace df
