// Recognition accuracy with strokes drawn the way people draw (HumanStrokes): every shape, alone
// in its level as levels have it, must take its own strokes, and refuse the strokes of every other
// shape drawn in its place and at its size, also when everything is small; random scribbles must
// pass for nothing. Shapes: a set of our own, every pattern of the levels under assets/Levels,
// and any JSON files or folders listed in DF_GESTURE_PATTERN_SETS (separated by ':').
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <sstream>

#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureSession.h"
#include "engine/gesture/HumanStroke.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float SCORE_TO_ACCEPT = 0.7f;  // the game's default acceptance score
constexpr int GENUINE_TRIALS = 1000, SMALL_GENUINE_TRIALS = 300;
// Per pair and size; fewer as levels add shapes, so the pairs, growing as the square of the
// shapes, keep the test to seconds.
constexpr int IMPOSTOR_DRAWINGS = 60000;
constexpr int MIN_IMPOSTOR_TRIALS = 10, MAX_IMPOSTOR_TRIALS = 30;
// A pair that lets any stroke through is drawn again this many times per size: one hit in a few
// dozen says little about its rate.
constexpr int CONFIRM_TRIALS = 400;
constexpr int SCRIBBLE_TRIALS = 1500;
constexpr float SMALL_SIDE = 0.1f;

struct Shape {
  std::string name;
  GesturePattern pattern;
  bool ours = false;  ///< from the set below: every pair of them is a different shape
};

GestureLine Open(std::vector<Vec2> pts) { return {std::move(pts), false}; }
GestureLine Closed(std::vector<Vec2> pts) { return {std::move(pts), true}; }
std::vector<Vec2> Arc(Vec2 c, float r, float fromDeg, float toDeg, int n = 16) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(i) / static_cast<float>(n)) * std::numbers::pi_v<float> / 180;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}
std::vector<Vec2> Ring(Vec2 c, float r, int n = 24) {
  auto pts = Arc(c, r, 90, 90 + 360, n);
  pts.pop_back();
  return pts;
}

// Shapes a level might ask for, each different from all the others.
std::vector<Shape> OurShapes() {
  std::vector<std::pair<std::string, std::vector<GestureLine>>> s = {
      {"line", {Open({{0.15f, 0.2f}, {0.85f, 0.8f}})}},
      {"ell", {Open({{0.2f, 0.85f}, {0.2f, 0.2f}, {0.75f, 0.2f}})}},
      {"caret", {Open({{0.15f, 0.3f}, {0.5f, 0.8f}, {0.85f, 0.3f}})}},
      {"check", {Open({{0.2f, 0.5f}, {0.4f, 0.25f}, {0.85f, 0.8f}})}},
      {"zigzag", {Open({{0.1f, 0.5f}, {0.3f, 0.7f}, {0.5f, 0.5f}, {0.7f, 0.7f}, {0.9f, 0.5f}})}},
      {"arc", {Open(Arc({0.5f, 0.35f}, 0.35f, 0, 180))}},
      {"smile", {Open(Arc({0.5f, 0.65f}, 0.35f, 180, 360))}},
      {"wave", {Open({{0.1f, 0.5f}, {0.2f, 0.65f}, {0.3f, 0.5f}, {0.4f, 0.35f}, {0.5f, 0.5f}, {0.6f, 0.65f}, {0.7f, 0.5f},
                      {0.8f, 0.35f}, {0.9f, 0.5f}})}},
      {"bracket", {Open({{0.6f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.1f}, {0.6f, 0.1f}})}},
      {"brace", {Open({{0.62f, 0.9f}, {0.5f, 0.85f}, {0.5f, 0.58f}, {0.38f, 0.5f}, {0.5f, 0.42f}, {0.5f, 0.15f},
                       {0.62f, 0.1f}})}},
      {"circle", {Closed(Ring({0.5f, 0.5f}, 0.35f))}},
      {"square", {Closed({{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}})}},
      {"triangle", {Closed({{0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 0.75f}})}},
      {"cross", {Open({{0.25f, 0.25f}, {0.75f, 0.75f}}), Open({{0.25f, 0.75f}, {0.75f, 0.25f}})}},
      {"equals", {Open({{0.2f, 0.4f}, {0.8f, 0.4f}}), Open({{0.2f, 0.6f}, {0.8f, 0.6f}})}},
      {"bang", {Open({{0.5f, 0.85f}, {0.5f, 0.3f}}), Open({{0.5f, 0.15f}})}},
  };
  std::vector<Shape> out;
  for (auto& [name, lines] : s) out.push_back({name, {name, lines}, true});
  return out;
}

