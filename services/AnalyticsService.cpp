/*
 * Takes analytics calls through static methods and passes them to the provider list of the running
 * component. Start launches a routine that copies the added providers, initialises them and then
 * waits for a level-loaded event to subscribe to; events sent before that copy reach no provider.
 * Watched-advert reports take a longer way: they sit in fields during a delay, and a stronger one
 * replaces a weaker. Each level load can start a web probe, and its result, isInternet, goes out
 * with the advert events.
 */
#include "services/AnalyticsService.h"

#include <algorithm>
#include <exception>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "persistence/AnalyticsHooks.h"
#include "platform/Platform.h"
#include "platform/WebRequests.h"
#include "services/AnalyticsJsonLinesProvider.h"
#include "services/AnalyticsSettings.h"
#include "engine/core/World.h"

namespace df {
namespace {

// This list belongs to the process, not to a service: each starting service copies it. As a
// function-local static it is built on first use, so callers need not care about initialisation
// order between files.
std::vector<std::shared_ptr<IAnalyticsProvider>>& Added() {
  static std::vector<std::shared_ptr<IAnalyticsProvider>> added;
  return added;
}

AnalyticsService::LevelLoadedSource& Source() {
  static AnalyticsService::LevelLoadedSource source;
  return source;
}

// Kept apart from Source() so that dropping the override leaves the game's own source in place.
AnalyticsService::LevelLoadedSource& GameSource() {
  static AnalyticsService::LevelLoadedSource source;
  return source;
}

// An override decides alone: if it is set but yields null, the game's source is not asked.
Event<>* LevelLoadedEvent() {
  if (Source()) return Source()();
  return GameSource() ? GameSource()() : nullptr;
}

}  // namespace

Ref<AnalyticsService> AnalyticsService::instance;
bool AnalyticsService::isInternet = false;

DF_REGISTER_COMPONENT(AnalyticsService);

void AnalyticsService::AddProvider(std::unique_ptr<IAnalyticsProvider> provider) {
  if (!provider) return;
  // Shared because both Added() and a running service's list hold the provider, so clearing one
  // does not destroy it for the other.
  std::shared_ptr<IAnalyticsProvider> shared = std::move(provider);
  Added().push_back(shared);
  if (AnalyticsService* s = instance.Get(); s && s->_providersReady) {
    s->_providers.push_back(shared);
    // Going through Forward gives this call the same exception handling as an event. The address
    // comparison skips the providers that were initialised earlier.
    s->Forward("Initialize", [&](IAnalyticsProvider& p) {
      if (&p == shared.get()) p.Initialize();
    });
  }
}

void AnalyticsService::ClearProviders() { Added().clear(); }

void AnalyticsService::SetLevelLoadedSource(LevelLoadedSource source) { Source() = std::move(source); }
void AnalyticsService::SetGameLevelLoadedSource(LevelLoadedSource source) { GameSource() = std::move(source); }

bool AnalyticsService::AddJsonLinesProvider(const std::string& path) {
  auto provider = std::make_unique<JsonLinesAnalyticsProvider>(path);
  if (!provider->IsOpen()) return false;  // the provider logged why
  AddProvider(std::move(provider));
  return true;
}

void AnalyticsService::Awake() {
  instance.Reset(this);
  // The player tables report completed-level totals through this hook; they sit below us.
  AnalyticsHooks::LevelCompleteCount = [](int32_t total) { AnalyticsService::LevelCompleteCount(total); };
}

void AnalyticsService::Start() { StartRoutine(StartRoutineBody(), "AnalyticsStart"); }

void AnalyticsService::OnDestroy() {
  // If another service has since taken over instance in its Awake, destroying this one must leave
  // the newer one's reference and hook alone.
  if (instance.Get() == this) {
    instance.Reset();
    AnalyticsHooks::LevelCompleteCount = nullptr;
  }
}

Routine AnalyticsService::StartRoutineBody() {
  // A fresh list for every start: the game itself adds nothing; a build's providers join here.
  _providers = Added();
  // Set before Initialize is forwarded, so that a provider added from within another's Initialize
  // joins the running list and is initialised at once. Set afterwards, it would land only in
  // Added() and miss this service.
  _providersReady = true;
  Forward("Initialize", [](IAnalyticsProvider& p) { p.Initialize(); });
  // Checked before the first wait: a controller that is already there is joined at once.
  while (!LevelLoadedEvent()) co_await NextFrame();
  _levelLoaded = LevelLoadedEvent()->Add(this, &AnalyticsService::OnLevelLoaded);
}

// Calls the providers in list order and stops at the first that throws. With three providers and a
// failure in the second, the first has the event and the third never gets it. The event name
// serves only the log message.
template <class F>
void AnalyticsService::Forward(const char* event, F&& call) {
  // A copy: a provider may add another one while the event is fanned out.
  auto providers = _providers;
  for (auto& p : providers) {
    try {
      call(*p);
    } catch (const std::exception& e) {
      // A failing provider ends this event's fan-out, never the game.
      Log::Error(std::string("Analytics provider failed on ") + event + ": " + e.what());
      return;
    } catch (...) {
      Log::Error(std::string("Analytics provider failed on ") + event);
      return;
    }
  }
}

void AnalyticsService::LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                                  const std::string& startType) {
  Log::Info("LevelStart " + levelName);
  // The lambda can hold the arguments by reference because Forward calls it before returning and
  // keeps no copy.
  if (auto* s = instance.Get())
    s->Forward("LevelStart", [&](IAnalyticsProvider& p) { p.LevelStart(diff, levelName, levelNumber, startType); });
}

