#pragma once
// Pure matching of strokes against line patterns, in the detector rectangle's unit space.
// Every line is compared with a stroke after both are resampled to GESTURE_SAMPLES points: the
// pattern line is fitted onto the stroke (shift, size, turn and a little stretch), and what the
// fit cannot explain, measured against the line's own size, is the shape error. Where the fit
// had to move, grow, turn or stretch the line beyond what a hand does is added on top. So a
// small pattern is as strict about its shape as a large one. See README.md.
#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

inline constexpr int GESTURE_SAMPLES = 32;
using GestureSamples = std::array<Vec2, GESTURE_SAMPLES>;

/// A stroke shorter than this (unit-space length) is a tap; a pattern line shorter than this is a
/// dot, drawn with a tap.
inline constexpr float GESTURE_TAP_LENGTH = 0.02f;

/// Tuning of the score. A drawing's cost is the sum of the terms below; score = 1 - cost,
/// clamped to 0..1. The allowances are what people vary by when they mean the right shape.
struct GestureMatcherDef {
  // The four a level designer may change on the recognizer component.
  /// Shape error (root-mean-square distance left after the fit, as a share of the line's radius
  /// of gyration) that costs the whole score.
  float shapeTolerance = 0.65f;
  /// Shift of the shape's centre, share of the pattern's diagonal, that costs nothing.
  float offsetAllowance = 0.15f;
  /// Size error (either way, as a factor) that costs nothing.
  float sizeAllowance = 1.35f;
  /// Turn, degrees, that costs nothing.
  float rotationAllowance = 15.f;

  // The fit.
  /// How much stretch the fit may absorb (ridge weight, share of the line's spread): 0 fits any
  /// affine map, large values only a turn and a size; at 0.1 an even shape keeps about five
  /// sixths of a stretch out of its error.
  float ridge = 0.1f;

  /// Mean squared distance of the best alignment (both sides scaled to a radius of gyration of
  /// 1) beyond which a line is not fitted at all: shapes with nothing in common lie near 2; at
  /// 0.6 no figure on people's drawings moves by more than 0.1 point and a recognition costs a
  /// third less.
  float alignmentGate = 0.6f;
  /// What pairing a stroke sample with a line sample costs for directions of travel that
  /// disagree (1 - cosine), as a share of the fitted line's squared radius, on top of their
  /// squared distance: a part drawn longer or shorter then slides its corner onto the line's.
  /// At 0.2 a caret and an arch (Level0021's bridge) pass for each other; 0.1 leaves them apart.
  float warpHeadingWeight = 0.1f;

  /// Samples a bend of the stroke may lie off a corner of an open line and still be paired
  /// with it: the samples between paired corners are then paired evenly, so an arm drawn
  /// longer or shorter than the line's still pairs end with end. 0 pairs samples by count alone.
  int anchorReach = 4;

  // Corners. A corner of the line is a local peak of turning of at least 55 degrees.
  /// Degrees a corner of the line may turn less on the stroke for free: hands round corners.
  float cornerAllowance = 40.f;
  /// Or, on an open line, this share of the corner's own turn, whichever is more: a shallow
  /// corner is rounded off by a hand more easily than a sharp one is.
  float cornerShareAllowance = 0.5f;
  /// Degrees the stroke may turn where the line does not, for free.
  float extraCornerAllowance = 30.f;
  /// Degrees the stroke may turn sharper than a corner of the line, on top of that: a pen
  /// overshoots a corner and turns back.
  float sharperCornerAllowance = 30.f;
  /// Where an open line turns at least this much (degrees) around the place: a bend of the line
  /// drawn as a corner is an overshot bend, not another corner. Loops: only at their corners.
  float sharperCornerFrom = 40.f;
  /// Degrees beyond either allowance that cost the whole score.
  float cornerScale = 45.f;
  /// Samples either side of a corner where the other side's turn is looked for: a rounded
  /// corner spreads its turn over its neighbours.
  int cornerReach = 3;
  /// Turn, degrees, beyond which a corner is a cusp (the pen goes back the way it came): which
  /// way it turned is then noise, so only how far counts.
  float cuspTurn = 150.f;
  /// Each full turn of corners in a line widens its shape tolerance by this share: hands round
  /// and overshoot corners.
  float cornerTolerance = 0.45f;
  /// And lets the drawing fit smaller by this much (ln units) for free: a rounded corner cuts
  /// the shape short.
  float cornerShrink = 0.12f;
  /// Each full turn an open line makes away from its corners widens its shape tolerance by this
  /// share: a hand draws the bends of a winding line (a loop, a hook) at sizes of its own.
  float windingTolerance = 0.4f;

