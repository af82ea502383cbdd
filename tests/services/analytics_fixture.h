/*
 * Lets tests read analytics traffic as plain text and control when the service sees a level load.
 * The service's providers, level source and online flag are static, so they are reset around each
 * test rather than dying with an object. A test normally adds recorders, calls StartService, fires
 * events and compares `calls`. Results of platform work arrive at the start of a frame, so a test
 * that waits for one must run frames.
 */
#pragma once
// An analytics world for tests: a provider that records every call as one line, the service
// on its own object with a level-loaded event the test raises, the platform pumped every frame.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "persistence/AnalyticsHooks.h"
#include "platform/Platform.h"
#include "services/AnalyticsProvider.h"
#include "services/AnalyticsService.h"
#include "services/AnalyticsSettings.h"
#include "support/EngineFixture.h"

namespace df::test {

/// Records calls as "Name(arg,arg,...)"; booleans as 0/1. Optionally fails on one event.
class RecordingProvider final : public IAnalyticsProvider {
 public:
  // The list is shared, so the fixture can still read it after the provider is gone. Several
  // recorders writing to one list also show the order between providers, told apart by their tags.
  explicit RecordingProvider(std::shared_ptr<std::vector<std::string>> calls, std::string tag = "",
                             std::string failOn = "")
      : _calls(std::move(calls)), _tag(std::move(tag)), _failOn(std::move(failOn)) {}

  void Initialize() override { Add("Initialize", {}); }
  void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                  const std::string& startType) override {
    Add("LevelStart", {diff, levelName, std::to_string(levelNumber), startType});
  }
  void LevelSkip(const std::string& diff, const std::string& levelName) override { Add("LevelSkip", {diff, levelName}); }
  void LevelFinish(const std::string& diff, int32_t progress, int32_t time, const std::string& result, int32_t mistakes,
                   const std::string& levelName, int32_t levelNumber, const std::string& startType,
                   int32_t hint) override {
    Add("LevelFinish", {diff, std::to_string(progress), std::to_string(time), result, std::to_string(mistakes), levelName,
                        std::to_string(levelNumber), startType, std::to_string(hint)});
  }
  void LevelErrorSkipFinish(const std::string& levelName, const std::string& reason) override {
    Add("LevelErrorSkipFinish", {levelName, reason});
  }
  void TutorialStep(const std::string& stepName, int32_t stepIndex) override {
    Add("TutorialStep", {stepName, std::to_string(stepIndex)});
  }
  void TutorialFinish() override { Add("TutorialFinish", {}); }
  void VideoAdsWatch(const std::string& source, const std::string& adType, const std::string& network,
                     const std::string& result, bool connection) override {
    Add("VideoAdsWatch", {source, adType, network, result, connection ? "1" : "0"});
  }
  void LevelCompleteCount(int32_t count) override { Add("LevelCompleteCount", {std::to_string(count)}); }
  void RateUs(const std::string& showReason, int32_t rateResult) override {
    Add("RateUs", {showReason, std::to_string(rateResult)});
  }
  void VideoAdsStared(const std::string& adType, const std::string& placement, const std::string& result,
                      bool connection) override {
    Add("VideoAdsStared", {adType, placement, result, connection ? "1" : "0"});
  }

 private:
  // Tag "A:", name LevelSkip and arguments normal and level_1 give "A:LevelSkip(normal,level_1)";
  // no arguments give "()". Commas inside an argument are not escaped.
  void Add(const std::string& name, const std::vector<std::string>& args) {
    std::string line = _tag + name + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i];
    _calls->push_back(line + ")");
    // Thrown after the line is recorded, so a failing call still shows in the list. The name is
    // compared without its tag, and the default empty `failOn` matches no event.
    if (name == _failOn) throw std::runtime_error("provider down");
  }

  std::shared_ptr<std::vector<std::string>> _calls;
  std::string _tag;
  std::string _failOn;
};

class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Static state may hold something from an earlier test in the same program, so it is cleared
    // before use as well as after.
    AnalyticsService::ClearProviders();
    AnalyticsService::isInternet = false;
    // Reads `eventReady` at each request, so a test can make the event appear later; null stands
    // for not there yet.
    AnalyticsService::SetLevelLoadedSource([this] { return eventReady ? &levelLoaded : nullptr; });
    auto settings = std::make_shared<AnalyticsSettings>();
    settings->connectivityProbeUrl = "http://probe.test/";
    settings->connectivityProbeTimeout = 5;
    AnalyticsSettings::SetInstance(settings);
    // The id is kept because TearDown has to remove exactly this hook.
    _pump = Engine::AddFrameHook(FramePhase::Begin, [] { Platform::PumpMainThread(); });
  }
  void TearDown() override {
    Engine::RemoveFrameHook(_pump);
    // The world is reset while `levelLoaded`, the source and the settings still exist, in case an
    // ending service reaches for them.
    EngineTest::TearDown();
    AnalyticsService::ClearProviders();
    // The source captured this fixture; left in place it would point to a destroyed object in the
    // next test.
    AnalyticsService::SetLevelLoadedSource(nullptr);
    AnalyticsSettings::ResetInstance();
    AnalyticsService::isInternet = false;
    Platform::ResetAll();
  }

  /// Adds a recording provider; its calls go to `calls` (prefixed with `tag`).
  void AddRecorder(const std::string& tag = "", const std::string& failOn = "") {
    // Providers are called in the order they were added, which tests with two recorders rely on.
    AnalyticsService::AddProvider(std::make_unique<RecordingProvider>(calls, tag, failOn));
  }
  /// The service on a fresh object, started (one frame run).
  AnalyticsService* StartService() {
    auto s = GameObject::Create("Analytics")->AddComponent<AnalyticsService>();
    // Providers added before this frame get their Initialize call during it, so tests often clear
    // `calls` afterwards.
    Frames(1);
    return s;
  }

  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  Event<> levelLoaded;
  // Set to false before StartService to play a scene whose controller appears late.
  bool eventReady = true;

 private:
  int _pump = 0;
};

}  // namespace df::test
