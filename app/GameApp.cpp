#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Options.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace df {
namespace {
constexpr float FIXED_DT = 1.f / 60.f;

std::filesystem::path DefaultAssets(const char* argv0) {
  // Installed next to the binary (../share/doodlefix/assets), else the source tree's.
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (!ec) {
    auto installed = exe.parent_path().parent_path() / "share/doodlefix/assets";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  (void)argv0;
  return DF_SOURCE_ASSETS;
}
}  // namespace

int RunGame(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ParseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "doodlefix: %s\n%s", parsed.error.c_str(), Usage().c_str());
    return 2;
  }
  const Options& opt = parsed.options;
  if (opt.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (!opt.logFile.empty() && !Log::OpenFile(opt.logFile)) {
    std::fprintf(stderr, "doodlefix: cannot open log file '%s'\n", opt.logFile.c_str());
    return 2;
  }
  std::filesystem::path assets = opt.assetsDir.empty() ? DefaultAssets(argv[0]) : std::filesystem::path(opt.assetsDir);
  if (!std::filesystem::is_directory(assets)) {
    std::fprintf(stderr, "doodlefix: assets folder '%s' does not exist\n", assets.c_str());
    return 2;
  }
  Assets::SetRoot(assets);
  if (opt.seed) Random::Seed(*opt.seed);

  SceneManager::Register(0, "Loading", "Scenes/Loading");
  SceneManager::Register(1, "Game", "Scenes/Game");
  SceneManager::LoadScene(1);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int64_t frame = 0;
  while (!opt.frames || frame < *opt.frames) {
    float dt = FIXED_DT;
    if (!opt.fixedDt) {
      auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    Engine::Frame(dt);
    ++frame;
  }
  Engine::ApplicationQuit();
  Engine::Reset();
  Log::Info("Quit after " + std::to_string(frame) + " frames");
  Log::CloseFile();
  return 0;
}

}  // namespace df