// Every "gesturePatterns" array anywhere in a level document.
void CollectPatterns(const json& j, const std::string& source, std::vector<GesturePattern>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // A matching array is handed over whole and not searched further. A value of any other type
      // under this key is walked like the rest of the document, and scalars end the recursion.
      if (it.key() == "gesturePatterns" && it->is_array()) {
        auto ps = GesturePatternsFromJson(*it, source);
        out.insert(out.end(), ps.begin(), ps.end());
      } else {
        CollectPatterns(*it, source, out);
      }
    }
  } else if (j.is_array()) {
    for (const auto& v : j) CollectPatterns(v, source, out);
  }
}

void AddShapesFrom(const fs::path& path, std::vector<Shape>& shapes, bool required = true) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (required) ADD_FAILURE() << "no such pattern set: " << path;
    return;
  }
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(path, ec))
      if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) AddShapesFrom(f, shapes);
    return;
  }
  std::ifstream in(path);
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "not JSON: " << path;
    return;
  }
  std::vector<GesturePattern> patterns;
  // A bare array of patterns, or a level document holding them.
  if (j.is_array() && !j.empty() && j[0].is_object() && j[0].contains("lines"))
    patterns = GesturePatternsFromJson(j, path.string());
  else
    CollectPatterns(j, path.string(), patterns);
  for (auto& p : patterns)
    if (!p.lines.empty()) shapes.push_back({path.stem().string() + "/" + p.id, std::move(p), false});
}

std::vector<Shape> ShapesUnderTest() {
  auto shapes = OurShapes();
  AddShapesFrom(fs::path(DF_SOURCE_ASSETS) / "Levels", shapes, /*required=*/false);
  if (const char* extra = std::getenv("DF_GESTURE_PATTERN_SETS")) {
    std::stringstream ss(extra);
    for (std::string item; std::getline(ss, item, ':');)
      if (!item.empty()) AddShapesFrom(item, shapes);
  }
  return shapes;
}

// Feeds a drawing into a fresh session, the way a detector would, and returns what was reported.
std::vector<GestureOutcome> Play(const GestureMatcher& matcher, const std::vector<GestureStroke>& strokes) {
  GestureSession session;
  std::vector<GestureOutcome> reports;
  double t = 0;
  for (const auto& s : strokes) {
    if (auto o = session.StrokeStarted(s.startTime); o.kind != GestureOutcome::Kind::None) reports.push_back(o);
    // What the detector does with a tap that lands on no dot.
    float length = 0;
    for (size_t i = 1; i < s.points.size(); ++i) length += Vec2::Distance(s.points[i - 1], s.points[i]);
    Vec2 mean{};
    for (Vec2 p : s.points) mean += p;
    if (length < GESTURE_TAP_LENGTH && !matcher.TapMatters(mean / static_cast<float>(s.points.size()))) {
      session.StrokeDropped();
      continue;
    }
    if (auto o = session.StrokeEnded(s, matcher, 1, SCORE_TO_ACCEPT); o.kind != GestureOutcome::Kind::None)
      reports.push_back(o);
    t = s.endTime;
  }
  if (auto o = session.Poll(t + session.multiStrokeTimeout); o.kind != GestureOutcome::Kind::None) reports.push_back(o);
  return reports;
}

bool RecognizedOnceAs(const std::vector<GestureOutcome>& reports, const std::string& id) {
  return reports.size() == 1 && reports[0].kind == GestureOutcome::Kind::Recognized && reports[0].result.id == id;
}
bool AnyRecognized(const std::vector<GestureOutcome>& reports) {
  for (const auto& r : reports)
    if (r.kind == GestureOutcome::Kind::Recognized) return true;
  return false;
}

GestureMatcher Alone(const GesturePattern& p) {
  GestureMatcher m;
  m.SetPatterns({p});
  return m;
}

// A shape drawn exactly in the other's place and size, or one of its lines when the other is a
// single line, the way `distort` moves its points: when that passes, the two are one shape to a
// player as well (a level's circle and our circle; a cross is two lines), and no impostor of
// each other.
bool SameShape(const GesturePattern& target, const GesturePattern& other,
               const std::function<Vec2(Vec2)>& distort = [](Vec2 v) { return v; }) {
  GesturePattern placed = PlacedLike(other, PatternCentre(target), PatternSide(target));
  for (auto& l : placed.lines)
    for (Vec2& v : l.points) v = distort(v);
  const GestureMatcher m = Alone(target);
  auto passes = [&](const std::vector<GestureLine>& lines) {
    std::vector<PreparedStroke> strokes;
    for (const auto& l : lines) strokes.push_back(GestureMatcher::Prepare(TraceLine(l, 64)));
    return m.Score(0, strokes) >= SCORE_TO_ACCEPT;
  };
  if (placed.lines.size() == target.lines.size() && passes(placed.lines)) return true;
  if (target.lines.size() == 1)
    for (const auto& l : placed.lines)
      if (passes({l})) return true;
  return false;
}

