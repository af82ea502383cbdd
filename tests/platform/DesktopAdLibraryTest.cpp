// The desktop stand-in of the advertising library: its panels count down in game time, their
// buttons answer as the phone library would, and every answer is a JSON message through the
// bridge's queue. The leave question quits only on yes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopAdLibrary.h"
#include "platform/fakes/FakeAppInfo.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

constexpr const char* CLS = "com.example.publisher.Bridge";

// Records the focus changes the game would see.
struct FocusProbe : Component {
  // In order of arrival: false when a panel takes the focus, true when it gives it back.
  std::vector<bool> changes;
  void OnApplicationFocus(bool f) override { changes.push_back(f); }
};

class DesktopAdLibraryTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto fake = std::make_unique<FakeJavaBridge>();
    // Platform takes ownership on Install, so java and app are plain pointers taken before the
    // move and valid only until ResetAll in TearDown.
    java = fake.get();
    java->SetDeliveryHook([](const std::string&, const std::string&, const std::string&) {});
    Platform::Install(std::move(fake));
    auto appInfo = std::make_unique<FakeAppInfo>();
    app = appInfo.get();
    Platform::Install(std::move(appInfo));
    // Queued messages arrive only when this hook pumps the queue at the start of a frame. That is
    // why the tests run one more frame after an answer before they read java->delivered.
    Engine::AddFrameHook(FramePhase::Begin, [] { Platform::PumpMainThread(); });
    DesktopAdLibrarySettings s;
    s.rewardVideoSeconds = 3;
    s.fullVideoSeconds = 4;
    s.fullSkipAfterSeconds = 1;
    java->RegisterClass(DesktopAdLibrary::MakeClass(CLS, "Bridge", s));
    focus = GameObject::Create("Probe")->AddComponent<FocusProbe>();
  }
  void TearDown() override {
    // The engine goes first, while the platform services that its objects and the frame hook use
    // are still installed.
    EngineTest::TearDown();
    Platform::ResetAll();
  }

  void Call(const std::string& method, JavaArgs args = {}) { java->CallStatic(CLS, method, std::move(args)); }
  static void Press(const char* name) {
    GameObject* g = GameObject::Find(name);
    // ASSERT returns from Press only, not from the calling test, but it keeps a null object from
    // being used.
    ASSERT_TRUE(g) << name << " is not on screen";
    g->GetComponent<Button>()->Click();
  }
  static std::string Countdown() {
    GameObject* g = GameObject::Find(DesktopAdLibrary::COUNTDOWN_TEXT);
    return g ? g->GetComponent<Text>()->text : "";
  }
  // The functions of the messages delivered so far; each checked to be a whole message.
  std::vector<std::string> Functions() const {
    std::vector<std::string> out;
    for (const auto& m : java->delivered) {
      EXPECT_EQ(m.object, "Bridge");
      EXPECT_EQ(m.method, "NativeCallGame");
      auto j = nlohmann::json::parse(m.message);
      // A missing key makes operator[] insert null into j, so it fails the type check here instead
      // of throwing.
      EXPECT_TRUE(j["message"].is_string() && j["position"].is_string() && j["callbackObj"].is_number_integer());
      out.push_back(j["function"].get<std::string>());
    }
    return out;
  }

  FakeJavaBridge* java = nullptr;
  FakeAppInfo* app = nullptr;
  FocusProbe* focus = nullptr;
};

TEST_F(DesktopAdLibraryTest, RewardedVideoWatchedToTheEndPaysThenSucceeds) {
  Call("showRewardAd", {"next_level"});
  ASSERT_TRUE(GameObject::Find(DesktopAdLibrary::REWARD_PANEL));
  EXPECT_EQ(Countdown(), "3 秒后获得奖励");
  EXPECT_EQ(focus->changes, std::vector<bool>{false});
  // At 60 frames a second, 61 frames leave a little under 2 of the 3 seconds, and the countdown
  // rounds up to 2. The 120 frames further on bring the total to 181, just past the end.
  Frames(61);
  EXPECT_EQ(Countdown(), "2 秒后获得奖励");
  Call("showRewardAd", {"again"});  // while one shows
  Frames(120);
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr) << "the video ends by itself";
  Frames(1);
  // The refused second call answers first, because it fails while the first video still runs. The
  // reward comes before the success message and carries the position of the first call,
  // next_level, not again.
  EXPECT_EQ(Functions(), (std::vector<std::string>{"onAdFailed", "onReward", "onAdSuccess"}));
  EXPECT_EQ(nlohmann::json::parse(java->delivered[1].message)["position"], "next_level");
  EXPECT_EQ(nlohmann::json::parse(java->delivered[1].message)["callbackObj"], 2);
  EXPECT_EQ(focus->changes, (std::vector<bool>{false, true}));
}

TEST_F(DesktopAdLibraryTest, RewardedVideoClosedEarlyFails) {
  Call("showRewardAd", {""});
  Frames(60);
  Press(DesktopAdLibrary::CLOSE_BUTTON);
  // 200 frames reach past the 3 seconds the video would have lasted, so a countdown still running
  // after the close would show up as a late reward.
  Frames(200);
  EXPECT_EQ(Functions(), std::vector<std::string>{"onAdFailed"});
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr);
}

TEST_F(DesktopAdLibraryTest, FullScreenVideoCanBeSkippedAfterAMoment) {
  Call("fullRewardAd", {"2"});
  EXPECT_EQ(Countdown(), "4 秒");
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::SKIP_BUTTON), nullptr);
  // One second, fullSkipAfterSeconds, has to pass before the skip button can be pressed. Skipping
  // still counts as success, with no reward message.
  Frames(60);
  Press(DesktopAdLibrary::SKIP_BUTTON);
  Frames(1);
  EXPECT_EQ(Functions(), std::vector<std::string>{"onAdSuccess"});
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::FULL_PANEL), nullptr);
}

TEST_F(DesktopAdLibraryTest, LeaveQuestionQuitsOnlyOnYes) {
  Call("exitGame");
  Press(DesktopAdLibrary::EXIT_NO_BUTTON);
  Frames(1);
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::EXIT_DIALOG), nullptr);
  Call("exitGame");
  Call("exitGame");  // the back key again closes the question
  Frames(1);
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::EXIT_DIALOG), nullptr);
  EXPECT_FALSE(app->quitRequested);

  Call("showRewardAd", {""});
  Call("exitGame");  // the video has the back key
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::EXIT_DIALOG), nullptr);
  Press(DesktopAdLibrary::CLOSE_BUTTON);
  Frames(1);

  Call("exitGame");
  Press(DesktopAdLibrary::EXIT_YES_BUTTON);
  EXPECT_TRUE(app->quitRequested);
  // The single message is the onAdFailed of the video closed early above.
  EXPECT_TRUE(java->delivered.size() == 1) << "leaving sends no advert messages";
}

TEST_F(DesktopAdLibraryTest, OtherCallsAreLoggedAndAnswerNothing) {
  for (const char* m : {"Login", "Permissions", "OppoMaster", "showBannerAd", "initSDK"}) {
    // A fresh capture for each call, so the text must come from this call and not from an earlier
    // one.
    LogCapture log;
    EXPECT_EQ(java->CallStatic(CLS, m, {"x"}), std::nullopt);
    EXPECT_TRUE(log.ContainsInfo(std::string(m) + "(\"x\")")) << m;
  }
  Frames(1);
  EXPECT_TRUE(java->delivered.empty());
}

}  // namespace
}  // namespace df
