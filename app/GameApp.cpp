#include "app/GameApp.h"
#include "app/DesignLevel.h"
#include "app/Recording.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlBackend.h"
#include "gameplay/GameController.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "gameplay/LevelChecker.h"
#include "gameplay/SnapshotController.h"
#include "localisation/LocaleSettings.h"
#include "persistence/DBManager.h"
#include "persistence/DateTime.h"
#include "persistence/PendingSaves.h"
#include "persistence/UserDBManager.h"
#include "platform/Platform.h"
#include "services/AnalyticsService.h"
#include "services/Constants.h"
#include "services/UserInfo.h"
#include "ui/game/WindowManager.h"
#include "platform/desktop/DesktopAdLibrary.h"
#include "platform/desktop/DesktopAppInfo.h"
#include "platform/desktop/JavaStandIns.h"

namespace df {
namespace {
constexpr float FIXED_DT = 1.f / 60.f;
// A frame longer than this (a debugger stop, a suspended laptop) counts as this long.
constexpr float MAX_DT = 0.25f;
// Held in the data folder while a game runs there.
constexpr const char* LOCK_FILE = "game.lock";
constexpr const char* APP_ICON = "Art/App/DoodleFix";

// When main() began (a game made in-process counts from its own making).
std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

double MsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart).count();
}

// Shared libraries mapped into this process, and its threads (what start-up costs besides time).
int MappedLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> libs;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) libs.insert(line.substr(slash));
  }
  return static_cast<int>(libs.size());
}

int Threads() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// The first frame that takes input: the game scene's start-up has run to its end (covers gone)
// and a window is up.
bool Interactive() {
  return SceneManager::ActiveSceneIndex() == UserInfo::GAME_SCENE && GameLoader::instance &&
         GameLoader::instance->Loaded() && WindowManager::CurrentWindow();
}

std::filesystem::path DefaultAssets() {
  // Installed next to the binary (../share/doodlefix/assets), else the source tree's.
  std::error_code ec;
  // Resolves the link to the running binary. A binary at /usr/bin/doodlefix gives
  // /usr/share/doodlefix/assets; where /proc is not available, ec is set and the path fixed at
  // build time is used.
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (!ec) {
    auto installed = exe.parent_path().parent_path() / "share/doodlefix/assets";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return DF_SOURCE_ASSETS;
}

// What the game and the level checker both need first: the log file and the assets folder.
// Returns the assets folder, or empty with the reason.
std::filesystem::path OpenLogAndAssets(const Options& options, std::string* error) {
  if (!options.logFile.empty() && !Log::OpenFile(options.logFile)) {
    *error = "cannot open log file '" + options.logFile + "'";
    return {};
  }
  std::filesystem::path assets = options.assetsDir.empty() ? DefaultAssets() : std::filesystem::path(options.assetsDir);
  std::error_code ec;
  if (!std::filesystem::exists(assets, ec)) {
    *error = "assets folder '" + assets.string() + "' does not exist";
    return {};
  }
  if (!std::filesystem::is_directory(assets, ec)) {
    *error = "assets folder '" + assets.string() + "' is not a folder";
    return {};
  }
  // Both the game and the level checker start from the settings; without them nothing runs.
  if (!std::filesystem::is_regular_file(assets / "Settings/GameSettings.json", ec) ||
      !std::filesystem::is_regular_file(assets / "Scenes/Game.json", ec)) {
    *error = "assets folder '" + assets.string() + "' holds no game assets (no Settings/GameSettings.json or Scenes/Game.json)";
    return {};
  }
  Assets::SetRoot(assets);
  Log::Info("Assets folder " + assets.string());
  // Settings that cannot be read would leave the game without a level to play: say so now.
  if (!GameSettings::Instance()) {
    *error = "assets folder '" + assets.string() + "': Settings/GameSettings.json cannot be read (see the log)";
    return {};
  }
  // Without --seed every run draws differently; the seed is logged so a run can be repeated.
  const uint64_t seed = options.seed ? *options.seed : Random::FreshSeed();
  Random::Seed(seed);
  Log::Info("Seed " + std::to_string(seed));
  return assets;
}
}  // namespace

