// Cost of one recognition: a finished stroke resampled and matched against every pattern of a
// level, including the check whether it could begin a multi-line shape. Runs on the shipped
// level with the most pattern lines (closed lines cost the most), and on a built-in set of six,
// where a point-cloud matcher written from its paper does the same job as a yardstick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureSession.h"
#include "bench/PointCloudMatcher.h"
#include "engine/gesture/HumanStroke.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void Collect(const json& j, std::vector<GesturePattern>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "gesturePatterns") {
        auto ps = GesturePatternsFromJson(*it, "bench");
        out.insert(out.end(), ps.begin(), ps.end());
      } else {
        Collect(*it, out);
      }
    }
  } else if (j.is_array()) {
    for (const auto& v : j) Collect(v, out);
  }
}

size_t Weight(const std::vector<GesturePattern>& ps) {
  size_t w = 0;
  for (const auto& p : ps)
    for (const auto& l : p.lines) w += l.closed ? 8 : 1;
  return w;
}

std::vector<GesturePattern> HeaviestShippedLevel() {
  std::vector<GesturePattern> best;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(DF_SOURCE_ASSETS) / "Levels", ec)) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    const json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) continue;
    std::vector<GesturePattern> ps;
    Collect(j, ps);
    if (Weight(ps) > Weight(best)) best = std::move(ps);
  }
  return best;
}

std::vector<GesturePattern> BuiltInSet() {
  std::vector<Vec2> ring;
  for (int i = 0; i < 24; ++i) ring.push_back({0.5f + 0.3f * std::cos(i * 0.2618f), 0.5f + 0.3f * std::sin(i * 0.2618f)});
  return {{"line", {{{{0.15f, 0.2f}, {0.85f, 0.8f}}, false}}},
          {"ell", {{{{0.2f, 0.85f}, {0.2f, 0.2f}, {0.75f, 0.2f}}, false}}},
          {"triangle", {{{{0.3f, 0.15f}, {0.7f, 0.15f}, {0.5f, 0.5f}}, true}}},
          {"circle", {{ring, true}}},
          {"zigzag", {{{{0.1f, 0.6f}, {0.3f, 0.8f}, {0.5f, 0.6f}, {0.7f, 0.8f}, {0.9f, 0.6f}}, false}}},
          {"cross", {{{{0.3f, 0.3f}, {0.7f, 0.7f}}, false}, {{{0.3f, 0.7f}, {0.7f, 0.3f}}, false}}}};
}

void Recognize(benchmark::State& state, const std::vector<GesturePattern>& patterns) {
  if (patterns.empty()) {
    state.SkipWithError("no patterns");
    return;
  }
  GestureMatcher matcher;
  matcher.SetPatterns(patterns);
  // A pool of player strokes, one line of some pattern each.
  std::mt19937 rng(7);
  std::vector<GestureStroke> strokes;
  for (int i = 0; i < 64; ++i) {
    const GesturePattern& p = patterns[static_cast<size_t>(i) % patterns.size()];
    strokes.push_back(HumanStrokes(p, rng).front());
  }
  size_t i = 0;
  for (auto _ : state) {
    GestureSession session;  // a fresh detector: exactly one stroke matched per iteration
    benchmark::DoNotOptimize(session.StrokeEnded(strokes[i++ % strokes.size()], matcher, 1, 0.7f));
  }
  state.counters["patterns"] = static_cast<double>(patterns.size());
}

// The same strokes against the same six shapes, one template each, with the point-cloud matcher.
void BM_PointCloudBuiltInSet(benchmark::State& state) {
  const auto patterns = BuiltInSet();
  bench::PointCloudMatcher matcher;
  for (const auto& p : patterns) {
    std::vector<std::vector<Vec2>> lines;
    for (const auto& l : p.lines) lines.push_back(TraceLine(l, 64));
    matcher.Add(p.id, lines);
  }
  std::mt19937 rng(7);
  std::vector<std::vector<std::vector<Vec2>>> strokes;
  for (int i = 0; i < 64; ++i) strokes.push_back({HumanStrokes(patterns[static_cast<size_t>(i) % patterns.size()], rng).front().points});
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matcher.Recognize(strokes[i++ % strokes.size()]));
  state.counters["patterns"] = static_cast<double>(patterns.size());
}

void BM_RecognizeShippedLevel(benchmark::State& state) { Recognize(state, HeaviestShippedLevel()); }
void BM_RecognizeBuiltInSet(benchmark::State& state) { Recognize(state, BuiltInSet()); }
BENCHMARK(BM_RecognizeShippedLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecognizeBuiltInSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointCloudBuiltInSet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