void AnalyticsService::LevelSkip(const std::string& diff, const std::string& levelName) {
  Log::Info("LevelSkip " + levelName);
  if (auto* s = instance.Get()) s->Forward("LevelSkip", [&](IAnalyticsProvider& p) { p.LevelSkip(diff, levelName); });
}

void AnalyticsService::LevelFinish(const std::string& diff, int32_t progress, int32_t time, const std::string& result,
                                   int32_t mistakes, const std::string& levelName, int32_t levelNumber,
                                   const std::string& startType, int32_t hint) {
  Log::Info("LevelFinish " + levelName);
  if (auto* s = instance.Get())
    s->Forward("LevelFinish", [&](IAnalyticsProvider& p) {
      p.LevelFinish(diff, progress, time, result, mistakes, levelName, levelNumber, startType, hint);
    });
}

void AnalyticsService::LevelErrorSkipFinish(const std::string& levelName, const std::string& reason) {
  // The log line says LevelErrorSkip, while providers and failure messages use
  // LevelErrorSkipFinish.
  Log::Info("LevelErrorSkip " + levelName);
  if (auto* s = instance.Get())
    s->Forward("LevelErrorSkipFinish", [&](IAnalyticsProvider& p) { p.LevelErrorSkipFinish(levelName, reason); });
}

void AnalyticsService::LevelCompleteCount(int32_t totalLevelComplete) {
  const auto& m = COMPLETE_COUNT_MILESTONES;
  // Only an exact match passes: 10 is forwarded and 11 is not, and a total that jumps from 9 to 11
  // reports nothing for 10.
  if (std::find(std::begin(m), std::end(m), totalLevelComplete) == std::end(m)) return;
  if (auto* s = instance.Get())
    s->Forward("LevelCompleteCount", [&](IAnalyticsProvider& p) { p.LevelCompleteCount(totalLevelComplete); });
}

void AnalyticsService::TutorialStep(const std::string& stepName, int32_t stepIndex) {
  // Unlike LevelStart, this writes no log line, so without a running service the call leaves no
  // trace.
  if (auto* s = instance.Get())
    s->Forward("TutorialStep", [&](IAnalyticsProvider& p) { p.TutorialStep(stepName, stepIndex); });
}

void AnalyticsService::TutorialFinish() {
  if (auto* s = instance.Get()) s->Forward("TutorialFinish", [](IAnalyticsProvider& p) { p.TutorialFinish(); });
}

void AnalyticsService::RateUs(const std::string& showReason, int32_t rateResult) {
  if (auto* s = instance.Get())
    s->Forward("RateUs", [&](IAnalyticsProvider& p) { p.RateUs(showReason, rateResult); });
}