  // Posture and placement, beyond their allowances.
  /// Degrees of turn beyond rotationAllowance that cost the whole score.
  float rotationScaleDeg = 30.f;
  /// Size error beyond sizeAllowance (ln units) that costs the whole score.
  float sizeScale = 0.6f;
  /// Shift beyond offsetAllowance (share of the pattern's diagonal) that costs the whole score.
  float offsetScale = 0.3f;
  /// Stretch of the fit (ln of the axis ratio) that is free: ln 1.25.
  float aspectAllowance = 0.3f;
  /// On an open line this much more (ln units) per share the line falls short of spreading
  /// alike every way: a hand's error on a narrow side is a larger share of it, so a thin
  /// shape's proportion is known less well. At 0.2 people's checks pass for their v's 1 % of
  /// the time; 0.1 keeps that at 0.7 %.
  float aspectThinAllowance = 0.1f;
  /// Stretch beyond that (ln units) that costs the whole score.
  float aspectScale = 0.6f;

  // Proportions: what a turn and a size alone leave unexplained.
  /// That error (share of the line's radius) that is free, growing by its own size per full
  /// turn of corners: a hand's proportions vary a little, a shear makes another shape.
  float rigidAllowance = 0.25f;
  /// Error beyond that which costs the whole score.
  float rigidScale = 0.3f;
  /// Stretch of a fit without the ridge (ln units) that is free, on lines that spread both ways;
  /// it doubles per half turn of corners on an open line, whose arms may end short or long.
  float freeAspectAllowance = 0.5f;
  /// On a loop it grows only by this share per full turn of corners: a loop has no free ends.
  float freeAspectLoopGrowth = 0.6f;
  /// A smooth oval gets this much more per share its points fall short of spreading alike
  /// every way: sliding the pairing along the loop is itself a stretch.
  float freeAspectOval = 0.9f;
  /// Stretch beyond the allowance (ln units) that costs the whole score.
  float freeAspectScale = 0.2f;
  /// The free stretch is judged only on lines that spread at least this much both ways (1 alike,
  /// 0 a straight line).
  float freeSpread = 0.4f;

  // Direction of travel, away from the line's corners.
  /// Median error (degrees) that is free on a straight line...
  float headingAllowance = 4.f;
  /// ...growing by this share per full turn the line makes: stretch and rounding move the
  /// directions of a winding line more.
  float headingGrowth = 2.2f;
  /// Samples of slip in the pairing whose turn is free at each sample, where the line bends.
  float headingSlip = 1.f;
  /// Degrees beyond the allowance that cost the whole score, on a straight line...
  float headingScale = 3.f;
  /// ...growing by this share per full turn the line makes away from its corners: along a bend
  /// the same slip of the pairing turns the directions further, and hands draw bends at sizes
  /// of their own. Straight arms stay strict (at 2 per turn of corners too, Level0007's umbrella
  /// passed for the roof at side 0.1).
  float headingScaleGrowth = 4.f;
  /// Lines turning less than this (degrees, in all) are judged by their points alone: a
  /// straight kite string does for a sagging one.
  float headingBend = 40.f;
  /// Lines turning this much or more count the term in full.
  float headingFullTurn = 100.f;
  /// Fewer paired samples away from corners than this, and the term is left out.
  int minHeadings = GESTURE_SAMPLES / 4;

  // Loops.
  /// Share of a loop's length it may be left open for free.
  float gapAllowance = 0.12f;
  /// Share beyond that which costs the whole score.
  float gapScale = 0.2f;

  // Lines of one shape against each other.
  /// Shift of one line from its place in the shape (share of the diagonal) that is free.
  float lineOffsetAllowance = 0.1f;
  /// Size of one line against the shape's (ln units) that is free: ln 1.3.
  float lineSizeAllowance = 0.26f;

  // Floors.
  /// A pattern is never taken as smaller than this diagonal (unit space).
  float minPatternSize = 0.06f;
  /// A line's radius is never taken below this share of its pattern's diagonal.
  float minRadiusShare = 0.1f;
  /// A dot is hit within this reach (unit space) whatever its pattern's size.
  float dotReach = 0.035f;
  /// A stroke up to this long (unit space) may stand for a dot: a finger landing moves a little.
  float dotDash = 0.06f;

