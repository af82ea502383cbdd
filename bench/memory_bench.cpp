// Memory over a long session: the game headless on a fresh data folder, each level drawn along
// its patterns and won, the next-level button pressed, as a player goes through the game.
//   BM_PlayThrough/30  peakRssMB: the process's peak resident set over 30 levels (getrusage)
//   BM_PlayThrough/1   the same for one level
//   BM_PlayThroughWindow/30, /1  the same at the desktop window's size (540 x 960), what a
//                      desktop player's game uses; the others run at the 1080 x 1920 canvas
//   BM_Wins/100        heapMB10 / heapMB100: live heap bytes (mallinfo2: in use in the arenas
//                      plus mmapped blocks) after win 10 and after win 100; flat means equal.
//                      otherMB10 / otherMB100: the same less the textures (which follow the
//                      level on screen)
// Peak RSS is the whole process's, so run one case per process:
//   memory_bench --benchmark_filter=PlayThrough/30
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlBackend.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "platform/desktop/DesktopAdLibrary.h"

namespace df {
namespace {

namespace fs = std::filesystem;

double PeakRssMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double HeapMB();

double RssMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// What the cached textures occupy (their copies in the renderer are on the heap).
double TextureMB() { return static_cast<double>(Textures::ByteCount()) / (1 << 20); }

// One line per level on stderr: where memory goes as the game goes on.
void Trace(const char* what, int n) {
  std::fprintf(stderr, "%s %d: rss %.1f MB (peak %.1f), heap %.1f MB, textures %.1f MB (%zu)\n", what, n, RssMB(),
               PeakRssMB(), HeapMB(), static_cast<double>(Textures::ByteCount()) / (1 << 20), Textures::Count());
}

double HeapMB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1 << 20);
}

struct Player {
  GameApp app;
  fs::path data = fs::temp_directory_path() / ("df_memory_bench_" + std::to_string(::getpid()));
  bool ok = true;

  explicit Player(int width = 0, int height = 0) {
    fs::remove_all(data);
    Options o;
    o.width = width;
    o.height = height;
    o.headless = o.fixedDt = true;
    o.returningPlayer = true;
    o.play = true;
    o.seed = 7;
    o.dataDir = data.string();
    o.assetsDir = DF_SOURCE_ASSETS;
    std::string error;
    ok = app.Init(o, &error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    ok = ok && StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 600);
  }
  ~Player() {
    app.Shutdown();
    GameSettings::ResetInstance();
    fs::remove_all(data);
  }

  template <class Pred>
  bool StepUntil(Pred done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      app.Step();
    }
    return done();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) app.Step();
  }
  bool Click(const std::string& object) {
    nlohmann::json script = nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "click"}, {"object", object}}});
    std::string error;
    if (!ScriptedInput::LoadFromString(script.dump(), &error, "memory bench")) return false;
    return StepUntil([] { return ScriptedInput::Finished(); }, 10);
  }

  // Draws the level on screen to its win, then presses the next-level button.
  bool WinAndGoOn() {
    auto* c = GameController::instance;
    if (!c || !c->currentLevel) return false;
    Ref<BaseLevel> level = c->currentLevel;
    if (!StepUntil([&] { return level && !level->GestureTriggers().empty(); }, 10)) return false;
    for (const auto& t : level->GestureTriggers()) {
      if (!level || level->complete) break;
      if (!t || t->Complete()) continue;
      if (!StepUntil([&] { return t && t->gameObject()->activeInHierarchy() && t->Detector(); }, 300)) return false;
      const GesturePattern* pattern = t->HintPattern();
      if (!pattern) return false;
      FeedStrokeFrames(PatternStrokeFrames(*pattern, t->Detector()->DetectionRect(), Camera::Main()), [&] { app.Step(); });
      StepUntil([&] { return !t || t->Complete(); }, 200);
    }
    if (!StepUntil([&] { return !level || level->complete; }, 10)) return false;
    if (!StepUntil([] {
          auto* b = GameObject::Find("ButtonNextLevel");
          return b && b->activeInHierarchy();
        }, 600))
      return false;
    Steps(3);
    for (const char* close : {"ButtonContinue", "ButtonRateClose"})
      if (auto* b = GameObject::Find(close); b && b->activeInHierarchy()) {
        Click(close);
        Steps(2);
      }
    // A full-screen video ad may come first (5 s); after it the button is pressed again.
    auto loaded = [&] { return c->currentLevel && !c->currentLevel->complete; };
    auto ad = [] {
      auto* p = GameObject::Find(DesktopAdLibrary::FULL_PANEL);
      return p && p->activeInHierarchy();
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!Click("ButtonNextLevel")) return false;
      if (StepUntil([&] { return loaded() || ad(); }, 120) && ad()) StepUntil([&] { return !ad(); }, 900);
      if (StepUntil(loaded, 60)) return true;
    }
    return false;
  }
};

void PlayThrough(benchmark::State& state, int width, int height) {
  const int levels = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Player p(width, height);
    if (!p.ok) {
      state.SkipWithError("the game did not start");
      return;
    }
    for (int i = 0; i < levels; ++i) {
      if (!p.WinAndGoOn()) {
        state.SkipWithError(("level " + std::to_string(i + 1) + " was not won").c_str());
        return;
      }
      Trace("level", i + 1);
    }
    state.counters["textureMB"] = static_cast<double>(Textures::ByteCount()) / (1 << 20);
    state.counters["textures"] = static_cast<double>(Textures::Count());
  }
  state.counters["peakRssMB"] = PeakRssMB();
}

void BM_PlayThrough(benchmark::State& state) { PlayThrough(state, 0, 0); }
BENCHMARK(BM_PlayThrough)->Arg(1)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayThroughWindow(benchmark::State& state) {
  PlayThrough(state, SdlBackend::WINDOW_WIDTH, SdlBackend::WINDOW_HEIGHT);
}
BENCHMARK(BM_PlayThroughWindow)->Arg(1)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Wins(benchmark::State& state) {
  const int wins = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Player p;
    if (!p.ok) {
      state.SkipWithError("the game did not start");
      return;
    }
    for (int i = 1; i <= wins; ++i) {
      if (!p.WinAndGoOn()) {
        state.SkipWithError(("win " + std::to_string(i) + " did not happen").c_str());
        return;
      }
      if (i == 10) {
        state.counters["heapMB10"] = HeapMB();
        state.counters["otherMB10"] = HeapMB() - TextureMB();
      }
      if (i % 10 == 0) Trace("win", i);
    }
    state.counters["heapMB" + std::to_string(wins)] = HeapMB();
    state.counters["otherMB" + std::to_string(wins)] = HeapMB() - TextureMB();
  }
  state.counters["peakRssMB"] = PeakRssMB();
}
BENCHMARK(BM_Wins)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace df

BENCHMARK_MAIN();
