// The picture and text caches under a crowded screen: 600 copies of one picture, each at a size
// of its own, against the same 600 at one size; 600 different labels against six labels
// repeated. Every frame is redrawn in full (as while a screen scrolls), so what is timed is the
// drawing plus whatever the caches make again. Compare, in one run:
//   BM_Pictures/600 / BM_Pictures/1   and   BM_Labels/600 / BM_Labels/6
// (the ratios are printed at the end). "rasters" counts pictures and texts made per frame: after
// the first frame a screen that fits the caches makes none.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlBackend.h"

namespace df {
namespace {

constexpr int COUNT = 600;
constexpr int COLUMNS = 24;

uint64_t Made() { return Textures::RasterCount() + TextLayouts::LayoutCount(); }

// A cell of a 24 x 25 grid over the canvas (world units, centre origin).
Rect Cell(int i, float w, float h) {
  const float x = -540.f + 20.f + static_cast<float>(i % COLUMNS) * 43.f;
  const float y = 960.f - 60.f - static_cast<float>(i / COLUMNS) * 72.f;
  return {x, y - h, w, h};
}

template <class Fill>
void Run(benchmark::State& state, Fill fill) {
  World::Reset();
  Assets::SetRoot(DF_SOURCE_ASSETS);
  SdlBackend backend;
  std::string error;
  if (!backend.Init(true, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  DrawList list;
  double t = 0;
  auto frame = [&] {
    t += 1.0 / 60;
    Time::BeginFrame(1.f / 60, t);
    list.Clear();
    fill(list);
    backend.Invalidate();
    backend.Present(list);
  };
  frame();  // the first frame makes everything once
  const uint64_t before = Made();
  for (auto _ : state) frame();
  state.counters["rasters"] = benchmark::Counter(static_cast<double>(Made() - before), benchmark::Counter::kAvgIterations);
  state.counters["textureMB"] = static_cast<double>(Textures::ByteCount()) / (1 << 20);
  state.counters["textures"] = static_cast<double>(Textures::Count());
  backend.Shutdown();
  World::Reset();
}

// 600 pictures of one SVG: all at 80 x 80 pixels (about their mean area), or each at a size of its own (10..286 x
// 10..249 pixels, neighbours 15 % apart: no two can share a raster).
void BM_Pictures(benchmark::State& state) {
  const bool sizes = state.range(0) > 1;
  Run(state, [&](DrawList& list) {
    for (int i = 0; i < COUNT; ++i) {
      const float w = sizes ? 10.f * std::pow(1.15f, static_cast<float>(i % 25)) : 80.f;
      const float h = sizes ? 10.f * std::pow(1.15f, static_cast<float>(i / 25)) : 80.f;
      list.AddSprite(Textures::Sprite("Art/Bicycle", {w, h}), Cell(i, w, h), Color::White());
    }
  });
}
BENCHMARK(BM_Pictures)->Arg(1)->Arg(COUNT)->Unit(benchmark::kMillisecond);

// 600 labels: all different, or six texts shown a hundred times each.
void BM_Labels(benchmark::State& state) {
  const int distinct = static_cast<int>(state.range(0));
  Run(state, [&](DrawList& list) {
    TextStyle style;
    style.size = 20;
    style.color = Color::Black();
    for (int i = 0; i < COUNT; ++i) {
      style.text = std::to_string(i % distinct + 1);
      TextLayoutId id = TextLayouts::Get(style);
      if (const TextLayoutInfo* info = TextLayouts::Info(id)) {
        const Vec2 px = Textures::PixelSize(info->texture);
        list.AddText(info->texture, Cell(i, px.x, px.y), Color::White());
      }
    }
  });
}
BENCHMARK(BM_Labels)->Arg(6)->Arg(COUNT)->Unit(benchmark::kMillisecond);

// Prints each crowded case against its calm one.
class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) _ms[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* a, const char* b) {
      if (_ms.count(a) && _ms.count(b) && _ms[b] > 0) std::printf("%s / %s = %.2f\n", a, b, _ms[a] / _ms[b]);
    };
    ratio("BM_Pictures/600", "BM_Pictures/1");
    ratio("BM_Labels/600", "BM_Labels/6");
  }

 private:
  std::map<std::string, double> _ms;
};

}  // namespace
}  // namespace df

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  df::Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
