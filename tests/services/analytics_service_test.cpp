/*
 * Exercises the analytics service through its static calls and compares what recorders received
 * and what was logged. A table with one sample call per immediate event drives the broad checks;
 * separate tests cover milestones, the hook, failing or late providers and the merging of advert
 * reports. The last group installs fake web requests and completes them by hand to steer the
 * online flag. Time moves only through Frames, so one second is 60 steps and the tests wait for no
 * real clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analytics_fixture.h"
#include "engine/core/Log.h"
#include "platform/fakes/FakeWebRequests.h"

namespace df {
namespace {

using ::testing::ElementsAre;
using Calls = std::vector<std::string>;

// Adds nothing; it gives these tests a suite name of their own.
class AnalyticsServiceTest : public test::AnalyticsTest {};

// The call is stored, not made, so a test can clear the list and start a log capture right before
// it.
struct EventCase {
  const char* name;
  std::function<void()> call;
  const char* log;        // the info line logged first; empty: none
  const char* forwarded;  // as the recording provider writes it
};

// VideoAdsWatch is left out because it is sent a second late and would not fit an immediate
// comparison. The sample count 10 is a milestone, since other totals may be filtered, and
// VideoAdsStared ends in 0 because the fixture starts offline.
std::vector<EventCase> EveryEvent() {
  return {
      {"LevelStart", [] { AnalyticsService::LevelStart("normal", "level_7", 7, "new_game"); }, "LevelStart level_7",
       "LevelStart(normal,level_7,7,new_game)"},
      {"LevelSkip", [] { AnalyticsService::LevelSkip("normal", "level_3"); }, "LevelSkip level_3",
       "LevelSkip(normal,level_3)"},
      {"LevelFinish",
       [] { AnalyticsService::LevelFinish("normal", 1, 42, "win", 2, "level_9", 8, "repeat_game", 1); },
       "LevelFinish level_9", "LevelFinish(normal,1,42,win,2,level_9,8,repeat_game,1)"},
      {"LevelErrorSkipFinish", [] { AnalyticsService::LevelErrorSkipFinish("level_4", "crash"); },
       "LevelErrorSkip level_4", "LevelErrorSkipFinish(level_4,crash)"},
      {"TutorialStep", [] { AnalyticsService::TutorialStep("draw", 2); }, "", "TutorialStep(draw,2)"},
      {"TutorialFinish", [] { AnalyticsService::TutorialFinish(); }, "", "TutorialFinish()"},
      {"RateUs", [] { AnalyticsService::RateUs("after_12_levels", 5); }, "", "RateUs(after_12_levels,5)"},
      {"VideoAdsStared", [] { AnalyticsService::VideoAdsStared("rewarded", "add_key_hint2", "shown"); }, "",
       "VideoAdsStared(rewarded,add_key_hint2,shown,0)"},
      {"LevelCompleteCount", [] { AnalyticsService::LevelCompleteCount(10); }, "", "LevelCompleteCount(10)"},
  };
}

// Log lines come from the service and not per provider: two recorders are present, yet one line is
// expected.
TEST_F(AnalyticsServiceTest, EveryEventIsLoggedWhereDueAndReachesEveryProviderInOrder) {
  AddRecorder("A:");
  AddRecorder("B:");
  StartService();
  EXPECT_THAT(*calls, ElementsAre("A:Initialize()", "B:Initialize()"));
  for (const auto& c : EveryEvent()) {
    SCOPED_TRACE(c.name);
    // Drops the lines of the previous event, so the exact comparison below covers this call alone.
    calls->clear();
    LogCapture log;
    c.call();
    EXPECT_THAT(*calls, ElementsAre(std::string("A:") + c.forwarded, std::string("B:") + c.forwarded));
    // Tests the first character: an empty string starts with the terminator, which means no line
    // is due.
    if (*c.log) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].text, c.log);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

// The first pass runs with no service object at all, so the static calls must cope with its
// absence as well as with an empty provider list.
TEST_F(AnalyticsServiceTest, WithoutProvidersOrServiceEventsOnlyLog) {
  for (bool withService : {false, true}) {
    SCOPED_TRACE(withService ? "service, no provider" : "no service");
    if (withService) StartService();
    for (const auto& c : EveryEvent()) {
      LogCapture log;
      c.call();
      EXPECT_EQ(log.ErrorCount(), 0) << c.name;
      // For an event without a log line both sides are false, as the capture is new for each event
      // and holds no info line.
      EXPECT_EQ(log.ContainsInfo(c.log), *c.log != 0) << c.name;
    }
    // Sent apart from the table because it is delayed; 90 frames are 1.5 s, so its window ends
    // while still nobody listens.
    AnalyticsService::VideoAdsWatch("s", "rewarded", "net", "ok", 3);
    Frames(90);
  }
  EXPECT_TRUE(calls->empty());
}

TEST_F(AnalyticsServiceTest, CompletedLevelCountsGoOutOnlyAtMilestones) {
  AddRecorder();
  StartService();
  calls->clear();
  // Neighbours such as 4 and 6 or 19 and 21 show that totals must match exactly, and 50 shows that
  // not every multiple of ten counts.
  for (int total : {-5, 0, 1, 4, 5, 6, 10, 19, 20, 21, 29, 30, 31, 50}) AnalyticsService::LevelCompleteCount(total);
  EXPECT_THAT(*calls, ElementsAre("LevelCompleteCount(5)", "LevelCompleteCount(10)", "LevelCompleteCount(20)",
                                  "LevelCompleteCount(30)"));
}

TEST_F(AnalyticsServiceTest, PlayerTablesReachTheServiceThroughTheirHook) {
  AddRecorder();
  auto service = StartService();
  calls->clear();
  // Asserted, because the next lines call through the hook.
  ASSERT_TRUE(AnalyticsHooks::LevelCompleteCount);
  // The hook passes through the same filter as a direct call, so 4 leaves no trace.
  AnalyticsHooks::LevelCompleteCount(4);
  AnalyticsHooks::LevelCompleteCount(20);
  EXPECT_THAT(*calls, ElementsAre("LevelCompleteCount(20)"));
  // Destroys at once instead of at the end of the frame, so the hook can be checked without
  // running one.
  GameObject::DestroyImmediate(service->gameObject());
  EXPECT_FALSE(AnalyticsHooks::LevelCompleteCount) << "no hook into a destroyed service";
}

// A throws on LevelSkip after recording it, so B, next in order, never gets that event. The
// following LevelStart reaches both, which shows that the failing provider is kept.
TEST_F(AnalyticsServiceTest, FailingProviderStopsThatEventOnlyAndIsLogged) {
  AddRecorder("A:", "LevelSkip");
  AddRecorder("B:");
  StartService();
  calls->clear();
  LogCapture log;
  AnalyticsService::LevelSkip("normal", "level_1");
  AnalyticsService::LevelStart("normal", "level_2", 2, "new_game");
  EXPECT_THAT(*calls, ElementsAre("A:LevelSkip(normal,level_1)", "A:LevelStart(normal,level_2,2,new_game)",
                                  "B:LevelStart(normal,level_2,2,new_game)"));
  EXPECT_TRUE(log.ContainsError("provider down"));
}

TEST_F(AnalyticsServiceTest, ProviderAddedToARunningServiceIsInitialisedAndJoins) {
  AddRecorder("A:");
  StartService();
  // No frame runs between here and the check, so the running service has to initialise the
  // newcomer at once.
  AddRecorder("B:");
  AnalyticsService::TutorialFinish();
  EXPECT_THAT(*calls, ElementsAre("A:Initialize()", "B:Initialize()", "A:TutorialFinish()", "B:TutorialFinish()"));
}

// --- Advert report coalescing --------------------------------------------------------------

TEST_F(AnalyticsServiceTest, AdvertReportsWithinOneSecondSendOnlyTheHighestPriority) {
  // The window runs from the first report: a higher priority replaces the content but does not
  // restart the second. Reports enter at frame 0 with priority 2 and at frame 30 with 5, and the
  // winner leaves at about frame 60.
  AddRecorder();
  auto service = StartService();
  calls->clear();
  AnalyticsService::VideoAdsWatch("first", "rewarded", "netA", "shown", 2);
  Frames(30);
  AnalyticsService::VideoAdsWatch("second", "rewarded", "netB", "watched", 5);
  AnalyticsService::VideoAdsWatch("third", "rewarded", "netC", "failed", 5);  // equal: dropped
  AnalyticsService::VideoAdsWatch("fourth", "rewarded", "netD", "failed", 1);  // lower: dropped
  AnalyticsService::isInternet = true;  // read when the report goes out, not when it came in
  // Now at frame 55, about 0.92 s after the first report.
  Frames(25);
  EXPECT_TRUE(calls->empty()) << "nothing before the second is over";
  EXPECT_TRUE(service->HasPendingAdsReport());
  // Now at frame 65, about 1.08 s after the first report but only 0.58 s after the second, which
  // proves that the clock was not restarted.
  Frames(10);  // one second after the first report
  EXPECT_THAT(*calls, ElementsAre("VideoAdsWatch(second,rewarded,netB,watched,1)"));
  EXPECT_FALSE(service->HasPendingAdsReport());

  // The window closed: a low priority opens a new one.
  AnalyticsService::VideoAdsWatch("later", "interstitial", "netE", "shown", 1);
  // Priority 1 is below the 5 just sent, so it gets out only if closing the window also reset the
  // priority to beat.
  Frames(65);
  EXPECT_EQ(calls->size(), 2u);
  EXPECT_EQ(calls->back(), "VideoAdsWatch(later,interstitial,netE,shown,1)");
}

TEST_F(AnalyticsServiceTest, AdvertReportsOfPriorityZeroOrLessAreNeverSent) {
  AddRecorder();
  auto service = StartService();
  calls->clear();
  // With no window open 1 is enough, as the tests around this one show; 0 and below open none.
  AnalyticsService::VideoAdsWatch("zero", "rewarded", "net", "shown", 0);
  AnalyticsService::VideoAdsWatch("negative", "rewarded", "net", "shown", -3);
  EXPECT_FALSE(service->HasPendingAdsReport());
  Frames(90);
  EXPECT_TRUE(calls->empty());
}

TEST_F(AnalyticsServiceTest, PendingReportOfADeactivatedServiceDoesNotBlockLaterOnes) {
  AddRecorder();
  auto service = StartService();
  calls->clear();
  AnalyticsService::VideoAdsWatch("lost", "rewarded", "net", "shown", 9);
  // The routine that would have sent the report and cleared its priority ends here. If the 9 were
  // left behind, the report of priority 1 below would be dropped as lower.
  service->gameObject()->SetActive(false);  // stops its delay routine
  service->gameObject()->SetActive(true);
  AnalyticsService::VideoAdsWatch("next", "rewarded", "net", "shown", 1);
  Frames(65);
  EXPECT_THAT(*calls, ElementsAre("VideoAdsWatch(next,rewarded,net,shown,0)"));
}

// --- Connectivity probe, with recorded requests --------------------------------------------

class ConnectivityProbeTest : public test::AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    auto web = std::make_unique<FakeWebRequests>();
    // Install takes over ownership, so a plain pointer is kept to drive the fake; it is good until
    // TearDown resets the platform.
    web_ = web.get();
    Platform::Install(std::move(web));
  }
  FakeWebRequests* web_ = nullptr;
};

TEST_F(ConnectivityProbeTest, EveryLevelLoadProbesTheConfiguredPageOnceTheEventExists) {
  // The service starts without an event to subscribe to and must keep asking in later frames.
  eventReady = false;
  StartService();
  Frames(3);
  eventReady = true;  // the controller appears
  // One frame is enough for the service to find the event and subscribe.
  Frames(1);
  levelLoaded.Invoke();
  levelLoaded.Invoke();
  // Two loads make two requests: they are not merged, and a double subscription would have made
  // four.
  ASSERT_EQ(web_->requests.size(), 2u);
  EXPECT_EQ(web_->requests[0].url, "http://probe.test/");
  EXPECT_EQ(web_->requests[0].timeoutSeconds, 5);
}

TEST_F(ConnectivityProbeTest, ResultIsSetWhenTheRequestEndsAndTheLastToFinishWins) {
  StartService();
  levelLoaded.Invoke();
  levelLoaded.Invoke();
  Frames(3);
  EXPECT_FALSE(AnalyticsService::isInternet) << "unchanged while pending";
  // Completes the second request first, to separate finishing order from starting order.
  web_->Complete(1, FakeWebRequests::Ok());
  Frames(2);
  EXPECT_TRUE(AnalyticsService::isInternet);
  // The older request ends last and overwrites the newer success; requests are not ranked by when
  // they began.
  web_->Complete(0, FakeWebRequests::Failure());
  Frames(2);
  EXPECT_FALSE(AnalyticsService::isInternet);
}

TEST_F(ConnectivityProbeTest, ConnectionFlagTravelsWithAdvertEvents) {
  AddRecorder();
  StartService();
  levelLoaded.Invoke();
  web_->CompleteAll(FakeWebRequests::Ok());
  Frames(2);
  calls->clear();
  AnalyticsService::VideoAdsStared("interstitial", "after_level", "shown");
  EXPECT_THAT(*calls, ElementsAre("VideoAdsStared(interstitial,after_level,shown,1)"));
}

TEST_F(ConnectivityProbeTest, MissingProbeAddressIsLoggedAndCountsAsOffline) {
  auto settings = std::make_shared<AnalyticsSettings>();
  settings->connectivityProbeUrl = "";
  AnalyticsSettings::SetInstance(settings);
  // Starts as online, so the false below must come from the failed probe and not from the
  // fixture's default.
  AnalyticsService::isInternet = true;
  StartService();
  LogCapture log;
  levelLoaded.Invoke();
  EXPECT_TRUE(web_->requests.empty());
  // Checked without running a frame: a missing address is settled inside the event call itself.
  EXPECT_FALSE(AnalyticsService::isInternet);
  EXPECT_TRUE(log.ContainsError("connectivity probe"));
}

}  // namespace
}  // namespace df
