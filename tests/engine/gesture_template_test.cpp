// The template's second opinion on one-line shapes: how alike it finds a stroke and a line, what
// it lifts (an honest drawing the structural fit refuses) and what it must leave refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureTemplate.h"

namespace df {
namespace {

constexpr float SCORE_TO_ACCEPT = 0.7f;  // the game's default acceptance score
constexpr float DEG = std::numbers::pi_v<float> / 180;

// A question mark: a hook of radii rx, ry from the upper left round to `hookEnd` degrees, then
// the stem straight down.
std::vector<Vec2> QuestionMark(float rx = 0.2f, float ry = 0.2f, float hookEnd = -90) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= 24; ++i) {
    const float a = (160 + (hookEnd - 160) * static_cast<float>(i) / 24) * DEG;
    pts.push_back({0.5f + rx * std::cos(a), 0.62f + ry * std::sin(a)});
  }
  const Vec2 top = pts.back();
  for (int i = 1; i <= 8; ++i) pts.push_back({top.x, top.y - 0.3f * static_cast<float>(i) / 8});
  return pts;
}

std::vector<Vec2> Turned(std::vector<Vec2> pts, float deg, Vec2 about = {0.5f, 0.5f}) {
  const float c = std::cos(deg * DEG), s = std::sin(deg * DEG);
  for (Vec2& p : pts) {
    const Vec2 d = p - about;
    p = about + Vec2{c * d.x - s * d.y, s * d.x + c * d.y};
  }
  return pts;
}

float Similarity(const std::vector<Vec2>& line, const std::vector<Vec2>& stroke, float maxTurnDeg = 15) {
  return TemplateSimilarity(GestureMatcher::Prepare(line).open.unit, GestureMatcher::Prepare(stroke).open.unit, maxTurnDeg);
}

float Score(const std::vector<Vec2>& line, const std::vector<Vec2>& stroke, GestureMatcherDef def = {}) {
  GestureMatcher m(def);
  m.SetPatterns({GesturePattern{"p", {{line, false}}}});
  const PreparedStroke s = GestureMatcher::Prepare(stroke);
  return m.Score(0, std::span<const PreparedStroke>(&s, 1));
}

TEST(GestureTemplate, AlikeInEitherDirectionAndPlaceButOnlyALittleTurned) {
  const std::vector<Vec2> q = QuestionMark();
  std::vector<Vec2> backwards(q.rbegin(), q.rend());
  std::vector<Vec2> elsewhere;
  for (Vec2 p : q) elsewhere.push_back(Vec2{0.1f, -0.2f} + p * 0.5f);
  std::vector<Vec2> mirrored;
  for (Vec2 p : q) mirrored.push_back({1 - p.x, p.y});
  struct Case {
    const char* name;
    std::vector<Vec2> stroke;
    float low, high;
  };
  const Case cases[] = {
      {"the line itself", q, 0.999f, 1.001f},
      {"drawn backwards", backwards, 0.999f, 1.001f},
      {"smaller, elsewhere", elsewhere, 0.999f, 1.001f},
      {"turned within the allowance", Turned(q, 12), 0.999f, 1.001f},
      // Past it the turn stops at the allowance's edge: the cosine of what is left.
      {"turned 45 degrees", Turned(q, 45), std::cos(30 * DEG) - 0.002f, std::cos(30 * DEG) + 0.002f},
      {"turned the other way", Turned(q, -45), std::cos(30 * DEG) - 0.002f, std::cos(30 * DEG) + 0.002f},
      {"mirrored", mirrored, -1, 0.9f},
  };
  for (const Case& c : cases) {
    const float s = Similarity(q, c.stroke);
    EXPECT_GE(s, c.low) << c.name;
    EXPECT_LE(s, c.high) << c.name;
  }
}

