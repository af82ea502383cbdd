// Pattern files and the matching rules the levels rely on: where a shape is drawn matters, the
// direction and, on closed lines, the starting point do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gesture/GesturePattern.h"
#include "engine/gesture/GestureRecognizer.h"

namespace df {
namespace {

using nlohmann::json;

// The table separates two kinds of bad input. A flaw inside a pattern costs just the part that has
// it: the pattern is still read and an error is logged. Input without an id, or that is no object
// at all, makes the read return false. A pattern with an id but no "lines" array falls in the
// first group, so it comes back with zero lines.
TEST(GesturePatternJson, ReadsWhatItCanAndNamesWhatItSkips) {
  struct Case {
    const char* name;
    const char* text;
    bool read;           // a pattern comes out
    size_t lines;        // usable lines in it
    size_t firstPoints;  // points of its first line
    const char* error;   // part of the logged error, or "" for none
  };
  const Case cases[] = {
      {"well formed", R"({"id":"a","lines":[{"points":[[0,0],[1,1]],"closed":true}]})", true, 1, 2, ""},
      {"object points", R"({"id":"a","lines":[{"points":[{"x":0,"y":0},{"x":1,"y":0.5}]}]})", true, 1, 2, ""},
      {"bad point skipped", R"({"id":"a","lines":[{"points":[[0,0],"x",[1,1],[2]]}]})", true, 1, 2, "point 1"},
      {"line of one point is a dot", R"({"id":"a","lines":[{"points":[[0,0]]},{"points":[[0,0],[1,0]]}]})", true, 2, 1, ""},
      {"line without a usable point", R"({"id":"a","lines":[{"points":["x"]},{"points":[[0,0],[1,0]]}]})", true, 1, 2,
       "no usable point"},
      {"closed not a bool", R"({"id":"a","lines":[{"points":[[0,0],[1,0]],"closed":"yes"}]})", true, 1, 2,
       "treated as open"},
      {"no lines kept by id", R"({"id":"a"})", true, 0, 0, "missing array \"lines\""},
      {"no id", R"({"lines":[]})", false, 0, 0, "missing string \"id\""},
      {"not an object", R"([1,2])", false, 0, 0, "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    GesturePattern p;
    // The marker id shows whether a failed read wrote to the output: it must still be there when
    // the function returns false.
    p.id = "untouched";
    const bool read = GesturePatternFromJson(json::parse(c.text), "Levels/Level0001", p);
    EXPECT_EQ(read, c.read);
    if (read) {
      EXPECT_EQ(p.lines.size(), c.lines);
      // The case that expects no lines has no first element to look at, so the index is guarded.
      if (c.lines) {
        EXPECT_EQ(p.lines[0].points.size(), c.firstPoints);
      }
    } else {
      EXPECT_EQ(p.id, "untouched");
    }
    // An empty expected text is a demand of its own: nothing may be logged, so a new message for
    // input that is well formed fails the case.
    if (*c.error) {
      EXPECT_TRUE(log.ContainsError(c.error));
      EXPECT_TRUE(log.ContainsError("Levels/Level0001"));  // the message says where
    } else {
      EXPECT_EQ(log.ErrorCount(), 0);
    }
  }
}

// A line of `n` points zig-zagging across the square, as JSON.
std::string ZigZag(size_t n, float y = 0.5f) {
  std::string pts;
  // The comma goes in front of each point but the first, since JSON allows none at the end. One
  // operand has to be a std::string, because two plain character pointers cannot be added. For n =
  // 3 the x values are 0.1, 0.9, 0.1, all at the same y.
  for (size_t i = 0; i < n; ++i) pts += (i ? "," : "") + std::string("[") + (i % 2 ? "0.9" : "0.1") + "," + std::to_string(y) + "]";
  return R"({"points":[)" + pts + "]}";
}

// The cases sit on both sides of each bound. Coordinates of -1 and 2 pass and -1.01 does not; 16
// lines pass and 17 do not. Points are counted over the whole pattern: 16 lines of 16 make 256 and
// pass, while two lines of 130 make 260 and are refused, though neither line alone is as long as
// the 256 that pass.
TEST(GesturePatternJson, PatternsBeyondTheBoundsAreRefusedWhole) {
  auto lines = [](size_t count, size_t points) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "," : "") + ZigZag(points);
    return R"({"id":"big","lines":[)" + s + "]}";
  };
  struct Case {
    std::string text;
    bool read;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id":"far","lines":[{"points":[[0,0.5],[1000000,0.5]]}]})", false, "too far outside"},
      {R"({"id":"far","lines":[{"points":[[0,0.5],[0.5,-1.01]]}]})", false, "too far outside"},
      {R"({"id":"edge","lines":[{"points":[[-1,2],[2,-1]]}]})", true, ""},
      {lines(17, 2), false, "17 lines"},
      {lines(16, 16), true, ""},
      {lines(1, 257), false, "257 points"},
      {lines(2, 130), false, "260 points"},
  };
  for (const Case& c : cases) {
    // The generated texts run to thousands of characters, so just the start goes into the trace.
    SCOPED_TRACE(c.text.substr(0, 60));
    LogCapture log;
    GesturePattern p;
    EXPECT_EQ(GesturePatternFromJson(json::parse(c.text), "Levels/Level0001", p), c.read);
    if (*c.error) EXPECT_TRUE(log.ContainsError(c.error) && log.ContainsError("refused"));
    else EXPECT_EQ(log.ErrorCount(), 0);
  }
}