// Whether a hand's own variation of a shape it means (a turn, a stretch and a size within
// HumanHandDef's ranges) makes `other`, drawn exactly, pass for `target`: then the two are one
// shape to that hand (a sag drawn a little deeper and tilted is still a sag), and a hand's
// drawings of either are no test of telling them apart. Asked both ways.
bool OneShapeToAHand(const GesturePattern& target, const GesturePattern& other) {
  const HumanHandDef hand;
  const Vec2 c = PatternCentre(target);
  const float deg = std::numbers::pi_v<float> / 180;
  // The whole of each range: a hand that means one shape draws all of it.
  const float stretch = std::sqrt(1 + hand.aspectVariation), turnBy = hand.rotationDegrees, sizeBy = hand.sizeVariation;
  for (float turn : {-turnBy, 0.f, turnBy})
    for (float size : {1 - sizeBy, 1.f, 1 + sizeBy})
      for (float s : {1 / stretch, 1.f, stretch})
        for (float axis : {0.f, 45.f, 90.f, 135.f}) {
          if (s == 1 && axis > 0) continue;
          const float a = axis * deg, t = turn * deg;
          auto distort = [&](Vec2 v) {
            Vec2 d = v - c;
            d = {d.x * std::cos(-a) - d.y * std::sin(-a), d.x * std::sin(-a) + d.y * std::cos(-a)};
            d = {d.x * s, d.y / s};
            const float b = a + t;
            d = {d.x * std::cos(b) - d.y * std::sin(b), d.x * std::sin(b) + d.y * std::cos(b)};
            return c + d * size;
          };
          if (SameShape(target, other, distort)) return true;
        }
  return false;
}

struct Tally {
  int trials = 0, hits = 0;
  // A percentage; with no trials it is 0, which avoids a division by zero.
  double Rate() const { return trials ? 100.0 * hits / trials : 0; }
};