TEST(GestureTemplate, LiftsAQuestionMarkWithItsHookDrawnWide) {
  const std::vector<Vec2> pattern = QuestionMark();
  // The hook half as wide again, flatter, curling further in.
  const std::vector<Vec2> wide = QuestionMark(0.3f, 0.16f, -120);
  GestureMatcherDef structureAlone;
  structureAlone.templateLift = 0;
  EXPECT_LT(Score(pattern, wide, structureAlone), SCORE_TO_ACCEPT);
  EXPECT_GE(Score(pattern, wide), SCORE_TO_ACCEPT);

  // Among other shapes it is still the question mark that is found.
  GestureMatcher level;
  std::vector<Vec2> arch;
  for (int i = 0; i <= 16; ++i) {
    const float a = (180 - 180.f * static_cast<float>(i) / 16) * DEG;
    arch.push_back({0.5f + 0.35f * std::cos(a), 0.35f + 0.35f * std::sin(a)});
  }
  level.SetPatterns({GesturePattern{"arch", {{arch, false}}}, GesturePattern{"question", {{pattern, false}}},
                     GesturePattern{"stem", {{{{0.5f, 0.9f}, {0.5f, 0.1f}}, false}}}});
  const PreparedStroke s = GestureMatcher::Prepare(wide);
  const GestureMatcher::Match best = level.Best(std::span<const PreparedStroke>(&s, 1), SCORE_TO_ACCEPT);
  EXPECT_EQ(best.patternIndex, 1);
  EXPECT_GE(best.score, SCORE_TO_ACCEPT);
}

// Caret-like: the arms bowed outwards by `bow` of their length, towards an arch.
std::vector<Vec2> BowedCaret(float bow) {
  const Vec2 corners[] = {{0.15f, 0.3f}, {0.5f, 0.8f}, {0.85f, 0.3f}};
  std::vector<Vec2> pts;
  for (int side = 0; side < 2; ++side) {
    const Vec2 p = corners[side], d = corners[side + 1] - corners[side], out{d.y, -d.x};
    for (int i = side; i <= 20; ++i) {
      const float u = static_cast<float>(i) / 20;
      pts.push_back(p + d * u - out * (bow * 4 * u * (1 - u)));
    }
  }
  return pts;
}

// A straight stroke down with a small tip to the left halfway: a brace without its curls.
std::vector<Vec2> TippedLine(float tip) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= 60; ++i) {
    const float y = 0.9f - 0.8f * static_cast<float>(i) / 60;
    pts.push_back({0.5f - tip * std::max(0.f, 1 - 10 * std::abs(y - 0.5f)), y});
  }
  return pts;
}

TEST(GestureTemplate, LeavesRefusedWhatItCannotTellApart) {
  const std::vector<Vec2> caret{{0.15f, 0.3f}, {0.5f, 0.8f}, {0.85f, 0.3f}};
  const std::vector<Vec2> brace{{0.62f, 0.9f}, {0.5f, 0.85f}, {0.5f, 0.58f}, {0.38f, 0.5f}, {0.5f, 0.42f}, {0.5f, 0.15f}, {0.62f, 0.1f}};
  struct Case {
    const char* name;
    std::vector<Vec2> line, stroke;
  };
  const Case cases[] = {
      // A line turning less than half a turn looks like too many others as a whole.
      {"a caret bowed towards an arch", caret, BowedCaret(0.08f)},
      // The template cannot see a corner left out.
      {"a brace without its curls", brace, TippedLine(0.06f)},
      // It lets the stroke turn no further than the fit does.
      {"a question mark turned 30 degrees", QuestionMark(), Turned(QuestionMark(), 30)},
  };
  const GestureMatcherDef def;
  for (const Case& c : cases) {
    // The template on its own would take off a good share...
    EXPECT_GE(TemplateLift(def, Similarity(c.line, c.stroke, def.templateTurn)), 0.5f * def.templateLift) << c.name;
    // ...but the drawing stays refused.
    EXPECT_LT(Score(c.line, c.stroke), SCORE_TO_ACCEPT) << c.name;
  }
}

}  // namespace
}  // namespace df
