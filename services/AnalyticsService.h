#pragma once
// The one place gameplay reports analytics events through. Every event is fanned out to the
// providers in list order; the game registers none, so without a build-added provider the
// level events are only logged. The service also probes the internet on every level load and
// hands the last result to providers with advert events.
//
//   AnalyticsService::LevelStart("normal", "level_7", 7, "new_game");
//
// Operations are static and forward through the running service (`instance`); with no service
// in the scene they still log their line and forward nothing.
//
// Wiring: a build adds its providers with AddProvider before (or after) the service starts.
// The service subscribes OnLevelLoaded to GameController's onLevelLoaded once a controller
// exists; the game hands that event over through SetGameLevelLoadedSource (gameplay sits above
// this folder), and SetLevelLoadedSource replaces it for tests. While it
// lives it also receives the player tables' completed-level totals (persistence/AnalyticsHooks.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/ScopedConnection.h"
#include "services/AnalyticsProvider.h"

namespace df {

class AnalyticsService : public Component {
 public:
  /// The running service; set when the component is created, null once it is destroyed.
  static Ref<AnalyticsService> instance;
  /// The last connectivity probe succeeded (process-wide; false until the first probe ends).
  static bool isInternet;

  /// The advert milestones of LevelCompleteCount; other totals are dropped.
  static constexpr int32_t COMPLETE_COUNT_MILESTONES[] = {5, 10, 20, 30};
  /// How long VideoAdsWatch reports are gathered before the highest-priority one goes out.
  static constexpr double ADS_REPORT_DELAY = 1.0;

  /// Adds a provider for every service that starts from now on, and to the running one
  /// (which initialises it at once). Null is ignored.
  static void AddProvider(std::unique_ptr<IAnalyticsProvider> provider);
  /// For --analytics FILE: adds a provider that appends one JSON line per event to `path`.
  /// False (logged, nothing added) when the file cannot be opened for appending.
  static bool AddJsonLinesProvider(const std::string& path);
  /// Forgets the added providers; a running service keeps its list (tests).
  static void ClearProviders();

  /// Yields the controller's level-loaded event, or null while there is no controller.
  using LevelLoadedSource = std::function<Event<>*()>;
  /// Where the service finds the level-loaded event to subscribe its probe to (null: the
  /// game's source below). Tests; the world's reset drops it.
  static void SetLevelLoadedSource(LevelLoadedSource source);
  /// The game's own source, the running GameController's onLevelLoaded; set once at start-up.
  static void SetGameLevelLoadedSource(LevelLoadedSource source);

  static void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                         const std::string& startType);
  static void LevelSkip(const std::string& diff, const std::string& levelName);
  static void LevelFinish(const std::string& diff, int32_t progress, int32_t time, const std::string& result,
                          int32_t mistakes, const std::string& levelName, int32_t levelNumber,
                          const std::string& startType, int32_t hint);
  static void LevelErrorSkipFinish(const std::string& levelName, const std::string& reason);
  /// Forwarded only at the milestones 5, 10, 20 and 30.
  static void LevelCompleteCount(int32_t totalLevelComplete);
  static void TutorialStep(const std::string& stepName, int32_t stepIndex);
  static void TutorialFinish();
  /// Gathered for ADS_REPORT_DELAY seconds from the first accepted report; only the report with
  /// the highest priority goes out, with connection = isInternet at that time. A report whose
  /// priority is not above the pending one (or not above 0) is dropped.
  static void VideoAdsWatch(const std::string& source, const std::string& adType, const std::string& network,
                            const std::string& result, int32_t priority);
  static void RateUs(const std::string& showReason, int32_t rateResult);
  static void VideoAdsStared(const std::string& adType, const std::string& placement, const std::string& result);

  /// The connectivity probe: one GET of the settings' page, off the main thread; isInternet is
  /// set when it finishes. Probes of quick successive loads run side by side; the last to end wins.
  void OnLevelLoaded();

  /// The providers this service fans out to, in order.
  size_t ProviderCount() const { return _providers.size(); }
  /// A report is waiting for its delay to end.
  bool HasPendingAdsReport() const { return _priority > 0; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  template <class F>
  void Forward(const char* event, F&& call);
  void QueueAdsReport(const std::string& source, const std::string& adType, const std::string& network,
                      const std::string& result, int32_t priority);
  Routine StartRoutineBody();
  Routine AdsDelay();
  Routine ConnectivityCheck();

  std::vector<std::shared_ptr<IAnalyticsProvider>> _providers;
  bool _providersReady = false;  // the start step has taken the added providers
  std::string _source, _adType, _network, _result;
  int32_t _priority = 0;
  RoutineId _adsRoutine = 0;
  ScopedConnection _levelLoaded;
};

}  // namespace df