TEST(GesturePatternJson, WrittenPatternReadsBackEqual) {
  // One open and one closed line, so the flag has to survive the round trip along with the points.
  const GesturePattern p{"roof", {{{{0.1f, 0.5f}, {0.5f, 0.9f}, {0.9f, 0.5f}}, false}, {{{0, 0}, {1, 0}, {1, 1}}, true}}};
  GesturePattern back;
  ASSERT_TRUE(GesturePatternFromJson(GesturePatternToJson(p), "", back));
  EXPECT_EQ(back, p);

  LogCapture log;
  // The entry that is no object is dropped and the rest keep their order, which puts "b" at index
  // 1. It has no lines but is kept, as in the single-pattern case above.
  const auto list = GesturePatternsFromJson(json::parse(R"([{"id":"a","lines":[]}, 3, {"id":"b"}])"), "x");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, "b");
  // A lone pattern object is not taken as a list of one.
  EXPECT_TRUE(GesturePatternsFromJson(json::parse(R"({"id":"a"})"), "x").empty());
}

// Samples each segment from its first corner up to, but not including, its second, so an inner
// corner is not emitted twice; the last corner is added at the end. Two corners with the default
// 12 steps give 13 points. The list must hold at least one corner.
std::vector<Vec2> Polyline(std::vector<Vec2> corners, int perSegment = 12) {
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < corners.size(); ++i)
    for (int k = 0; k < perSegment; ++k) out.push_back(Vec2::Lerp(corners[i], corners[i + 1], float(k) / perSegment));
  out.push_back(corners.back());
  return out;
}

// Takes n steps and returns n + 1 points, both ends included, so a full turn repeats its first
// point. A negative sweep runs the other way round: start 270, sweep -360 and n = 8 give 9 points,
// 45 degrees apart, from the bottom of the circle.
std::vector<Vec2> Circle(Vec2 c, float r, float startDeg, float sweepDeg, int n) {
  std::vector<Vec2> out;
  for (int i = 0; i <= n; ++i) {
    const float a = (startDeg + sweepDeg * i / n) * std::numbers::pi_v<float> / 180;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

class GestureMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Vec2> ring = Circle({0.5f, 0.5f}, 0.3f, 0, 360, 32);
    // The full turn gives 33 points with the last on top of the first. The pattern is marked
    // closed, which already joins the ends, so the repeat is removed and 32 remain.
    ring.pop_back();
    recognizer.SetPatterns({
        {"line", {{{{0.1f, 0.5f}, {0.9f, 0.5f}}, false}}},
        {"ell", {{{{0.2f, 0.9f}, {0.2f, 0.2f}, {0.7f, 0.2f}}, false}}},
        {"square", {{{{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}}, true}}},
        {"ring", {{ring, true}}},
    });
  }
  // Runs one stroke through the recognizer with 0.7 as the score to accept, and turns the empty
  // result into "" so that the tables can compare plain strings.
  std::string Recognize(const std::vector<Vec2>& stroke) const {
    const std::vector<std::vector<Vec2>> strokes{stroke};
    const GestureResult r = recognizer.Recognize(strokes, 0.7f);
    return r.IsEmpty() ? "" : r.id;
  }
  GestureRecognizer recognizer;
};

