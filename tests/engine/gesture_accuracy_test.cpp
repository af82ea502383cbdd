// Recognition accuracy on synthetic strokes: every pattern of a set drawn by a shaky hand must be
// recognised, and neither the set's other patterns nor random scribbles may pass for it. Runs on
// a representative set of our own, on every level under assets/Levels that carries patterns, and
// on any extra JSON files or folders listed in DF_GESTURE_PATTERN_SETS (separated by ':').
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <sstream>

#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureSession.h"
#include "gesture_synth.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace gesture_synth;

constexpr float SCORE_TO_ACCEPT = 0.7f;  // the game's default acceptance score
// With 400 trials the 98 % limit below allows at most 8 misses per pattern.
constexpr int TRIALS_PER_PATTERN = 400;
constexpr int SCRIBBLE_TRIALS = 2000;

// The patterns of a set are loaded into one matcher together, so they compete with each other for
// every stroke.
struct PatternSet {
  std::string name;
  std::vector<GesturePattern> patterns;
};

GestureLine Open(std::vector<Vec2> pts) { return {std::move(pts), false}; }
GestureLine Closed(std::vector<Vec2> pts) { return {std::move(pts), true}; }
// Returns n + 1 points, both ends included. Angles run counter-clockwise from the positive x axis
// with y pointing up, so 0 to 180 is a dome and 180 to 360 a bowl.
std::vector<Vec2> Arc(Vec2 c, float r, float fromDeg, float toDeg, int n = 16) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    const float a = (fromDeg + (toDeg - fromDeg) * i / n) * std::numbers::pi_v<float> / 180;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}
std::vector<Vec2> Ring(Vec2 c, float r, int n = 24) {
  // A full turn starting at the top. Its last point falls on the first one again and is dropped,
  // because the closed flag already joins the ends; n points remain.
  auto pts = Arc(c, r, 90, 90 + 360, n);
  pts.pop_back();
  return pts;
}

std::vector<PatternSet> RepresentativeSets() {
  // The sets stress different things: distinct shapes in "basics", four arcs of equal size and
  // angle that differ just in position in "arcs", and patterns of one to three lines side by side
  // in "house".
  return {
      {"basics",
       {{"line", {Open({{0.15f, 0.2f}, {0.85f, 0.8f}})}},
        {"ell", {Open({{0.2f, 0.85f}, {0.2f, 0.2f}, {0.75f, 0.2f}})}},
        {"circle", {Closed(Ring({0.5f, 0.5f}, 0.3f))}},
        {"triangle", {Closed({{0.3f, 0.15f}, {0.7f, 0.15f}, {0.5f, 0.5f}})}},
        {"zigzag", {Open({{0.1f, 0.6f}, {0.3f, 0.8f}, {0.5f, 0.6f}, {0.7f, 0.8f}, {0.9f, 0.6f}})}},
        {"cross", {Open({{0.3f, 0.3f}, {0.7f, 0.7f}}), Open({{0.3f, 0.7f}, {0.7f, 0.3f}})}},
        {"arc", {Open(Arc({0.7f, 0.3f}, 0.2f, 0, 180))}}}},
      {"arcs",
       {{"bottom_left", {Open(Arc({0.27f, 0.3f}, 0.18f, 180, 360))}},
        {"bottom_right", {Open(Arc({0.73f, 0.3f}, 0.18f, 180, 360))}},
        {"top_left", {Open(Arc({0.27f, 0.75f}, 0.18f, 180, 360))}},
        {"top_right", {Open(Arc({0.73f, 0.75f}, 0.18f, 180, 360))}},
        {"dome", {Open(Arc({0.5f, 0.4f}, 0.35f, 0, 180))}}}},
      {"house",
       {{"roof", {Open({{0.1f, 0.5f}, {0.5f, 0.9f}, {0.9f, 0.5f}})}},
        {"walls", {Closed({{0.25f, 0.1f}, {0.75f, 0.1f}, {0.75f, 0.45f}, {0.25f, 0.45f}})}},
        {"door", {Open({{0.42f, 0.1f}, {0.42f, 0.32f}, {0.58f, 0.32f}, {0.58f, 0.1f}})}},
        {"sun", {Closed(Ring({0.85f, 0.85f}, 0.08f, 12))}},
        {"equals", {Open({{0.2f, 0.62f}, {0.8f, 0.62f}}), Open({{0.2f, 0.75f}, {0.8f, 0.75f}})}},
        {"fence", {Open({{0.05f, 0.1f}, {0.05f, 0.4f}}), Open({{0.15f, 0.1f}, {0.15f, 0.4f}}),
                   Open({{0.02f, 0.3f}, {0.18f, 0.3f}})}}}},
  };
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

void AddSetsFrom(const fs::path& path, std::vector<PatternSet>& sets, bool required = true) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (required) ADD_FAILURE() << "no such pattern set: " << path;
    return;
  }
  if (fs::is_directory(path, ec)) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(path, ec))
      if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified. Sorting fixes the order of the sets and with it the random
    // numbers each one draws from the shared generator, so results can be repeated.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) AddSetsFrom(f, sets);
    return;
  }
  std::ifstream in(path);
  // The last argument turns parse exceptions off; bad input comes back as a discarded value, so it
  // is reported and the other files are still tested.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "not JSON: " << path;
    return;
  }
  PatternSet set{path.filename().string(), {}};
  // A bare array of patterns, or a level document holding them.
  if (j.is_array() && !j.empty() && j[0].is_object() && j[0].contains("lines"))
    set.patterns = GesturePatternsFromJson(j, path.string());
  else
    CollectPatterns(j, path.string(), set.patterns);
  // A file without patterns is skipped silently, since a level need not have any.
  if (!set.patterns.empty()) sets.push_back(std::move(set));
}