  // A second opinion on one-line shapes: the stroke against the line as a whole (GestureTemplate.h).
  /// Turn, degrees, the template may take to make stroke and line alike: a hand's tilt, no more.
  float templateTurn = 15.f;
  /// Similarity (cosine of the two, 1 the same) up to which the template lifts nothing.
  float templateLiftFrom = 0.9f;
  /// Similarity at which it takes off the most.
  float templateLiftFull = 0.98f;
  /// The most it takes off, share of the line fit's cost (not of its turn, missing corners or
  /// placement). Every person of the people's set gains from 0 to 0.8; at 0.9 one person's
  /// false accepts grow 2.5 times.
  float templateLift = 0.8f;
  /// Only on open lines turning at least this much (degrees, in all, the hooks at the ends left
  /// out): as a whole, a line that turns less (a caret, an arch, a roof, a bracket) looks like
  /// too many others. Without it an umbrella passes for a caret; at 150 Level0007's umbrella
  /// drawn exactly passes for an arc.
  float templateMinTurn = 200.f;
  /// And at least this much of it away from their corners: a line that turns only at sharp
  /// corners (a zigzag) is told by them, and as a whole a wave looks like it (with none, a wave
  /// passes for a zigzag at side 0.1 3 % of the time; 45 keeps every look-alike as it was).
  float templateMinSmoothTurn = 45.f;
  /// Among several patterns, a one-line pattern whose similarity falls this far below the
  /// likest one's is not fitted: it cannot win. On people's drawings 0.15 and 0.2 move no
  /// figure by 0.1 point (0.1 costs the delete mark 0.6 points of top-1) and a recognition
  /// of 16 shapes costs a sixth less.
  float templateSkip = 0.2f;
};

/// One side of a stroke resampled, with what the fit needs of it.
struct StrokeSamples {
  GestureSamples pts{};
  /// Signed turn, degrees, over a few samples either side of each sample.
  std::array<float, GESTURE_SAMPLES> turning{};
  std::array<bool, GESTURE_SAMPLES> corner{};  ///< a sharp local peak of turning
  /// Direction of travel (unit length) over a few samples either side of each sample.
  GestureSamples heading{};
  /// Turning at samples half a step further on: a sharp turn between two samples looks blunt at
  /// both, so a corner of the line is looked for at either.
  std::array<float, GESTURE_SAMPLES> halfTurning{};
  GestureSamples unit{};  ///< about the centroid, scaled to a radius of gyration of 1
  Vec2 centroid{};
  /// Samples from here on lie on the gap a loop left open, bridged by the closing (closed side only).
  int drawn = GESTURE_SAMPLES;
};

/// A stroke resampled once for both kinds of line.
struct PreparedStroke {
  StrokeSamples open;
  /// Closed up to its own start, after trimming the overshoot past the start point.
  StrokeSamples closed;
  /// How far the trimmed stroke ends from its start: what the closing resample papers over.
  float closeGap = 0;
  float length = 0;
  /// Shorter than GESTURE_TAP_LENGTH: only a dot line takes it.
  bool tap = false;
  /// Where a tap was (the mean of its points).
  Vec2 tapPoint{};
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

  /// Resamples a stroke (unit-space points, in drawing order), first dropping points that lie
  /// within touch noise of the one before. An empty stroke reads as a tap at (0, 0).
  static PreparedStroke Prepare(std::span<const Vec2> points);

  /// Whether a tap at `p` could be a dot of some pattern; other taps are nothing.
  bool TapMatters(Vec2 p) const;

  /// Score 0..1 of pattern `index` against the last k strokes of `recent` (oldest first), k the
  /// pattern's line count; 0 when there are fewer strokes or the index is out of range.
  float Score(size_t index, std::span<const PreparedStroke> recent) const;
  /// Best score of pattern `index` when each of `strokes` is matched to a different line of it
  /// (a multi-line shape drawn in part); 0 when there are more strokes than lines. A pattern that
  /// cannot reach `floor` (its strokes too far from every line) scores 0 without a fit.
  float PartialScore(size_t index, std::span<const PreparedStroke> strokes, float floor = 0) const;

  struct Match {
    int patternIndex = -1;  ///< -1 when no pattern could be scored
    float score = 0;
  };
  /// The best-scoring pattern over those with at most recent.size() lines, each scored on the
  /// last strokes; on a tie the earlier pattern wins. Patterns that cannot beat the best so far or
  /// reach `floor` are left unscored, so a result below `floor` may not be the best.
  Match Best(std::span<const PreparedStroke> recent, float floor = 0) const;

  /// What one line's fit found, before the lines of a pattern are put together.
  /// What each term of one line's fit cost (the share of the score it took), for tools that
  /// ask why a drawing was refused.
  struct CostTerms {
    float shape = 0, turn = 0, aspect = 0, cornerMissing = 0, cornerExtra = 0, rigid = 0, heading = 0,
          freeAspect = 0, gap = 0;
    bool mirrored = false;  ///< the fit needed a mirror image: no score at all
    bool unlike = false;    ///< too unlike after alignment to be fitted: no score at all
  };
  struct LineFit {
    float cost = 1e9f;    ///< shape, turn, stretch and loop gap; no placement
    float logScale = 0;   ///< ln(stroke size / line size)
    Vec2 centroid{};      ///< of the stroke
    CostTerms terms{};
    /// Left off once past its budget: `cost` is then only what was found by then.
    bool abandoned = false;
  };
  /// The terms of a one-line pattern's fit onto one stroke (placement left out); all zero when
  /// the index is out of range, the pattern has not one line, or no fit could be made.
  CostTerms Explain(size_t index, const PreparedStroke& stroke) const;

