// One frame of the first level (its art and its task line) at 1080 x 1920 through the software
// renderer, against SDL alone clearing and presenting the same target. Compare, in one run:
//   BM_LevelFrameStroke / BM_SdlClearPresent  (a stroke grows every frame; 3,000 and 20,000
//                                              points should cost the same per frame; each
//                                              after a first stroke as long)
//   BM_LevelFrameStill  / BM_SdlClearPresent  (nothing changes: only changed regions are drawn)
// The "rasters" counter is the SVGs and texts rasterised per frame (0 while nothing changes);
// "textureKB" is the size of the textures the cache accounts for (made, or to be made when first
// drawn) and "heldKB" the pixels it still holds beside the renderer's copies (0: each picture
// is in memory once). "allocs" counts heap allocations per frame, C and C++, SDL's included.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/GameApp.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"

// Every heap allocation of the program goes through these (glibc lets a program interpose them);
// those of the game's thread, the one that runs frames, are counted. Other threads allocate on
// their own schedule (the web worker, two each time it wakes).
namespace {
std::atomic<long> g_allocs{0};
const pthread_t g_gameThread = pthread_self();  // static initialisation runs on the main thread
void Count() {
  if (pthread_equal(pthread_self(), g_gameThread)) g_allocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count();
  return __libc_realloc(p, n);
}
}

namespace df {
namespace {

void BM_SdlClearPresent(benchmark::State& state) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
}
BENCHMARK(BM_SdlClearPresent)->Unit(benchmark::kMicrosecond);

// The game headless on a fresh data folder, run until level 1 shows (or, not in play, the menu
// with its first-start offer of the daily reward).
struct Game {
  GameApp app;
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("df_render_bench_" + std::to_string(::getpid()));
  explicit Game(bool play = true) {
    std::filesystem::remove_all(data);
    Options o;
    o.headless = o.fixedDt = true;
    o.returningPlayer = true;
    o.play = play;
    o.dataDir = data.string();
    o.assetsDir = DF_SOURCE_ASSETS;
    std::string error;
    if (!app.Init(o, &error)) std::fprintf(stderr, "%s\n", error.c_str());
    // Through the loading scene, then level 1's first seconds.
    for (int i = 0; i < 600 && SceneManager::ActiveSceneIndex() != 1; ++i) app.Step();
    for (int i = 0; i < 120; ++i) app.Step();
  }
  ~Game() {
    app.Shutdown();
    std::filesystem::remove_all(data);
  }
};

uint64_t Rasters() { return Textures::RasterCount() + TextLayouts::LayoutCount(); }

void BM_LevelFrameStill(benchmark::State& state) {
  Game game;
  const uint64_t before = Rasters();
  const long allocs = g_allocs.load();
  for (auto _ : state) game.app.Step();
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - allocs), benchmark::Counter::kAvgIterations);
  state.counters["rasters"] = benchmark::Counter(static_cast<double>(Rasters() - before), benchmark::Counter::kAvgIterations);
  state.counters["textureKB"] = static_cast<double>(Textures::ByteCount() >> 10);
  state.counters["heldKB"] = static_cast<double>(Textures::HeldBytes() >> 10);
}
BENCHMARK(BM_LevelFrameStill)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameStill(benchmark::State& state) {
  Game game(false);
  const uint64_t before = Rasters();
  for (auto _ : state) game.app.Step();
  state.counters["rasters"] = benchmark::Counter(static_cast<double>(Rasters() - before), benchmark::Counter::kAvgIterations);
  state.counters["textureKB"] = static_cast<double>(Textures::ByteCount() >> 10);
}
BENCHMARK(BM_MenuFrameStill)->Unit(benchmark::kMicrosecond);

void BM_LevelFrameStroke(benchmark::State& state) {
  Game game;
  const Camera& cam = Camera::Main();
  auto at = [&](int i) {
    // A spiral over the picture, never the same point twice, that widens from the middle again
    // every 1,000 points: both lengths measured go through whole turns of it, so they draw
    // the same mix of slow and fast parts and differ only in how long the line already is.
    float t = i * 0.02f, radius = 60 + std::fmod(i * 0.3f, 300.f);
    return cam.WorldToScreenPoint(Vec3{radius * std::cos(t), radius * std::sin(t) - 60, 0});
  };
  auto down = [&] {
    Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, at(0)});
    game.app.Step();
  };
  auto up = [&](int i) {
    Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, at(i)});
    for (int k = 0; k < 120; ++k) game.app.Step();  // the miss is shown and settles
  };
  // First a stroke as long as the measured one: the measured stroke grows into the buffers it
  // left, as a player's next line does, so "allocs" is what a frame itself allocates and
  // "allocsFirst" what the first line that long allocates per frame (buffers growing). The
  // frame where the pencil starts moving is not counted: it starts the pencil's sound (its
  // play record allocates) and the particles' first burst.
  const auto frames = static_cast<int>(state.max_iterations);
  down();
  long allocs = g_allocs.load();
  for (int i = 1; i <= frames; ++i) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, at(i)});
    game.app.Step();
  }
  const long first = g_allocs.load() - allocs;
  up(frames + 1);
  down();
  Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, at(1)});
  game.app.Step();
  int i = 2;
  const uint64_t before = Rasters();
  allocs = g_allocs.load();
  for (auto _ : state) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, at(i++)});
    game.app.Step();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - allocs), benchmark::Counter::kAvgIterations);
  state.counters["allocsFirst"] = static_cast<double>(first) / frames;
  state.counters["points"] = i;
  state.counters["rasters"] = benchmark::Counter(static_cast<double>(Rasters() - before), benchmark::Counter::kAvgIterations);
  up(i);
}
// The same with a stroke seven times as long: a frame must not cost more as the stroke grows.
BENCHMARK(BM_LevelFrameStroke)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_LevelFrameStroke)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
