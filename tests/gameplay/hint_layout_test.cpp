#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gameplay/GestureTrigger.h"
#include "gameplay/HintLayout.h"

namespace df {
namespace {

GesturePattern Pattern(std::vector<Vec2> points, bool closed = false) {
  return GesturePattern{"p", {GestureLine{std::move(points), closed}}};
}

void ExpectNear(Vec2 a, Vec2 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Evenly spaced markers from one end of a straight line to the other, spacing never above the
// allowed distance.
TEST(HintLayout, StraightLineCountAndSpacing) {
  struct Case {
    float maxPointDist;
    int intervals;
  };
  for (const Case c : {Case{8, 38}, Case{7, 43}, Case{300, 1}, Case{1000, 1}}) {
    const auto m = LayoutHintPoints(Pattern({{0, 0.5f}, {1, 0.5f}}), {300, 300}, 1, c.maxPointDist);
    ASSERT_EQ(m.size(), static_cast<size_t>(c.intervals + 1)) << "maxPointDist " << c.maxPointDist;
    const float step = 300.f / static_cast<float>(c.intervals);
    for (size_t i = 0; i < m.size(); ++i)
      ExpectNear(m[i], {-150 + step * static_cast<float>(i), 0}, 0.05f, "marker " + std::to_string(i));
  }
}

TEST(HintLayout, ScaleStretchesTheLengthNotThePositions) {
  // At twice the scale the same line is 600 level units long: twice the markers, same ends.
  const auto m = LayoutHintPoints(Pattern({{0, 0.5f}, {1, 0.5f}}), {300, 300}, 2, 8);
  ASSERT_EQ(m.size(), 76u);  // ceil(600 / 8) = 75 intervals
  ExpectNear(m.front(), {-150, 0}, 1e-3f, "first");
  ExpectNear(m.back(), {150, 0}, 0.05f, "last");
}

TEST(HintLayout, CornerOfAnLGetsAMarkerAndEachLegIsSpacedAlone) {
  // Down 0.3 (90 units), then right 0.5 (150 units) on a 300 x 300 trigger, maxPointDist 40:
  // 3 intervals down, 4 to the right, the corner shared.
  const auto m = LayoutHintPoints(Pattern({{0.2f, 0.8f}, {0.2f, 0.5f}, {0.7f, 0.5f}}), {300, 300}, 1, 40);
  ASSERT_EQ(m.size(), 8u);
  ExpectNear(m[0], {-90, 90}, 1e-3f, "start");
  ExpectNear(m[1], {-90, 60}, 0.05f, "first leg, 30 apart");
  ExpectNear(m[3], {-90, 0}, 0.05f, "corner");
  ExpectNear(m[4], {-52.5f, 0}, 0.05f, "second leg, 37.5 apart");
  ExpectNear(m[7], {60, 0}, 0.05f, "end");
}

TEST(HintLayout, ExactMultipleOfTheSpacingMayGainOneInterval) {
  // 300 / 50 is 6, but the length is summed in single precision over thousands of points.
  const auto m = LayoutHintPoints(Pattern({{0, 0.5f}, {1, 0.5f}}), {300, 300}, 1, 50);
  EXPECT_TRUE(m.size() == 7u || m.size() == 8u) << m.size();
  ExpectNear(m.back(), {150, 0}, 0.05f, "the last marker still sits on the end");
}

TEST(HintLayout, ClosedSquareMarksItsFirstPointTwice) {
  // 0.5 a side on 100 x 100: four sides of 50, maxPointDist 30 -> two intervals a side.
  const auto m =
      LayoutHintPoints(Pattern({{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}, true), {100, 100}, 1, 30);
  ASSERT_EQ(m.size(), 9u);
  ExpectNear(m.front(), {-25, -25}, 1e-3f, "start");
  ExpectNear(m.back(), {-25, -25}, 0.05f, "the closing edge ends where the line began");
  ExpectNear(m[2], {25, -25}, 0.05f, "first corner");
  ExpectNear(m[4], {25, 25}, 0.05f, "second corner");
}

TEST(HintLayout, RepeatedPointIsKeyAndPlacesNothingForItsEmptyStretch) {
  const GestureLine line{{{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}, false};
  const auto r = ResampleLine(line);
  size_t keys = 0;
  for (auto& p : r) keys += p.key ? 1 : 0;
  EXPECT_GE(keys, 3u) << "both ends and the repeat";
  // The repeat splits the line into two stretches of 150: 4 intervals of 37.5 each at
  // maxPointDist 40, and the empty stretch between the two copies adds no marker.
  const auto m = LayoutHintPoints(GesturePattern{"p", {line}}, {300, 300}, 1, 40);
  ASSERT_EQ(m.size(), 9u);
  for (size_t i = 0; i < m.size(); ++i)
    ExpectNear(m[i], {-150 + 37.5f * static_cast<float>(i), 0}, 0.05f, "marker " + std::to_string(i));
}

TEST(HintLayout, ADotGetsOneMarkerWhereItIsTapped) {
  const GestureLine stroke{{{0.5f, 0.9f}, {0.5f, 0.4f}}, false};
  for (const GestureLine& dot : {GestureLine{{{0.5f, 0.2f}}, false}, GestureLine{{{0.5f, 0.2f}, {0.5f, 0.2f}}, false}}) {
    const auto markers = LayoutHintPoints({"bang", {stroke, dot}}, {300, 300}, 1, 8);
    ASSERT_FALSE(markers.empty());
    EXPECT_NEAR(markers.back().x, 0, 1e-3);
    EXPECT_NEAR(markers.back().y, -90, 1e-3);
    EXPECT_EQ(markers.size(), LayoutHintPoints({"stroke", {stroke}}, {300, 300}, 1, 8).size() + 1);
  }
}

TEST(HintLayout, ResamplingFollowsTheStepsAndGentleBendsAreNoCorners) {
  // 0.3 long at step 0.00015: 2000 new points plus the first.
  EXPECT_EQ(ResampleLine({{{0, 0}, {0.3f, 0}}, false}).size(), 2001u);
  // Closing edge of 0.1 at step 0.0005: 200 more, ending on the first point.
  const auto closed = ResampleLine({{{0, 0}, {0.3f, 0}, {0.3f, 0.1f}, {0, 0.1f}}, true});
  EXPECT_EQ(closed.back().point, Vec2(0, 0));
  // A 30-degree bend keeps its point plain; a 90-degree one makes it key.
  const auto gentle = ResampleLine({{{0, 0}, {0.3f, 0}, {0.3f + 0.3f * std::cos(0.5236f), 0.3f * std::sin(0.5236f)}}, false});
  EXPECT_FALSE(gentle[2000].key);
  const auto sharp = ResampleLine({{{0, 0}, {0.3f, 0}, {0.3f, 0.3f}}, false});
  EXPECT_TRUE(sharp[2000].key);
}

TEST(HintLayout, PointFarOutsideTheUnitSquareKeepsTheResamplingBounded) {
  // A hand-edited level can hold a point far outside 0..1; resampling it at the fine step would
  // ask for millions of points per segment (and overflow the step count further out).
  const auto far = ResampleLine({{{0, 0.5f}, {1000, 0.5f}}, false});
  EXPECT_LE(far.size(), 100001u);
  EXPECT_EQ(far.back().point, Vec2(1000, 0.5f));
  const auto m = LayoutHintPoints(Pattern({{0, 0.5f}, {1000, 0.5f}}), {1, 1}, 1, 100);
  ASSERT_EQ(m.size(), 11u);
  ExpectNear(m.back(), {999.5f, 0}, 0.05f, "the far end still gets its marker");
  // A line inside the square is resampled as before: 1 / 0.00015 rounds to 6667 steps.
  EXPECT_EQ(ResampleLine({{{0, 0.5f}, {1, 0.5f}}, false}).size(), 6668u);
}

TEST(HintLayout, ATinySpacingOnALongPatternWidensInsteadOfLayingThousands) {
  // The longest pattern a level may carry: corners zig-zagging to the reach bound and back.
  GesturePattern p{"long", {}};
  for (int l = 0; l < 16; ++l) {
    GestureLine line;
    for (int i = 0; i < 16; ++i) line.points.push_back({i % 2 ? 2.f : -1.f, -1.f + 0.2f * static_cast<float>(i)});
    p.lines.push_back(line);
  }
  const auto m = LayoutHintPoints(p, {1080, 1080}, 1, 1);
  EXPECT_LE(m.size(), static_cast<size_t>(hint_layout::MAX_SPACED_MARKERS) + 16 * 16) << "spaced markers and corners";
  EXPECT_GE(m.size(), 16u * 16u) << "every corner still has its marker";
  // Where the cap is not reached nothing changes: 30 spaced intervals on a 300-long line.
  EXPECT_EQ(LayoutHintPoints(Pattern({{0, 0.5f}, {1, 0.5f}}), {300, 300}, 1, 10).size(), 31u);
}

TEST(HintLayout, UnusableSpacingPutsMarkersOnKeyPointsOnly) {
  for (float bad : {0.f, -3.f, std::nanf("")}) {
    const auto m = LayoutHintPoints(Pattern({{0.2f, 0.8f}, {0.2f, 0.5f}, {0.7f, 0.5f}}), {300, 300}, 1, bad);
    EXPECT_EQ(m.size(), 3u) << "ends and corner for maxPointDist " << bad;
  }
}

TEST(HintLayout, GetPointInterpolatesByLength) {
  std::vector<GesturePoint> p{GesturePoint({0, 0}, true), GesturePoint({10, 0}), GesturePoint({10, 10}, true)};
  p[1].totalLength = 10;
  p[2].totalLength = 20;
  EXPECT_EQ(GetPoint(p, 0, 2, 0), Vec2(0, 0));
  EXPECT_EQ(GetPoint(p, 0, 2, 15), Vec2(10, 5));
  EXPECT_EQ(GetPoint(p, 0, 2, 25), Vec2(0, 0)) << "past the end";
  EXPECT_EQ(GetPoint(p, 1, 2, 5), Vec2(10, 0)) << "the start point itself";
}

TEST(HintPulse, ThreeMarkersAtTimeZeroAndTheFadeIn) {
  // Before the mapping: 1, 0.5, 0.5 (sqrt of (cos(2pi)+1)/2, (cos(4pi/3)+1)/2, (cos(2pi/3)+1)/2).
  const float raw[] = {1.f, 0.5f, 0.5f};
  for (float mul : {1.f, 0.5f, 0.f})
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(GestureTrigger::PulseAlpha(i, 3, 0, mul), raw[i] * 0.9f * mul + 0.1f, 1e-5f) << i << " at " << mul;
  // The crest travels: one second later marker 0 is at its darkest.
  EXPECT_NEAR(GestureTrigger::PulseAlpha(0, 3, 1.0, 1), 0.1f, 1e-5f);
  EXPECT_NEAR(GestureTrigger::PulseAlpha(0, 3, 2.0, 1), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace df
