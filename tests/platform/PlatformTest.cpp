/*
 * Covers which implementation Platform hands out for each service and the order in which its pump
 * delivers. Platform takes ownership of an installed service, so the tests keep a raw pointer from
 * before the move and use it to steer the fake or read what it recorded. One test works on the
 * fake web requests directly.
 */
#include <gtest/gtest.h>

#include "platform/Haptics.h"
#include "platform/JavaBridge.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/DesktopAppInfo.h"
#include "platform/desktop/DesktopHaptics.h"
#include "platform/desktop/DesktopJavaBridge.h"
#include "platform/fakes/FakeAppInfo.h"
#include "platform/fakes/FakeHaptics.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "platform/fakes/FakeUrlOpener.h"
#include "platform/fakes/FakeWebRequests.h"

namespace df {
namespace {

class PlatformServices : public ::testing::Test {
 protected:
  // The installed services are global, so without this a fake would leak into the next test.
  void TearDown() override { Platform::ResetAll(); }
};

TEST_F(PlatformServices, InstalledServicesAreUsedUntilNullOrReset) {
  auto haptics = std::make_unique<FakeHaptics>();
  FakeHaptics* h = haptics.get();
  Platform::Install(std::move(haptics));
  auto url = std::make_unique<FakeUrlOpener>();
  FakeUrlOpener* u = url.get();
  Platform::Install(std::move(url));

  Platform::Haptics().Vibrate(40, 128);
  Platform::Haptics().LightImpact();
  Platform::Url().OpenURL("market://details?id=x");
  EXPECT_EQ(h->calls, (std::vector<FakeHaptics::Call>{{FakeHaptics::Call::Vibrate, 40, 128},
                                                      {FakeHaptics::Call::LightImpact, 0, 0}}));
  EXPECT_EQ(u->opened, std::vector<std::string>{"market://details?id=x"});

  // The typed empty pointer tells which service to put back; a bare nullptr would not. The fake is
  // replaced here, so h must not be used any more.
  Platform::Install(std::unique_ptr<IHaptics>());
  EXPECT_NE(dynamic_cast<DesktopHaptics*>(&Platform::Haptics()), nullptr) << "null restores the desktop one";

  Platform::Install(std::make_unique<FakeAppInfo>());
  Platform::ResetAll();
  EXPECT_NE(dynamic_cast<DesktopJavaBridge*>(&Platform::Java()), nullptr);
}

TEST_F(PlatformServices, PumpRunsWebCallbacksThenBridgeMessages) {
  auto web = std::make_unique<FakeWebRequests>();
  FakeWebRequests* w = web.get();
  Platform::Install(std::move(web));
  auto java = std::make_unique<FakeJavaBridge>();
  FakeJavaBridge* j = java.get();
  Platform::Install(std::move(java));

  std::vector<std::string> order;
  j->SetDeliveryHook([&](const std::string&, const std::string& m, const std::string&) { order.push_back(m); });
  // Queued before the web request is even made, yet delivered after it: the pump's own order
  // decides, not the order of arrival.
  Platform::Java().SendMessage("Obj", "AndroidCallGame", "{}");
  Platform::Web().Get("https://example.com/", 5, [&](const WebResult& r) { order.push_back(r.ok ? "web" : "?"); });
  // Requests are numbered from 0 in the order of Get. Completing one only readies its answer; the
  // callback waits for the pump.
  w->Complete(0, FakeWebRequests::Ok());
  EXPECT_TRUE(order.empty());

  Platform::PumpMainThread();
  EXPECT_EQ(order, (std::vector<std::string>{"web", "AndroidCallGame"}));
  Platform::PumpMainThread();
  EXPECT_EQ(order.size(), 2u);
}

// Other folders' tests drive the network through this fake, so its rules matter: scripted and
// completed answers run only in Poll, each callback once, unscripted requests stay pending.
TEST(FakeWebRequests, AnswersArriveOnlyInPollAndOnce) {
  FakeWebRequests web;
  web.Script("https://up.example/", FakeWebRequests::Ok("hi"));
  std::vector<std::string> got;
  auto record = [&](const WebResult& r) { got.push_back(r.ok ? r.body : "fail:" + r.error); };
  web.Get("https://up.example/", 3, record);
  web.Get("https://down.example/", 3, record);
  EXPECT_TRUE(got.empty());
  web.Poll();
  EXPECT_EQ(got, std::vector<std::string>{"hi"});
  EXPECT_EQ(web.PendingCount(), 1u);

  // Answered requests keep their numbers, so down.example is still 1 after up.example is done.
  EXPECT_TRUE(web.Complete(1, FakeWebRequests::Failure("offline")));
  EXPECT_FALSE(web.Complete(1, FakeWebRequests::Ok())) << "a request completes once";
  EXPECT_FALSE(web.Complete(9, FakeWebRequests::Ok()));
  web.Poll();
  // A second Poll with nothing new would expose a callback that runs twice.
  web.Poll();
  EXPECT_EQ(got, (std::vector<std::string>{"hi", "fail:offline"}));
  EXPECT_EQ(web.requests[1].timeoutSeconds, 3);

  // Applies to the Get that follows, whose URL has no script of its own.
  web.ScriptDefault(FakeWebRequests::Failure("x"));
  web.Get("https://other.example/", 3, record);
  web.Poll();
  EXPECT_EQ(got.back(), "fail:x");
}

}  // namespace
}  // namespace df