struct GameApp::Impl {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last = start;
  double idleWaited = 0;  // seconds the last frame's idle wait lasted
  double firstFrameMs = 0;  // --startup-time: when the first frame was shown
  bool startupReported = false;
  std::vector<int> hooks;
  SdlBackend backend;
  int dataLock = -1;
  // The throw-away data folder of a --level run or a replay, removed at shutdown.
  std::filesystem::path tempDataDir;
  // A recorded game being replayed (--script with a recording), and the one being recorded.
  std::unique_ptr<Recording> replay;
  Recorder recorder;

  bool MakeTempDataDir(std::string* error) {
    std::string pattern = (std::filesystem::temp_directory_path() / "doodlefix-level-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      *error = "cannot make a temporary data folder '" + pattern + "'";
      return false;
    }
    tempDataDir = pattern;
    return true;
  }

  void RemoveTempDataDir() {
    if (tempDataDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(tempDataDir, ec);
    tempDataDir.clear();
  }
};

GameApp::GameApp() : _impl(std::make_unique<Impl>()) {}
GameApp::~GameApp() {
  Shutdown();
  _impl->RemoveTempDataDir();  // also after an Init that failed half-way
  GameController::startLevel = 0;
}

bool GameApp::Init(const Options& given, std::string* error) {
  _options = given;
  // A recording brings its own seed, level and play options.
  if (!LoadReplay(_options, _impl->replay, error)) return false;
  // A recording names its seed, so it is drawn here rather than inside the start-up.
  if (!_options.recordFile.empty() && !_options.seed) _options.seed = Random::FreshSeed();
  const Options& options = _options;
  const std::filesystem::path assets = OpenLogAndAssets(options, error);
  if (assets.empty()) return false;

  DesktopAppInfoOptions appOptions;
  appOptions.dataDir = options.dataDir;
  if (options.level) {
    const int32_t count = GameController::LevelCount();
    if (*options.level > count) {
      *error = "level " + std::to_string(*options.level) + " is beyond the play order (" + std::to_string(count) +
               " levels in Settings/GameSettings levelOrders)";
      return false;
    }
    GameController::startLevel = *options.level;
  }
  // A designer opening one level plays on a fresh player, never on their own progress; so
  // does a replay.
  if ((options.level || _impl->replay) && options.dataDir.empty()) {
    if (!_impl->MakeTempDataDir(error)) return false;
    appOptions.dataDir = _impl->tempDataDir.string();
  }
  appOptions.assetsDir = assets.string();
  // Read when the locale service is built, after the player database is up.
  LocaleSettings::SetRunLanguage(options.language);
  auto app = std::make_unique<DesktopAppInfo>(appOptions);
  std::string dataDir = app->PersistentDataPath();
  std::string why;
  if (!files::CreateDirectories(dataDir, &why)) {
    *error = "cannot use data folder '" + dataDir + "': " + why;
    return false;
  }
  // Two games on one folder would overwrite each other's progress: one at a time.
  bool held = false;
  files::Unlock(_impl->dataLock);
  _impl->dataLock = files::TryLock(std::filesystem::path(dataDir) / LOCK_FILE, &held, &why);
  // A folder that became read-only may have no lock to take, and no game can write to it
  // either: play on with saving off, and tell the player at once that progress is not saved.
  const bool readOnly = ::access(dataDir.c_str(), W_OK) != 0;
  if (readOnly && (_impl->dataLock >= 0 || !held)) {
    Log::Error("Data folder '" + dataDir + "' is read-only" + (_impl->dataLock < 0 ? " (" + why + ")" : "") +
               ": progress is not saved");
    PendingSaves::SavingOff();
  } else if (_impl->dataLock < 0) {
    *error = held ? "another DoodleFix is already running on the data folder '" + dataDir + "'; close it first"
                  : "cannot use data folder '" + dataDir + "': " + why;
    return false;
  }
  if (_impl->replay && !SeedDataFolder(*_impl->replay, dataDir, error)) return false;
  Platform::Install(std::move(app));
  // Before the bridge is first used: it takes the stand-ins that are enabled when it is made.
  const Constants& constants = Constants::Instance();
  if (!constants.JAVA_CLASS.empty())
    DesktopAdLibrary::RegisterStandIn(constants.JAVA_CLASS, constants.JAVA_FUNCTION_GAME_OBJECT);
  JavaStandIns::SetEnabled(!options.noAdLibrary);
  Log::Info("Data folder " + dataDir);
  Prefs::Open((std::filesystem::path(dataDir) / "prefs.json").string());
  UserInfo::holdScreens = !options.startupTime;
  // Tools and a designer's --level skip the consent panels the way a player who accepted does.
  if ((options.returningPlayer || options.level) && Prefs::GetInt(UserInfo::FIRST_PLAY, 0) == 0)
    Prefs::SetInt(UserInfo::FIRST_PLAY, 1);
  // Without the flag the provider list stays empty.
  if (!options.analyticsFile.empty() && !AnalyticsService::AddJsonLinesProvider(options.analyticsFile)) {
    *error = "cannot open analytics file '" + options.analyticsFile + "'";
    return false;
  }

  _impl->hooks.push_back(Engine::AddFrameHook(FramePhase::Begin, [] { Platform::PumpMainThread(); }));

  if (!_impl->backend.Init(options.headless, error, options.width, options.height)) return false;
  if (!options.headless) {
    // The task bar shows the game's own icon, not the toolkit's.
    if (const PixelImage* icon = Textures::Pixels(Textures::Sprite(APP_ICON, {64.f, 64.f})))
      _impl->backend.SetIcon(*icon);
  }
  CheckFonts();
  // Headless runs keep time with the silent backend; a failing device falls back to it too.
  // A player's run opens the mixer beside its first frames (the music comes a few frames
  // late); a run that must repeat its frames opens it before the first one.
  const bool sameFrames = options.fixedDt || _impl->replay || !options.recordFile.empty();
  if (!options.headless && !sameFrames) {
    Audio::OpenInBackground();
    _impl->hooks.push_back(Engine::AddFrameHook(FramePhase::Begin, [] {
      if (Audio::Poll()) Log::Info("Audio output: " + Audio::BackendName());
    }));
  } else {
    Audio::Open(!options.headless || options.audioDevice);
    Log::Info("Audio output: " + Audio::BackendName());
  }
  Input::Install();
  if (_impl->replay) {
    ScriptedInput::LoadEntries(ReplayEvents(*_impl->replay), "recording '" + options.scriptFile + "'");
    UseFrameClock(_impl->replay->clockTicks);
  } else if (!options.scriptFile.empty() && !ScriptedInput::Load(options.scriptFile, error)) {
    _impl->backend.Shutdown();
    return false;
  }
  if (!options.recordFile.empty()) {
    const int64_t clock = DateTime::Now().Ticks();
    if (!_impl->recorder.Start(options.recordFile, options, *options.seed, dataDir,
                               Platform::App().DeviceUniqueIdentifier(), clock, error)) {
      _impl->backend.Shutdown();
      return false;
    }
    UseFrameClock(clock);
  }

  WindowManager::openOnGameWindow = options.play;
  SceneManager::Register(0, "Loading", "Scenes/Loading");
  SceneManager::Register(1, "Game", "Scenes/Game");
  // The same frames every run under the fixed step, however fast the game scene is read; a
  // recorded game too, so that its replay swaps scenes on the same frame.
  const bool sameFramesEveryRun = sameFrames;
  SceneManager::SetWaitForReads(sameFramesEveryRun);
  // Start-up steps (the player database, the loader) share a frame while half its slot is
  // left, instead of one frame each; runs that must repeat their frames take one per frame.
  SetStepBudget(sameFramesEveryRun ? 0.0 : 0.5 / GameLoader::TARGET_FRAME_RATE);
  SceneManager::LoadScene(0);
  if (options.designLevel && options.level) StartLevelDesigner(*options.level, options.gameProgram);
  _impl->start = _impl->last = std::chrono::steady_clock::now();
  _running = true;
  return true;
}

void GameApp::Step() {
  using Clock = std::chrono::steady_clock;
  float dt = FIXED_DT;
  auto now = Clock::now();
  if (!_options.fixedDt) {
    // An idle wait is game time like any other (a timer due in it ended it); only the busy
    // part of the frame is capped.
    const double idle = _impl->idleWaited;
    const double busy = std::chrono::duration<double>(now - _impl->last).count() - idle;
    dt = static_cast<float>(std::min<double>(MAX_DT, std::max(0.0, busy)) + idle);
  }
  _impl->last = now;
  _impl->idleWaited = 0;
  // A closed window quits the game the way the platform does.
  if (!_impl->backend.PumpEvents() && !Platform::App().QuitRequested()) Platform::App().Quit();
  if (_impl->replay && static_cast<size_t>(_frames) < _impl->replay->frames.size()) {
    // A replay runs each frame as long as it was recorded.
    const auto [recordedDt, realtime] = _impl->replay->frames[static_cast<size_t>(_frames)];
    dt = recordedDt;
    Engine::Frame(dt, realtime);
  } else if (_options.fixedDt) {
    Engine::Frame(dt);  // repeatable: real time follows the fixed step
  } else {
    Engine::Frame(dt, std::chrono::duration<double>(now - _impl->start).count());
  }
  _impl->recorder.Frame(dt, Time::realtimeSinceStartup.Peek());
  _impl->backend.Present();
  ++_frames;
  if (_options.startupTime) ReportStartup();
  for (const auto& shot : _options.screenshots) {
    if (shot.frame != _frames) continue;
    std::string error;
    if (_impl->backend.Capture().WritePng(shot.file, &error)) {
      Log::Info("Screenshot " + shot.file);
    } else {
      Log::Error("Cannot write screenshot '" + shot.file + "': " + error);
      ++_failures;
    }
  }
  // Headless runs go as fast as they can, and so does a start-up timing run: it measures the
  // work up to the first frame that takes input, not the frame slots it waits out.
  if (!_options.headless && !_options.startupTime) Pace(now);
}

void GameApp::Pace(std::chrono::steady_clock::time_point frameStart) {
  using Clock = std::chrono::steady_clock;
  const double slot = 1.0 / (Time::targetFrameRate > 0 ? Time::targetFrameRate : 60);
  const auto slotEnd = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(slot));
  if (IdleAllowed() && Still()) {
    // Nothing moves, plays or waits on the next frame: sleep until input, the next timed
    // wake-up or work from another thread, but never wake before this frame's slot is over.
    const double due = NextFrameDue() - Time::time.Peek();
    std::this_thread::sleep_until(slotEnd);
    const auto t0 = Clock::now();
    _impl->backend.WaitForEvent(due - std::chrono::duration<double>(t0 - frameStart).count());
    _impl->idleWaited = std::chrono::duration<double>(Clock::now() - t0).count();
    return;
  }
  // Every frame waits for its slot, drawn or not (the window's surface has no vsync).
  std::this_thread::sleep_until(slotEnd);
}