std::vector<PatternSet> SetsUnderTest() {
  auto sets = RepresentativeSets();
  AddSetsFrom(fs::path(DF_SOURCE_ASSETS) / "Levels", sets, /*required=*/false);
  // Paths listed here are required, so a mistyped one fails the test instead of quietly testing
  // less. Empty items, as in "a::b", are skipped.
  if (const char* extra = std::getenv("DF_GESTURE_PATTERN_SETS")) {
    std::stringstream ss(extra);
    for (std::string item; std::getline(ss, item, ':');)
      if (!item.empty()) AddSetsFrom(item, sets);
  }
  return sets;
}

// Feeds strokes into a fresh session, the way a detector would, and returns what was reported.
std::vector<GestureOutcome> Play(const GestureMatcher& matcher, const std::vector<std::vector<Vec2>>& strokes,
                                 std::mt19937& rng) {
  // A new session for each attempt, so strokes left over from an earlier one cannot join this one.
  GestureSession session;
  std::vector<GestureOutcome> reports;
  double t = 0;
  for (const auto& pts : strokes) {
    t += Uniform(rng, 0.1f, 0.8f);  // pause before the stroke
    // An outcome can come from three places: the start of a stroke, its end, or the timeout after
    // the last one. Collecting from each of them lets the caller notice a gesture that is reported
    // twice.
    if (auto o = session.StrokeStarted(t); o.kind != GestureOutcome::Kind::None) reports.push_back(o);
    const double start = t;
    t += Uniform(rng, 0.2f, 1.5f);  // drawing time
    auto o = session.StrokeEnded({pts, start, t}, matcher, 1, SCORE_TO_ACCEPT);
    if (o.kind != GestureOutcome::Kind::None) reports.push_back(o);
  }
  // Moves the clock to the end of the multi-stroke wait. Without this a session still waiting for
  // another stroke would never give its verdict.
  if (auto o = session.Poll(t + session.multiStrokeTimeout); o.kind != GestureOutcome::Kind::None) reports.push_back(o);
  return reports;
}