TEST(GestureAccuracy, HumanStrokesOfEachShapeAreAcceptedAndOtherShapesRefused) {
  const auto shapes = ShapesUnderTest();
  ASSERT_FALSE(shapes.empty());
  std::mt19937 rng(20240611);
  std::printf("[ gesture ] %-26s %9s %9s %9s %12s %12s  worst impostor\n", "shape", "genuine", "small", "people", "impostors",
              "at side 0.1");
  Tally allImpostors[2];  // in place and size, and at side 0.1
  const int n = static_cast<int>(shapes.size());
  const int impostorTrials = std::clamp(IMPOSTOR_DRAWINGS / (2 * n * n), MIN_IMPOSTOR_TRIALS, MAX_IMPOSTOR_TRIALS);
  for (const Shape& target : shapes) {
    // Each shape its own draws, so a level added elsewhere changes no other shape's figures.
    rng.seed(static_cast<uint32_t>(std::hash<std::string>{}(target.name)));
    const GestureMatcher matcher = Alone(target.pattern);
    Tally genuine;
    for (int trial = 0; trial < GENUINE_TRIALS; ++trial) {
      ++genuine.trials;
      if (RecognizedOnceAs(Play(matcher, HumanStrokes(target.pattern, rng)), target.pattern.id)) ++genuine.hits;
    }
    EXPECT_GE(genuine.Rate(), 97.0) << target.name << " refuses its own strokes";

    // Every other shape drawn in its place and size, then both small.
    const Vec2 centre = PatternCentre(target.pattern);
    const GesturePattern small = PlacedLike(target.pattern, centre, SMALL_SIDE);
    const GestureMatcher smallMatcher = Alone(small);
    // For the table: its own strokes when all is small, from draws of their own so the figures
    // above and below stay as they are.
    std::mt19937 smallRng(static_cast<uint32_t>(std::hash<std::string>{}(target.name + " small")));
    Tally genuineSmall;
    for (int trial = 0; trial < SMALL_GENUINE_TRIALS; ++trial) {
      ++genuineSmall.trials;
      if (RecognizedOnceAs(Play(smallMatcher, HumanStrokes(small, smallRng)), small.id)) ++genuineSmall.hits;
    }
    // And drawn by the hand fitted to people, printed as the honest figure the matcher is not
    // yet held to.
    std::mt19937 peopleRng(static_cast<uint32_t>(std::hash<std::string>{}(target.name + " people")));
    const HumanHandDef peopleHand = PeopleHand();
    Tally genuinePeople;
    for (int trial = 0; trial < SMALL_GENUINE_TRIALS; ++trial) {
      ++genuinePeople.trials;
      if (RecognizedOnceAs(Play(matcher, HumanStrokes(target.pattern, peopleRng, peopleHand)), target.pattern.id)) ++genuinePeople.hits;
    }
    Tally natural, tiny;
    std::string worstName, skipped, handSame;
    double worstRate = 0;
    for (const Shape& other : shapes) {
      if (&other == &target) continue;
      if (SameShape(target.pattern, other.pattern)) {
        // Between our shapes only where one is a part of the other.
        if (target.ours && other.ours) {
          EXPECT_NE(target.pattern.lines.size(), other.pattern.lines.size()) << target.name << " and " << other.name << " are one shape";
        }
        skipped += (skipped.empty() ? "" : ", ") + other.name;
        continue;
      }
      Tally pair[2];
      auto draw = [&](int trials) {
        for (int size = 0; size < 2; ++size) {
          const GesturePattern& t = size ? small : target.pattern;
          const GestureMatcher& m = size ? smallMatcher : matcher;
          const GesturePattern drawn = PlacedLike(other.pattern, centre, PatternSide(t));
          Tally& into = size ? tiny : natural;
          for (int k = 0; k < trials; ++k) {
            const bool hit = AnyRecognized(Play(m, HumanStrokes(drawn, rng)));
            ++into.trials, ++pair[size].trials, ++allImpostors[size].trials;
            into.hits += hit, pair[size].hits += hit, allImpostors[size].hits += hit;
          }
        }
      };
      draw(impostorTrials);
      const bool anyHit = pair[0].hits + pair[1].hits > 0;
      if (anyHit && (OneShapeToAHand(target.pattern, other.pattern) || OneShapeToAHand(other.pattern, target.pattern))) {
        // Between our shapes never.
        if (target.ours && other.ours) ADD_FAILURE() << target.name << " and " << other.name << " are one shape to a hand";
        handSame += (handSame.empty() ? "" : ", ") + other.name;
        continue;
      }
      if (anyHit) {
        // Measured again on its own; the first draws still count in the overall figures, which
        // so lean towards the pairs that let strokes through.
        pair[0] = pair[1] = {};
        draw(CONFIRM_TRIALS);
      }
      for (int size = 0; size < 2; ++size) {
        if (pair[size].Rate() > worstRate) worstRate = pair[size].Rate(), worstName = other.name + (size ? " small" : "");
        EXPECT_LT(pair[size].Rate(), 3.0) << other.name << " drawn in its place passes for " << target.name << (size ? " at side 0.1" : "");
      }
    }
    std::printf("[ gesture ] %-26s %8.1f%% %8.1f%% %8.1f%% %11.2f%% %11.2f%%  %s %.1f%%\n", target.name.c_str(), genuine.Rate(),
                genuineSmall.Rate(), genuinePeople.Rate(), natural.Rate(), tiny.Rate(), worstName.c_str(), worstRate);
    if (!skipped.empty()) std::printf("[ gesture ]   the same shape, or a part of: %s\n", skipped.c_str());
    if (!handSame.empty()) std::printf("[ gesture ]   the same shape as a hand varies it: %s\n", handSame.c_str());
  }
  for (int size = 0; size < 2; ++size) {
    std::printf("[ gesture ] impostors accepted overall%s: %.2f %% of %d\n", size ? " at side 0.1" : "", allImpostors[size].Rate(),
                allImpostors[size].trials);
    EXPECT_LT(allImpostors[size].Rate(), 1.0);
  }
}

TEST(GestureAccuracy, ScribblesPassForNothing) {
  const auto shapes = ShapesUnderTest();
  // Each level's patterns together, and ours together.
  std::map<std::string, std::vector<GesturePattern>> sets;
  for (const Shape& s : shapes) sets[s.ours ? "ours" : s.name.substr(0, s.name.find('/'))].push_back(s.pattern);
  std::mt19937 rng(7);
  Tally all;
  for (const auto& [name, patterns] : sets) {
    GestureMatcher matcher;
    matcher.SetPatterns(patterns);
    Tally t;
    for (int n = 0; n < SCRIBBLE_TRIALS; ++n) {
      const bool hit = AnyRecognized(Play(matcher, {{Scribble(rng), 0, 0.5}}));
      t.hits += hit, ++t.trials, all.hits += hit, ++all.trials;
    }
    std::printf("[ gesture ] scribbles passing in %-12s %5.2f %%\n", name.c_str(), t.Rate());
  }
  std::printf("[ gesture ] scribbles passing overall %.2f %% of %d\n", all.Rate(), all.trials);
  EXPECT_LT(all.Rate(), 0.5);
}

}  // namespace
}  // namespace df