void GameApp::ReportStartup() {
  if (_frames == 1) _impl->firstFrameMs = MsSinceStart();
  if (_impl->startupReported || !Interactive()) return;
  _impl->startupReported = true;
  const double ms = MsSinceStart();
  std::printf("Start-up: first frame %.1f ms, first frame taking input %.1f ms (frame %lld); %d shared libraries, %d threads\n",
              _impl->firstFrameMs, ms, static_cast<long long>(_frames), MappedLibraries(), Threads());
  std::fflush(stdout);
  Log::Info(std::string("Start-up: the audio output was ") + (Audio::Opening() ? "still opening" : "open") +
            " at the first frame taking input");
  Platform::App().Quit();
}

SdlBackend& GameApp::Backend() { return _impl->backend; }

bool GameApp::Still() const {
  return !_impl->backend.LastFrame().presented && NextFrameDue() > Time::time.Peek();
}

bool GameApp::IdleAllowed() const {
  // Runs counted in frames (a fixed step, --frames, a replay, a script still playing) keep
  // running them.
  return !_options.headless && !_options.fixedDt && !_options.frames && !_impl->replay &&
         (_options.scriptFile.empty() || ScriptedInput::Finished());
}

double GameApp::NextFrameDue() {
  // A held pointer is a stroke or a drag in progress.
  if (Input::GetMouseButton(0) || Input::TouchCount() > 0) return Time::time.Peek();
  return Wake::Next();
}