 private:
  struct PreparedLine {
    GestureSamples samples{};
    std::array<float, GESTURE_SAMPLES> turning{};
    std::array<bool, GESTURE_SAMPLES> corner{};  ///< a sharp local peak of turning
    GestureSamples heading{};  ///< direction of travel, unit length
    GestureSamples unit{};  ///< about the centroid, scaled to a radius of gyration of 1
    std::array<Vec2, 2 * GESTURE_SAMPLES> forward{}, backward{};  ///< unit twice round, each way
    Vec2 centroid{};
    float radius = 0;  ///< radius of gyration, with a floor
    float rigidAllowance = 0;  ///< error after a turn and a size alone that is free
    float freeAspectAllowance = 0;  ///< stretch of a free fit that is free
    float headingAllowance = 0;  ///< typical error of the direction of travel that is free
    float headingScale = 1;      ///< error beyond that which costs the whole score
    float aspectAllowance = 0;   ///< stretch of the fit that is free
    float headingWeight = 0;     ///< how far that error counts: lines that hardly bend, little
    float turnWeight = 1;  ///< how far a turn counts: a round loop turned looks the same
    float tolerance = 1;  ///< shape error that costs the whole score: hands round and overshoot corners
    float length = 0;  ///< around the loop for closed lines
    float weight = 0;  ///< share in the shape's placement
    bool templated = false;  ///< the template's second opinion counts (one-line patterns only)
    bool closed = false;
    bool dot = false;
  };
  struct PreparedPattern {
    std::vector<PreparedLine> lines;
    Vec2 centre{};    ///< weighted mean of the line centroids
    float size = 0;   ///< bounding-box diagonal, with a floor
    Vec2 boxMin{}, boxMax{};
    /// Rounded corners make a drawing fit smaller: this much more shrinking (ln units) is free.
    float shrinkSlack = 0;
    bool anywhere = false;
  };

  /// `budget`: a cost past which the caller has no use for the fit (it is left off there).
  LineFit FitLine(const PreparedLine& line, const PreparedStroke& s,
                  float budget = std::numeric_limits<float>::infinity()) const;
  /// At least the score of `p` on `strokes` (complete: all its lines drawn), from what is known
  /// before any fit; 1 when nothing is.
  float ScoreBound(const PreparedPattern& p, std::span<const PreparedStroke> strokes, bool complete) const;
  /// Cost of a line on its own: its fit plus its placement against `shift` and `logScale` (the
  /// shape's expected placement); `lenient` while the shape is drawn in part.
  float PairCost(const PreparedPattern& p, const PreparedLine& line, const LineFit& f, Vec2 shift,
                 float logScale, bool placed, bool lenient) const;
  /// The score of a complete assignment: one fit of the whole shape's placement.
  float Combine(const PreparedPattern& p, std::span<const LineFit> fits) const;
  /// `need`: a score below which the exact value does not matter (a one-line fit stops early).
  /// `similarity`: the template's of a one-line pattern, when already known (below -1: not yet).
  float AssignmentScore(const PreparedPattern& p, std::span<const PreparedStroke> strokes, bool complete,
                        float need = 0, float similarity = -2) const;
  /// The template's similarity of a one-line pattern and a stroke (GestureTemplate.h); -2 for a
  /// pattern of other lines or a dot.
  float TemplateOf(const PreparedPattern& p, const PreparedStroke& s) const;
  /// Score() of a pattern, exact when at least `need`, else only known to be below it.
  float ScoreAtLeast(size_t index, std::span<const PreparedStroke> recent, float need, float similarity = -2) const;

  GestureMatcherDef _def;
  std::vector<GesturePattern> _patterns;
  std::vector<PreparedPattern> _prepared;
  size_t _maxLines = 0;
  bool _anyDots = false;
};

/// Points evenly spaced along the polyline (closed: around the loop, not repeating the start).
void ResamplePolyline(std::span<const Vec2> points, bool closed, GestureSamples& out);

/// Lines up to this count are assigned to strokes exactly; beyond it greedily.
inline constexpr size_t GESTURE_EXACT_LINES = 8;

/// The assignment of strokes to distinct lines with the smallest total cost; cost[l][s] is line l
/// against stroke s (strokes <= lines). Exact up to GESTURE_EXACT_LINES lines (over subsets of
/// lines, so 2^lines steps), greedy beyond. Returns the line of each stroke.
std::vector<int> AssignStrokes(const std::vector<std::vector<float>>& cost);

}  // namespace df
