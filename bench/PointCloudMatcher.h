#pragma once
// A point-cloud matcher as its paper describes it ("Gestures as point clouds", Vatavu, Anthony and
// Wobbrock, 2012), the yardstick our recognizer's cost is measured against: every stroke of a
// drawing goes into one cloud of n points, resampled along the path, scaled by the larger side of
// its box and moved to its centroid; a cloud is matched to a template by greedy nearest-point
// pairing from about sqrt(n) starting points, in both directions, earlier pairs weighing more.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace df::bench {

class PointCloudMatcher {
 public:
  static constexpr int N = 32;
  using Cloud = std::vector<Vec2>;

  struct Template {
    std::string name;
    Cloud points;
  };

  static Cloud Normalize(std::span<const std::vector<Vec2>> strokes) {
    // Resample along the strokes, never across the jump from one stroke to the next.
    float length = 0;
    for (const auto& s : strokes)
      for (size_t i = 1; i < s.size(); ++i) length += Vec2::Distance(s[i - 1], s[i]);
    const float interval = length / (N - 1);
    Cloud out;
    float walked = 0;
    for (const auto& s : strokes) {
      if (s.empty()) continue;
      if (out.empty()) out.push_back(s.front());
      Vec2 prev = s.front();
      for (size_t i = 1; i < s.size(); ++i) {
        Vec2 cur = s[i];
        float d = Vec2::Distance(prev, cur);
        while (interval > 0 && walked + d >= interval && static_cast<int>(out.size()) < N) {
          const float t = (interval - walked) / d;
          const Vec2 q = Vec2::Lerp(prev, cur, t);
          out.push_back(q);
          prev = q;
          d = Vec2::Distance(prev, cur);
          walked = 0;
        }
        walked += d;
        prev = cur;
      }
    }
    while (!out.empty() && static_cast<int>(out.size()) < N) out.push_back(strokes.back().back());
    if (out.empty()) out.assign(N, Vec2{});
    // Scale by the larger side, keeping the aspect; centroid to the origin.
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi{-lo.x, -lo.y};
    for (Vec2 p : out) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    const float size = std::max({hi.x - lo.x, hi.y - lo.y, 1e-9f});
    Vec2 c{};
    for (Vec2& p : out) p = (p - lo) / size, c += p;
    c = c / static_cast<float>(N);
    for (Vec2& p : out) p -= c;
    return out;
  }

  void Add(std::string name, std::span<const std::vector<Vec2>> strokes) { _templates.push_back({std::move(name), Normalize(strokes)}); }

  /// Index of the closest template, and its distance.
  std::pair<int, float> Recognize(std::span<const std::vector<Vec2>> strokes) const {
    const Cloud c = Normalize(strokes);
    int best = -1;
    float bestD = std::numeric_limits<float>::infinity();
    for (size_t t = 0; t < _templates.size(); ++t) {
      const float d = GreedyCloudMatch(c, _templates[t].points, bestD);
      if (d < bestD) bestD = d, best = static_cast<int>(t);
    }
    return {best, bestD};
  }

 private:
  static float GreedyCloudMatch(const Cloud& points, const Cloud& tmpl, float best) {
    const int step = static_cast<int>(std::floor(std::pow(static_cast<float>(N), 0.5f)));
    float min = best;
    for (int i = 0; i < N; i += step) {
      min = std::min(min, CloudDistance(points, tmpl, i, min));
      min = std::min(min, CloudDistance(tmpl, points, i, min));
    }
    return min;
  }
  static float CloudDistance(const Cloud& a, const Cloud& b, int start, float min) {
    bool matched[N] = {};
    float sum = 0;
    int i = start;
    do {
      int index = -1;
      float nearest = std::numeric_limits<float>::infinity();
      for (int j = 0; j < N; ++j) {
        if (matched[j]) continue;
        const float d = Vec2::Distance(a[static_cast<size_t>(i)], b[static_cast<size_t>(j)]);
        if (d < nearest) nearest = d, index = j;
      }
      matched[index] = true;
      const float weight = 1.f - static_cast<float>((i - start + N) % N) / N;
      sum += weight * nearest;
      if (sum >= min) break;  // the paper's early abandoning
      i = (i + 1) % N;
    } while (i != start);
    return sum;
  }

  std::vector<Template> _templates;
};

}  // namespace df::bench
