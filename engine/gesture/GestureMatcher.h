#pragma once
// Pure matching of strokes against line patterns, all in the detector rectangle's unit space.
// Both sides are resampled to GESTURE_SAMPLES points evenly spaced along their length; a line's
// distance to a stroke is the mean distance between corresponding points (open lines weigh their
// two ends in as well), taken at the best direction and, for closed lines, the best starting point. A pattern of k lines is matched
// against k strokes under the assignment whose worst line is best. See README.md.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

inline constexpr int GESTURE_SAMPLES = 64;
using GestureSamples = std::array<Vec2, GESTURE_SAMPLES>;

/// Tuning of the score. A line whose mean distance is d scores 1 - d / tolerance (clamped to
/// 0..1); the tolerance grows with the pattern's size so small shapes ask for more care.
struct GestureMatcherDef {
  /// Tolerance as a fraction of the diagonal of the pattern's bounding box.
  float toleranceFactor = 0.25f;
  /// Bounds of the tolerance, unit-space lengths.
  float minTolerance = 0.2f;
  float maxTolerance = 0.3f;
};

/// A stroke resampled once for both kinds of line.
struct PreparedStroke {
  GestureSamples open{};
  /// Closed up to its own start, after trimming the overshoot past the start point.
  GestureSamples closed{};
  /// How far the trimmed stroke ends from its start: what the closing resample papers over.
  float closeGap = 0;
};

class GestureMatcher {
 public:
  explicit GestureMatcher(GestureMatcherDef def = {}) : _def(def) {}

  /// Replaces the pattern list. Patterns without lines stay in the list but never match.
  void SetPatterns(std::vector<GesturePattern> patterns);
  const std::vector<GesturePattern>& Patterns() const { return _patterns; }
  /// The largest line count of the current patterns (0 without patterns).
  size_t MaxLineCount() const { return _maxLines; }
  const GestureMatcherDef& Def() const { return _def; }

  /// Resamples a stroke (unit-space points, in drawing order). An empty stroke reads as one point
  /// at (0, 0).
  static PreparedStroke Prepare(std::span<const Vec2> points);

  /// Score 0..1 of pattern `index` against the last k strokes of `recent` (oldest first), k the
  /// pattern's line count; 0 when there are fewer strokes or the index is out of range.
  float Score(size_t index, std::span<const PreparedStroke> recent) const;
  /// Best score of pattern `index` when each of `strokes` is matched to a different line of it
  /// (a multi-line shape drawn in part); 0 when there are more strokes than lines.
  float PartialScore(size_t index, std::span<const PreparedStroke> strokes) const;

  struct Match {
    int patternIndex = -1;  ///< -1 when no pattern could be scored
    float score = 0;
  };
  /// The best-scoring pattern over those with at most recent.size() lines, each scored on the
  /// last strokes; on a tie the earlier pattern wins.
  Match Best(std::span<const PreparedStroke> recent) const;

  /// The tolerance of pattern `index` (unit-space length at which a line scores 0).
  float Tolerance(size_t index) const { return _prepared.at(index).tolerance; }

 private:
  struct PreparedLine {
    GestureSamples samples{};
    bool closed = false;
    float length = 0;  ///< around the loop for closed lines
  };
  struct PreparedPattern {
    std::vector<PreparedLine> lines;
    float tolerance = 1;
  };
  float AssignmentScore(const PreparedPattern& p, std::span<const PreparedStroke> strokes) const;

  GestureMatcherDef _def;
  std::vector<GesturePattern> _patterns;
  std::vector<PreparedPattern> _prepared;
  size_t _maxLines = 0;
};

/// Points evenly spaced along the polyline (closed: around the loop, not repeating the start).
void ResamplePolyline(std::span<const Vec2> points, bool closed, GestureSamples& out);
/// What a closed line adds to a stroke's distance for the gap the stroke left open: nothing up to
/// CLOSE_GAP_ALLOWANCE of the line's length, then the excess itself.
float CloseGapPenalty(float gap, float lineLength);
inline constexpr float CLOSE_GAP_ALLOWANCE = 0.12f;

/// Distance of a stroke to a line at the best direction: for open lines the mean of (mean distance
/// of corresponding samples) and (mean distance of the two ends); for closed lines the mean
/// distance of corresponding samples at the best starting point.
float OrderedDistance(const GestureSamples& line, bool closed, const GestureSamples& stroke);

}  // namespace df
