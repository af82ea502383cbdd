// Costs on the gameplay side, measured on the shipped levels: one recognition of a stroke
// against every pattern of the level that has the most, and the hint-marker layout of the
// longest shipped pattern on its trigger.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/HintLayout.h"

namespace df {
namespace {

// What one scan of the shipped levels found. The defaults remain when the settings cannot be
// loaded, and an empty richestLevel or longest.lines tells the benchmarks to skip.
struct Shipped {
  std::vector<GesturePattern> richestLevel;  // the level with the most patterns
  std::string richestName;
  GesturePattern longest;
  Vec2 longestSize{300, 300};
  float longestLength = 0;  // in trigger units
  float maxPointDist = 10;
};

// Sums the segment lengths after scaling each axis by size. A closed line gets one more segment:
// with three points i runs to 3, and 3 % 3 joins the last point to the first. For (0,0), (1,0),
// (1,1) at 300 by 300 that is 300 + 300 + about 424.
float PatternLength(const GesturePattern& p, Vec2 size) {
  float total = 0;
  for (const auto& line : p.lines) {
    const size_t n = line.points.size();
    for (size_t i = 1; i < n + (line.closed ? 1 : 0); ++i) {
      const Vec2 a = line.points[i - 1], b = line.points[i % n];
      total += Vec2::Distance({a.x * size.x, a.y * size.y}, {b.x * size.x, b.y * size.y});
    }
  }
  return total;
}

const Shipped& Levels() {
  // Filled on the first call and shared by both benchmarks. The library may call a benchmark
  // function several times to choose its iteration count, and the levels are loaded only once.
  static Shipped s = [] {
    Shipped out;
    Log::SetConsole(false);
    Assets::SetRoot(DF_SOURCE_ASSETS);
    Engine::Reset();
    const auto* settings = GameSettings::Instance();
    if (!settings) return out;
    out.maxPointDist = settings->maxPointDist;
    for (int32_t asset : settings->levelOrders) {
      char name[32];
      // Asset 7 becomes Levels/Level0007. A level that does not load is passed over.
      std::snprintf(name, sizeof name, "Levels/Level%04d", asset);
      auto prefab = Assets::LoadPrefab(name);
      if (!prefab) continue;
      GameObject* root = Instantiate(*prefab);
      auto* level = root->GetComponent<BaseLevel>();
      if (!level) continue;
      // Strictly greater, so the earliest level in the play order wins a tie and a level without
      // patterns is not chosen.
      if (level->gesturePatterns.size() > out.richestLevel.size()) {
        out.richestLevel = level->gesturePatterns;
        out.richestName = name;
      }
      for (auto* t : root->GetComponentsInChildren<GestureTrigger>(true)) {
        const GesturePattern* p = t->HintPattern();
        auto* rt = t->gameObject()->GetComponent<RectTransform>();
        if (!p || !rt) continue;
        const Vec2 size{rt->rect().width, rt->rect().height};
        if (const float len = PatternLength(*p, size); len > out.longestLength) {
          // Copied by value, as are the patterns above, because the level objects they come from
          // go with the Engine::Reset below.
          out.longest = *p;
          out.longestSize = size;
          out.longestLength = len;
        }
      }
    }
    Engine::Reset();
    return out;
  }();
  return s;
}

// A stroke along a pattern's line, as a hand would draw it: 60 samples with a little wobble.
std::vector<Vec2> StrokeAlong(const GestureLine& line) {
  GestureSamples samples;
  ResamplePolyline(line.points, line.closed, samples);
  std::vector<Vec2> out;
  for (size_t i = 0; i < samples.size(); ++i) {
    // Moves the sample along one diagonal by at most 0.01 in pattern units. At 0.7 radians per
    // sample a full wave takes about nine samples, and the stroke is the same in every run.
    const float w = 0.01f * std::sin(static_cast<float>(i) * 0.7f);
    out.push_back({samples[i].x + w, samples[i].y - w});
  }
  return out;
}

// The strokes follow the lines of the level's first pattern and are built before the timed loop,
// so resampling them here is not part of the measured time.
void BM_RecognizeAgainstLevelPatterns(benchmark::State& state) {
  const auto& s = Levels();
  if (s.richestLevel.empty()) {
    state.SkipWithError("no shipped level with patterns");
    return;
  }
  Engine::Reset();
  auto* recognizer = GameObject::Create("Recognizer")->AddComponent<GestureRecognizer>();
  recognizer->SetPatterns(s.richestLevel);
  std::vector<std::vector<Vec2>> strokes;
  for (const auto& line : s.richestLevel.front().lines) strokes.push_back(StrokeAlong(line));
  for (auto _ : state) {
    auto r = recognizer->Recognize(strokes, 0.7f);
    // Keeps the compiler from dropping a call whose result is not otherwise used.
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(s.richestName + ", " + std::to_string(s.richestLevel.size()) + " patterns");
  Engine::Reset();
}
BENCHMARK(BM_RecognizeAgainstLevelPatterns)->Unit(benchmark::kMicrosecond);

void BM_HintLayoutOfTheLongestPattern(benchmark::State& state) {
  const auto& s = Levels();
  if (s.longest.lines.empty()) {
    state.SkipWithError("no shipped gesture trigger with a pattern");
    return;
  }
  // Lives outside the loop so that the label can report it; each iteration lays out the same
  // input.
  size_t markers = 0;
  for (auto _ : state) {
    auto m = LayoutHintPoints(s.longest, s.longestSize, 1, s.maxPointDist);
    markers = m.size();
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel("'" + s.longest.id + "', " + std::to_string(static_cast<int>(s.longestLength)) + " units, " +
                 std::to_string(markers) + " markers");
}
BENCHMARK(BM_HintLayoutOfTheLongestPattern)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