struct Tally {
  int trials = 0, hits = 0;
  // A percentage; with no trials it is 0, which avoids a division by zero.
  double Rate() const { return trials ? 100.0 * hits / trials : 0; }
};

TEST(GestureAccuracy, SyntheticStrokesAreRecognisedAndImpostorsRejected) {
  const auto sets = SetsUnderTest();
  ASSERT_FALSE(sets.empty());
  // A fixed seed makes failures repeatable. The generator is shared by the sets, so adding or
  // removing one changes the strokes drawn for those after it.
  std::mt19937 rng(20240611);
  for (const PatternSet& set : sets) {
    SCOPED_TRACE("pattern set " + set.name);
    GestureMatcher matcher;
    matcher.SetPatterns(set.patterns);
    std::printf("[ gesture ] set %-14s %zu patterns\n", set.name.c_str(), set.patterns.size());

    // Accepted as some other pattern of the set, per pattern that was wrongly named.
    std::map<std::string, Tally> impostor;
    Tally genuineAll;
    for (size_t i = 0; i < set.patterns.size(); ++i) {
      const GesturePattern& p = set.patterns[i];
      // A pattern without lines gives nothing to draw, so it is not tried as a genuine one.
      if (p.lines.empty()) continue;
      Tally genuine;
      for (int n = 0; n < TRIALS_PER_PATTERN; ++n) {
        const auto reports = Play(matcher, StrokesFromPattern(p, rng), rng);
        ++genuine.trials;
        // Recognised exactly once, as this pattern, after its last stroke.
        if (reports.size() == 1 && reports[0].kind == GestureOutcome::Kind::Recognized && reports[0].result.id == p.id)
          ++genuine.hits;
        // Counts a hit for each wrong recognition reported, against the pattern that was named and
        // not the one that was drawn.
        for (const auto& r : reports)
          if (r.kind == GestureOutcome::Kind::Recognized && r.result.id != p.id) ++impostor[r.result.id].hits;
      }
      // Each pattern could have been wrongly named in every trial of the others. In a set of seven
      // that makes 6 * 400 = 2400 trials, so the 2 % limit is passed at 48 hits.
      for (const auto& other : set.patterns)
        if (other.id != p.id) impostor[other.id].trials += TRIALS_PER_PATTERN;
      genuineAll.trials += genuine.trials, genuineAll.hits += genuine.hits;
      std::printf("[ gesture ]   %-14s recognised %6.2f %% of %d\n", p.id.c_str(), genuine.Rate(), genuine.trials);
      EXPECT_GE(genuine.Rate(), 98.0) << p.id;
    }

    Tally scribbles;
    for (int n = 0; n < SCRIBBLE_TRIALS; ++n) {
      std::vector<std::vector<Vec2>> strokes(UniformInt(rng, 1, 3));
      for (auto& s : strokes) s = Scribble(rng);
      ++scribbles.trials;
      for (const auto& r : Play(matcher, strokes, rng))
        if (r.kind == GestureOutcome::Kind::Recognized) {
          ++scribbles.hits;
          // One hit per trial is enough, so the rate is the share of scribbles accepted at least
          // once and cannot exceed 100 %.
          break;
        }
    }
    for (const auto& [id, t] : impostor) {
      std::printf("[ gesture ]   %-14s taken for it %5.2f %% of %d other patterns' strokes\n", id.c_str(), t.Rate(),
                  t.trials);
      EXPECT_LT(t.Rate(), 2.0) << id;
    }
    std::printf("[ gesture ]   set total: recognised %.2f %%, scribbles accepted %.2f %% of %d\n", genuineAll.Rate(),
                scribbles.Rate(), scribbles.trials);
    // Strictly below 2 % of 2000, so at most 39 scribbles may be accepted.
    EXPECT_LT(scribbles.Rate(), 2.0);
  }
}

}  // namespace
}  // namespace df