PixelImage GameApp::Capture() const { return _impl->backend.Capture(); }

bool GameApp::QuitRequested() const {
  return _impl->backend.QuitRequested() || Platform::App().QuitRequested();
}

void GameApp::Shutdown() {
  if (!_running) {
    // An Init that failed half-way may already hold the folder.
    files::Unlock(_impl->dataLock);
    _impl->dataLock = -1;
    return;
  }
  _running = false;
  Engine::ApplicationQuit();
  for (int id : _impl->hooks) Engine::RemoveFrameHook(id);
  _impl->hooks.clear();
  if (!Constants::Instance().JAVA_CLASS.empty()) JavaStandIns::Unregister(Constants::Instance().JAVA_CLASS);
  Log::Info("Quit after " + std::to_string(_frames) + " frames");
  std::string why;
  if (!_impl->recorder.Finish(&why)) {
    Log::Error(why);
    ++_failures;
  }
  if (_impl->replay || !_options.recordFile.empty()) ResetClock();
  // Everything of this run goes, the player database included: a later run in the same
  // process starts as a fresh one would.
  World::Reset();
  SetStepBudget(0);
  _impl->backend.Shutdown();
  files::Unlock(_impl->dataLock);
  _impl->dataLock = -1;
  _impl->RemoveTempDataDir();
  Log::CloseFile();
}