void AnalyticsService::VideoAdsStared(const std::string& adType, const std::string& placement,
                                      const std::string& result) {
  if (auto* s = instance.Get())
    s->Forward("VideoAdsStared",
               [&](IAnalyticsProvider& p) { p.VideoAdsStared(adType, placement, result, isInternet); });
}

void AnalyticsService::VideoAdsWatch(const std::string& source, const std::string& adType, const std::string& network,
                                     const std::string& result, int32_t priority) {
  if (auto* s = instance.Get()) s->QueueAdsReport(source, adType, network, result, priority);
}

void AnalyticsService::QueueAdsReport(const std::string& source, const std::string& adType,
                                      const std::string& network, const std::string& result, int32_t priority) {
  // A delay routine stopped with its object (deactivation) never cleared its report; without
  // this the stale priority would block every later report.
  if (_adsRoutine != 0 && !RoutineRunner::IsRunning(_adsRoutine)) {
    _priority = 0;
    _adsRoutine = 0;
  }
  // Say priority 1 arrives with nothing pending: it is stored and starts the delay. A 3 half a
  // second later replaces the stored texts but does not restart the delay, and a second 3 is
  // dropped because equal priorities lose. One second after the first report, the stored 3 goes
  // out.
  if (_priority >= priority) return;
  _source = source;
  _adType = adType;
  _network = network;
  _result = result;
  _priority = priority;
  if (_adsRoutine == 0) {
    _adsRoutine = StartRoutine(AdsDelay(), "AnalyticsAdsDelay");
    if (_adsRoutine == 0) _priority = 0;  // refused (object inactive): nothing stays pending
  }
}

Routine AnalyticsService::AdsDelay() {
  co_await Seconds(ADS_REPORT_DELAY);
  // The fields are read after the wait, so this sends whichever report was stored last.
  Forward("VideoAdsWatch",
          [this](IAnalyticsProvider& p) { p.VideoAdsWatch(_source, _adType, _network, _result, isInternet); });
  // Both are reset so that the next report above 0 is accepted and starts a delay of its own.
  _priority = 0;
  _adsRoutine = 0;
}

void AnalyticsService::OnLevelLoaded() {
  if (!gameObject() || !gameObject()->activeInHierarchy()) return;  // no host for the probe
  StartRoutine(ConnectivityCheck());
}

Routine AnalyticsService::ConnectivityCheck() {
  AnalyticsSettings fallback;
  const AnalyticsSettings* settings = AnalyticsSettings::Instance();
  if (!settings) settings = &fallback;
  // Address and timeout are copied before the wait, so nothing after it depends on the settings
  // object.
  std::string url = settings->connectivityProbeUrl;
  double timeout = settings->connectivityProbeTimeout;
  if (url.empty()) {
    Log::Error("Analytics: no connectivity probe address in " + std::string(AnalyticsSettings::SETTINGS_ASSET_PATH));
    // Without an address the game counts as offline, even if an earlier probe succeeded.
    isInternet = false;
    co_return;
  }
  struct Probe {
    bool done = false;
    bool ok = false;
  };
  // Shared with the request: a reply that lands after this routine was stopped is dropped.
  auto probe = std::make_shared<Probe>();
  Platform::Web().Get(url, timeout, [probe](const WebResult& r) {
    probe->done = true;
    probe->ok = r.ok;
  });
  // The raw pointer stays valid because this routine's own probe variable holds the object during
  // the wait. Waiting on done, not ok, lets a failed reply end the wait too.
  co_await Until([p = probe.get()] { return p->done; });
  // Until this line isInternet keeps the previous probe's result, and it also keeps it if the
  // routine is stopped while waiting.
  isInternet = probe->ok;
}

// A world reset drops the added providers, so they must be added again for later services. The
// game's own level-loaded source and the last isInternet value are left as they are.
DF_WORLD_PART(AnalyticsService, WorldStage::Game) {
  AnalyticsService::ClearProviders();
  AnalyticsService::SetLevelLoadedSource(nullptr);
}

}  // namespace df