TEST_F(GestureMatching, ShapesAreFoundWhereverTheyStartAndHoweverTheyAreSampled) {
  struct Case {
    const char* name;
    std::vector<Vec2> stroke;
    const char* expected;  // "" for nothing
  };
  // The partial strokes (half a line, one leg, three sides) lie exactly on their shapes and must
  // still fail, so closeness of the drawn points is not enough: the whole shape has to be covered.
  // The overshooting square ends 0.15 past its starting point and must still pass.
  const Case cases[] = {
      {"line", Polyline({{0.1f, 0.5f}, {0.9f, 0.5f}}), "line"},
      {"line reversed", Polyline({{0.9f, 0.5f}, {0.1f, 0.5f}}), "line"},
      {"line with two samples", {{0.1f, 0.5f}, {0.9f, 0.5f}}, "line"},
      {"line moved up a quarter", Polyline({{0.1f, 0.75f}, {0.9f, 0.75f}}), ""},
      {"half a line", Polyline({{0.1f, 0.5f}, {0.5f, 0.5f}}), ""},
      {"ell reversed", Polyline({{0.7f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.9f}}), "ell"},
      {"one leg of the ell", Polyline({{0.2f, 0.9f}, {0.2f, 0.2f}}), ""},
      {"square from the top right, clockwise",
       Polyline({{0.8f, 0.8f}, {0.8f, 0.2f}, {0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}}), "square"},
      {"square overshooting its start",
       Polyline({{0.2f, 0.5f}, {0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}, {0.2f, 0.35f}}), "square"},
      {"three sides of the square", Polyline({{0.2f, 0.8f}, {0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}}), ""},
      {"ring from the bottom, 9 samples", Circle({0.5f, 0.5f}, 0.3f, 270, -360, 8), "ring"},
      {"ring from the left, 500 samples", Circle({0.5f, 0.5f}, 0.3f, 180, 360, 499), "ring"},
      {"ring in a corner", Circle({0.2f, 0.2f}, 0.15f, 0, 360, 40), ""},
      {"a single point", {{0.5f, 0.5f}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Recognize(c.stroke), c.expected) << c.name;
}

TEST_F(GestureMatching, ScoreHoldsWhileTheStrokeIsAsFarOffAsAHandStraysThenFalls) {
  // Asks the matcher for the raw score of pattern 0, the "line" of the fixture, so values below
  // the acceptance score can be compared too. The shift moves the whole stroke up without changing
  // its length or direction.
  auto score = [&](float shift) {
    const std::vector<PreparedStroke> s{GestureMatcher::Prepare(Polyline({{0.1f, 0.5f + shift}, {0.9f, 0.5f + shift}}))};
    return recognizer.Matcher().Score(0, s);
  };
  EXPECT_GT(score(0), 0.99f);
  // The line is 0.8 long, so a tenth is 0.08 and a shift of 0.06 stays within it.
  EXPECT_FLOAT_EQ(score(0.06f), score(0));  // a tenth of the line's length is a hand's error
  float previous = score(0.12f);
  for (float shift : {0.18f, 0.25f, 0.35f}) {
    SCOPED_TRACE(shift);
    EXPECT_LT(score(shift), previous);
    previous = score(shift);
  }
  // The same shift as "line moved up a quarter" in the table above, which must come out as nothing
  // at 0.7.
  EXPECT_LT(score(0.25f), 0.7f);
  // Half of 0.8 is 0.4, so 0.45 is beyond it and the score must be exactly zero, not just small.
  EXPECT_EQ(score(0.45f), 0.f);  // more than half the line's length away is nothing like it
}

TEST_F(GestureMatching, MultiLinePatternTakesItsLinesInAnyOrderFromTheLastStrokes) {
  recognizer.SetPatterns({{"cross", {{{{0.2f, 0.2f}, {0.8f, 0.8f}}, false}, {{{0.2f, 0.8f}, {0.8f, 0.2f}}, false}}}});
  // The second stroke runs against the direction of its pattern line, so the cases cover direction
  // as well as order.
  const std::vector<Vec2> a = Polyline({{0.2f, 0.2f}, {0.8f, 0.8f}}), b = Polyline({{0.8f, 0.2f}, {0.2f, 0.8f}});
  const std::vector<Vec2> stray = Polyline({{0.1f, 0.1f}, {0.1f, 0.9f}});
  struct Case {
    const char* name;
    std::vector<std::vector<Vec2>> strokes;
    bool recognised;
  };
  // A two-line pattern is held against the last two strokes: a stray before them drops out, while
  // one after them pushes a real line out. Drawing one diagonal twice fails because each stroke
  // needs a line of its own.
  const Case cases[] = {
      {"both lines", {a, b}, true},
      {"second line first", {b, a}, true},
      {"a stray stroke before them", {stray, a, b}, true},
      {"a stray stroke last", {a, b, stray}, false},
      {"one line drawn twice", {a, a}, false},
      {"one line", {a}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(!recognizer.Recognize(c.strokes, 0.7f).IsEmpty(), c.recognised) << c.name;
}

// A hand draws the parts of a shape at lengths of its own: the stroke's corners still pair with
// the line's, however far the arms between them are off the line's proportions, as long as the
// stroke has the line's corners; a corner more is another shape.
TEST(GestureCorners, ArmsDrawnAtOtherLengthsStillPairCornerWithCorner) {
  const GesturePattern bracket{"bracket", {{{{0.6f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.1f}, {0.6f, 0.1f}}, false}}};
  struct Case {
    const char* name;
    std::vector<Vec2> stroke;
    bool accepted;
  };
  // The pattern has arms of 0.2 on a back of 0.8, so its first corner lies 17% along. With the top
  // arm at 0.35 and the bottom one at 0.08 it lies 28% along, so pairing by distance alone would
  // set corners against straight parts. The last case keeps the right arms and differs just by the
  // step, which adds three corners.
  const Case cases[] = {
      {"top arm long, bottom one short", Polyline({{0.75f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.1f}, {0.48f, 0.1f}}), true},
      {"top arm short, bottom one long", Polyline({{0.48f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.1f}, {0.75f, 0.1f}}), true},
      {"a step in the back", Polyline({{0.6f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.55f}, {0.3f, 0.45f}, {0.4f, 0.45f}, {0.4f, 0.1f}, {0.6f, 0.1f}}), false},
  };
  GestureMatcher matcher;
  matcher.SetPatterns({bracket});
  for (const Case& c : cases) {
    const std::vector<PreparedStroke> s{GestureMatcher::Prepare(c.stroke)};
    EXPECT_EQ(matcher.Score(0, s) >= 0.7f, c.accepted) << c.name << ": " << matcher.Score(0, s);
  }
}

// Strokes to lines. cost[l][s]: line l against stroke s.
using CostTable = std::vector<std::vector<float>>;

// Adds up one entry per stroke, with lineOf[s] as the row and s as the column, so each value must
// be a valid line index. For {{0.1, 0.2}, {0.3, 5}} and {1, 0} that is 0.3 + 0.2 = 0.5.
float TotalCost(const CostTable& cost, const std::vector<int>& lineOf) {
  float sum = 0;
  for (size_t s = 0; s < lineOf.size(); ++s) sum += cost[static_cast<size_t>(lineOf[s])][s];
  return sum;
}

// The cheapest injective map of strokes to lines, by trying every one.
float BruteForce(const CostTable& cost) {
  const size_t lines = cost.size(), strokes = cost[0].size();
  std::vector<int> perm(lines);
  // The permutation has to start in ascending order: next_permutation returns false after the last
  // one in sorted order, so any other start would leave some untried.
  for (size_t i = 0; i < lines; ++i) perm[i] = static_cast<int>(i);
  float best = std::numeric_limits<float>::infinity();
  do {
    // The first entries of the permutation serve as the lines of the strokes, which needs no more
    // strokes than lines. With fewer strokes the same prefix comes up repeatedly, which does not
    // change the minimum.
    best = std::min(best, TotalCost(cost, std::vector<int>(perm.begin(), perm.begin() + static_cast<long>(strokes))));
  } while (std::next_permutation(perm.begin(), perm.end()));
  return best;
}

// Cheapest pair first, again and again: what a greedy assignment picks.
float Greedy(const CostTable& cost) {
  const size_t lines = cost.size(), strokes = cost[0].size();
  std::vector<bool> lineUsed(lines), strokeUsed(strokes);
  float sum = 0;
  for (size_t n = 0; n < strokes; ++n) {
    size_t bl = 0, bs = 0;
    float bd = std::numeric_limits<float>::infinity();
    for (size_t l = 0; l < lines; ++l)
      for (size_t s = 0; s < strokes; ++s)
        if (!lineUsed[l] && !strokeUsed[s] && cost[l][s] < bd) bd = cost[l][s], bl = l, bs = s;
    // Both are taken out of later rounds, even if that leaves another stroke with nothing but
    // expensive lines. There must be at least as many lines as strokes, or a round finds no pair
    // and adds infinity.
    lineUsed[bl] = strokeUsed[bs] = true;
    sum += bd;
  }
  return sum;
}

TEST(StrokeAssignment, ExactWhereTheCheapestPairFirstGoesWrong) {
  struct Case {
    const char* name;
    CostTable cost;
    std::vector<int> lineOf;
  };
  // Greedy totals against the best ones: 0.1 + 5 = 5.1 against 0.5, 0.1 + 2 = 2.1 against 0.55,
  // and 0.3 + 9 = 9.3 against 0.9.
  const Case cases[] = {
      // Stroke 0 fits line 0 best, but stroke 1 fits nothing else.
      {"two lines", {{0.1f, 0.2f}, {0.3f, 5.f}}, {1, 0}},
      // Drawn in part: two strokes of a three-line shape, both closest to line 0.
      {"two strokes of three lines", {{0.1f, 0.15f}, {0.4f, 3.f}, {2.f, 2.f}}, {1, 0}},
      // Each cheapest pick pushes the next stroke off its only good line.
      {"a chain of four",
       {{0.1f, 0.2f, 9.f, 9.f}, {9.f, 0.1f, 0.2f, 9.f}, {9.f, 9.f, 0.1f, 0.2f}, {0.3f, 9.f, 9.f, 9.f}},
       {3, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> got = AssignStrokes(c.cost);
    EXPECT_EQ(got, c.lineOf);
    EXPECT_FLOAT_EQ(TotalCost(c.cost, got), BruteForce(c.cost));
    EXPECT_GT(Greedy(c.cost), TotalCost(c.cost, got) + 0.1f);  // the case is a real trap
  }
}

TEST(StrokeAssignment, EveryStrokeGetsADifferentLineAtTheLeastTotalCost) {
  // A fixed seed repeats the same tables on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  // Covers each size up to the constant, with strokes from one to the number of lines. BruteForce
  // tries every ordering of the lines, so raising the constant makes this loop grow factorially.
  for (size_t lines = 1; lines <= GESTURE_EXACT_LINES; ++lines)
    for (size_t strokes = 1; strokes <= lines; ++strokes) {
      SCOPED_TRACE(std::to_string(strokes) + " strokes of " + std::to_string(lines) + " lines");
      CostTable cost(lines, std::vector<float>(strokes));
      for (auto& row : cost)
        for (float& c : row) c = u(rng);
      const std::vector<int> got = AssignStrokes(cost);
      // Stops here on a wrong size, because front() and back() below need a non-empty result.
      ASSERT_EQ(got.size(), strokes);
      std::vector<int> sorted = got;
      std::sort(sorted.begin(), sorted.end());
      // Sorting puts equal line indices side by side, so finding no equal neighbours means no line
      // was given out twice.
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
      EXPECT_GE(sorted.front(), 0);
      EXPECT_LT(sorted.back(), static_cast<int>(lines));
      // Compares totals and not the assignments themselves, since two different assignments could
      // be equally cheap.
      EXPECT_NEAR(TotalCost(cost, got), BruteForce(cost), 1e-5f);
    }
}

}  // namespace
}  // namespace df