void CheckFonts() {
  // Every family the font settings name, once: a missing one is logged by name and falls back.
  GameSettings* settings = GameSettings::Instance();
  if (!settings) return;
  auto check = [](const std::shared_ptr<GameFontSetting>& f) {
    if (!f) return;
    for (const std::string* name : {&f->fontAsset, &f->fontBoldAsset})
      if (!name->empty()) Fonts::Resolve(*name);
  };
  check(settings->mainGameFontSetting);
  for (const auto& custom : settings->customFontSettings) check(custom.gameFontSetting);
  Fonts::Resolve("");
  // Every text is in one of these: matching among them, not among every installed font, saves
  // a font-set match and sort for each new family, style and size.
  Fonts::MatchAmongResolved();
}

int RunGame(int argc, char** argv) {
  g_processStart = std::chrono::steady_clock::now();
  // The SVG library blurs and blends on a pool of one thread per core, made with the first
  // filtered picture; the game's pictures are small, and one thread draws them as fast.
  ::setenv("RAYON_NUM_THREADS", "1", 0);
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
  if (opt.version) {
    std::printf("DoodleFix %s\n", DF_VERSION);
    return 0;
  }
  if (opt.snapshotLevels) {
    std::string error;
    if (OpenLogAndAssets(opt, &error).empty()) {
      std::fprintf(stderr, "doodlefix: %s\n", error.c_str());
      return 2;
    }
    CheckFonts();
    int code = RunLevelSnapshots(*opt.snapshotLevels, std::cout,
                                 [](const DrawList& list, Rect world, int w, int h, Color background) {
                                   return SdlBackend::RenderToImage(list, RenderView::Fit(world, w, h), w, h, background);
                                 });
    Log::CloseFile();
    return code;
  }
  if (opt.checkLevels) {
    std::string error;
    if (OpenLogAndAssets(opt, &error).empty()) {
      std::fprintf(stderr, "doodlefix: %s\n", error.c_str());
      return 2;
    }
    int code = RunLevelChecker(std::cout);
    Log::CloseFile();
    return code;
  }
  GameApp game;
  std::string error;
  if (!game.Init(opt, &error)) {
    std::fprintf(stderr, "doodlefix: %s\n", error.c_str());
    return 2;
  }
  // The game's own options: a replay brings its frame count.
  const std::optional<int64_t> frames = game.RunOptions().frames;
  while ((!frames || game.FrameCount() < *frames) && !game.QuitRequested()) game.Step();
  if (opt.startupTime) {
    // What was timed ends here: the process goes without tearing down (closing the audio
    // device alone waits out SDL's buffers, some 60 ms). Nothing is left unsaved: start-up
    // writes as it goes, and the lock goes with the process.
    Log::Info("Start-up timed after " + std::to_string(game.FrameCount()) + " frames; quitting at once");
    Log::CloseFile();
    std::fflush(nullptr);
    std::_Exit(game.Failures() ? 1 : 0);
  }
  game.Shutdown();
  return game.Failures() ? 1 : 0;
}

}  // namespace df
