// The ads facade and the publisher bridge: request clocks, one reward per request, the path
// without a library, bad messages, the music resume, the back key and the loading notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "gameplay/GameLoader.h"
#include "gameplay/flow_fixture.h"
#include "platform/Toast.h"

namespace df::test {
namespace {

// Sends video requests through AdsManager and TarnSDKManager and checks both directions: the calls
// the fake Java bridge records, and what messages sent back do to callbacks, music and notices.
// Boot has to run before a test uses ads or bridge, because it creates both and runs the frame in
// which the facade starts. Cooldowns are measured in game time, which RunUntil advances frame by
// frame, so minutes pass without real waiting. A reward is paid through a single pending callback,
// which a newer request replaces and a reward message uses up.
struct TimingCase {
  const char* name;
  bool fullScreen;
  std::vector<double> requestsAt;  // seconds after start
  size_t libraryCalls;
  // GoogleTest finds this by its name and prints the case's name in failures instead of the raw
  // bytes of the struct.
  friend void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }
};

class AdsTimings : public AdsTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(AdsTimings, RequestsReachTheLibraryOnlyOutsideTheirClocks) {
  const TimingCase& c = GetParam();
  Boot();
  // Times count from the start of the run and not from the request before, so each list has to
  // rise.
  for (double at : c.requestsAt) {
    RunUntil(at);
    if (c.fullScreen) ads->ShowFullscreenVideo();
    else EXPECT_FALSE(ads->ShowVideo(true, "test", [] {}, false));
  }
  const auto calls = java->CallsTo(c.fullScreen ? "fullRewardAd" : "showRewardAd");
  ASSERT_EQ(calls.size(), c.libraryCalls);
  for (const auto& call : calls) {
    EXPECT_EQ(call.className, ADS_CLASS);
    // The full-screen call carries the text "2"; the rewarded call still passes one argument, an
    // empty text.
    EXPECT_EQ(call.args, (JavaArgs{c.fullScreen ? "2" : ""}));
  }
}

// Rewarded requests need 2 s between them: 0.5 and 2.5 give two calls, while 1, 2 and 2.9 give
// one, the last being only 1.9 s after the first. The full-screen clock of 240 s already runs at
// the start, so 100 gives nothing and 240 gives one. After that, 400 is only 160 s later and is
// held back, while 480 is a full 240 s later and passes.
INSTANTIATE_TEST_SUITE_P(
    Clocks, AdsTimings,
    ::testing::Values(TimingCase{"RewardedAtOnce", false, {0}, 1}, TimingCase{"Rewarded1sApart", false, {0.5, 1.5}, 1},
                      TimingCase{"Rewarded2sApart", false, {0.5, 2.5}, 2},
                      TimingCase{"Rewarded3Within2s", false, {1, 2, 2.9}, 1},
                      TimingCase{"FullAt100s", true, {100}, 0}, TimingCase{"FullAt240s", true, {240}, 1},
                      TimingCase{"FullAgainWithinCooldown", true, {240, 400}, 1},
                      TimingCase{"FullAgainAfterCooldown", true, {240, 480}, 2}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(AdsTest, OneRewardPerRequestAndTheLatestCallbackWins) {
  Boot();
  int first = 0, second = 0, third = 0;
  EXPECT_FALSE(ads->ShowVideo(false, "hide_setting_window", [&] { ++first; }, false));
  EXPECT_EQ(java->calls.size(), 0u) << "a non-rewarded video never reaches the library";

  // Uses the same counter as the non-rewarded request above, so first staying at 0 shows that
  // neither of those callbacks was paid.
  ads->ShowVideo(true, "add_key_hint2", [&] { ++first; }, false);
  RunUntil(1);
  ads->ShowVideo(true, "add_key_hint2", [&] { ++second; }, false);  // debounced, but replaces the callback
  Deliver(Msg("onReward"));
  Deliver(Msg("onReward"));  // repeated or forged
  Deliver(Msg("onAdSuccess"));
  EXPECT_EQ(first, 0);
  // The first onReward pays the replacing callback and uses it up. The repeat and the onAdSuccess
  // after it find nothing pending.
  EXPECT_EQ(second, 1);
  EXPECT_EQ(CallsTo("showRewardAd"), 1u);

  // A new request pays again, once, whichever entry point the message takes.
  RunUntil(4);
  ads->ShowVideo(true, "daily_reward_x2", [&] { ++third; }, false);
  Deliver(Msg("onAdFailed"));
  // A failed video pays nothing but leaves the callback waiting, since the onReward that follows
  // still pays it.
  EXPECT_EQ(third, 0);
  Deliver(Msg("onReward"), "AndroidCallGame");
  Deliver(Msg("onReward"), "NativeCallGame");
  EXPECT_EQ(third, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(CallsTo("showRewardAd"), 2u);
}

TEST_F(AdsTest, RewardCallbackMayAskForTheNextVideo) {
  Boot();
  int paid = 0;
  // Makes a new request from inside the reward being paid. The bridge has to let go of the old
  // callback before running it; clearing it afterwards would wipe out the one just set, and paid
  // would stop at 1.
  std::function<void()> again = [&] {
    ++paid;
    ads->ShowVideo(true, "again", [&] { ++paid; }, false);
  };
  ads->ShowVideo(true, "first", again, false);
  RunUntil(3);
  Deliver(Msg("onReward"));
  EXPECT_EQ(paid, 1);
  // The second request (now debounced) set its own callback while the first ran.
  Deliver(Msg("onReward"));
  EXPECT_EQ(paid, 2);
}

TEST_F(AdsTest, WithoutLibraryANoticeShowsAndNothingIsGranted) {
  Boot(/*library=*/false);
  int paid = 0;
  ads->ShowVideo(true, "add_key_hint2", [&] { ++paid; }, false);
  // The notice is queued and appears only when the next frame pumps the platform's main thread.
  EXPECT_EQ(Toast::Current(), "") << "the notice goes through the UI thread";
  Frames(1);
  EXPECT_EQ(Toast::Current(), "暂无广告！");
  Deliver(Msg("onReward"));
  EXPECT_EQ(paid, 0) << "no library was asked, so no message pays";

  // By now the 240 s clock has run out, so the full-screen request is held back by the missing
  // class and not by its cooldown.
  RunUntil(240);
  ads->ShowFullscreenVideo();
  Input::QueueBack();
  Frames(1);
  EXPECT_TRUE(java->calls.empty()) << "no call goes to a class that does not exist";
  EXPECT_TRUE(bridge->IsCd) << "the full-screen cooldown stays open";
  EXPECT_EQ(Toast::Current(), "") << "the notice has gone by itself";
}

TEST_F(AdsTest, BadMessagesGrantNothingAndAreLogged) {
  // Well-formed JSON that asks for a reward. The filler alone is MAX_MESSAGE_BYTES long, so with
  // the text around it the message exceeds the limit and can be refused only for its size.
  const std::string huge = R"({"function":"onReward","message":")" + std::string(TarnSDKManager::MAX_MESSAGE_BYTES, 'x') + "\"}";
  // Nearly every row mentions onReward, so a lenient reader would pay. The too-big callbackObj,
  // 99999999999, lies beyond the 32-bit maximum of 2147483647.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"not JSON", "onReward"},
      {"cut short", R"({"function":"onReward")"},
      {"an array", R"(["onReward"])"},
      {"function a number", R"({"function":5})"},
      {"message an object", R"({"function":"onReward","message":{}})"},
      {"callbackObj a text", R"({"function":"onReward","callbackObj":"2"})"},
      {"callbackObj a fraction", R"({"function":"onReward","callbackObj":2.5})"},
      {"callbackObj too big", R"({"function":"onReward","callbackObj":99999999999})"},
      {"huge", huge},
  };
  Boot();
  int paid = 0;
  // One request stays pending through the whole table: a bad message must neither pay it nor use
  // it up.
  ads->ShowVideo(true, "test", [&] { ++paid; }, false);
  for (const auto& [what, text] : bad) {
    // A fresh capture for each row, so an error from an earlier row cannot satisfy this one.
    LogCapture log;
    Deliver(text);
    EXPECT_EQ(paid, 0) << what;
    EXPECT_TRUE(log.ContainsError("nothing granted")) << what;
  }
  // The request still waits for its real reward; members it does not know are ignored.
  Deliver(R"({"function":"onReward","extra":[1,2,{"a":null}],"callbackObj":null})");
  // Leaving out message or giving null for callbackObj is accepted, unlike a value of the wrong
  // type in the rows above.
  EXPECT_EQ(paid, 1);
  ASSERT_TRUE(bridge->message);
  EXPECT_EQ(bridge->message->function, "onReward");
}

TEST_F(AdsTest, NativeMessagesResumeTheMusicAsThePlayerWants) {
  auto backend = std::make_unique<RecordingBackend>();
  // Taken before the backend is moved into Install, and usable until Install(nullptr) at the end
  // of the test replaces it.
  RecordingBackend* player = backend.get();
  GameFlowBackend::Install(std::move(backend));
  // The loader only as the holder of the music; it never starts.
  GameObject* loaderObj = GameObject::Create("Loader");
  // Switched off before the component is added, so the loader gets no chance to start.
  loaderObj->SetActive(false);
  auto* loader = loaderObj->AddComponent<GameLoader>();
  auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
  loader->music = music;
  GameLoader::instance = loader;

  Boot(true, /*fullCdTime=*/1);
  RunUntil(1);
  ads->ShowFullscreenVideo();
  ASSERT_EQ(CallsTo("fullRewardAd"), 1u);

  // NativeCallGame brings the music back only if the player's setting allows it. AndroidCallGame
  // leaves it off even with the setting on, as the third row shows.
  const struct {
    bool setting;
    const char* method;
    bool musicAfter;
  } steps[] = {{true, "NativeCallGame", true}, {false, "NativeCallGame", false}, {true, "AndroidCallGame", false}};
  for (const auto& s : steps) {
    // Off before every step, so finding it on afterwards means that this message switched it on.
    // The third step leaves it off with the setting on, which is where the refused message below
    // begins.
    music->SetEnabled(false);
    player->music = s.setting;
    Deliver(Msg("onAdSuccess"), s.method);
    EXPECT_EQ(music->enabled(), s.musicAfter) << s.method << " with music " << s.setting;
  }
  Deliver("not json");
  EXPECT_TRUE(music->enabled()) << "a native message resumes the music even when it is refused";

  // The instance pointer is static and would otherwise still point at this test's loader in later
  // tests.
  GameLoader::instance = nullptr;
  GameFlowBackend::Install(nullptr);
}

// The facade cannot know whether a video is ready: it says so once per run, not at every ask
// (the game window asks before the first level of every window life).
TEST_F(AdsTest, UnknownReadinessIsLoggedOncePerRun) {
  Boot();
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(ads->IsIntVideoReady());
    EXPECT_TRUE(ads->IsRewardVideoReady());
  }
  // Six questions give two errors, one for each kind of video, and each question is still answered
  // with true.
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_TRUE(log.ContainsError("Not implemented IsIntVideoReady"));
  EXPECT_TRUE(log.ContainsError("Not implemented IsRewardVideoReady"));
  World::Reset();
  // The reset dropped the platform's bridge with the rest: a new run gets a new one.
  auto fake = std::make_unique<FakeJavaBridge>();
  java = fake.get();
  Platform::Install(std::move(fake));
  // Cleared before Boot, so the single error counted below also shows that booting logs none of
  // its own.
  log.Clear();
  Boot();
  ads->IsIntVideoReady();
  EXPECT_EQ(log.ErrorCount(), 1) << "a new run says it again";
}

TEST_F(AdsTest, BackKeyAndPlatformCallsReachTheLibraryByName) {
  Boot();
  Input::QueueBack();
  Frames(1);
  bridge->Permissions();
  bridge->Login();
  bridge->oppoMaster();
  bridge->ShowInterstitial("home");
  bridge->ShowInterstitial("home");  // within its 60 s cooldown
  bridge->ShowBanner("bottom");
  // The whole list is compared in order, so a second interstitial or any extra call would fail.
  // Names are spelled as the library is called: oppoMaster() asks for "OppoMaster".
  std::vector<FakeJavaBridge::Call> expected = {{ADS_CLASS, "exitGame", {}},           {ADS_CLASS, "Permissions", {}},
                                                {ADS_CLASS, "Login", {}},              {ADS_CLASS, "OppoMaster", {}},
                                                {ADS_CLASS, "showInterstitialAd", {"home"}}, {ADS_CLASS, "showBannerAd", {"bottom"}}};
  EXPECT_EQ(java->calls, expected);
}

TEST_F(AdsTest, LoadingNoticeShowsBeforeTheFullScreenVideo) {
  GameObject* tips = GameObject::Create("LoadTips");
  GameObject* bg = GameObject::Create("BG", tips);
  bg->SetActive(false);
  Boot(true, /*fullCdTime=*/1);
  // Set after Boot, which is what creates the bridge.
  bridge->IsShowLoadTips = true;
  RunUntil(1);
  ads->ShowFullscreenVideo();
  EXPECT_TRUE(TarnSDKManager::isFullShowTime);
  EXPECT_TRUE(bg->activeSelf());
  RunUntil(1.5);
  ads->ShowFullscreenVideo();  // while the notice shows: ends with the first
  RunUntil(2);
  EXPECT_FALSE(bg->activeSelf());
  // The notice has gone by 2 s but the library has not been asked yet; that call comes somewhere
  // between 2 s and 5 s.
  EXPECT_EQ(CallsTo("fullRewardAd"), 0u);
  RunUntil(5);
  EXPECT_EQ(CallsTo("fullRewardAd"), 1u);
  EXPECT_FALSE(TarnSDKManager::isFullShowTime);
  EXPECT_FALSE(bridge->IsCd);
  // The first wait lasted at most 4 s, so one begun by the request at 1.5 would have ended by 5.5.
  // At 8 s a second call would be visible.
  RunUntil(8);
  EXPECT_EQ(CallsTo("fullRewardAd"), 1u) << "the second request did not bring a second video";
}

TEST_F(AdsTest, LoadingNoticeWithoutItsObjectStillShowsTheVideo) {
  Boot(true, /*fullCdTime=*/1);
  bridge->IsShowLoadTips = true;
  RunUntil(1);
  LogCapture log;
  ads->ShowFullscreenVideo();
  // A missing notice object is logged, but the request goes on and reaches the library after the
  // usual wait.
  EXPECT_TRUE(log.ContainsError("LoadTips"));
  RunUntil(5.5);
  EXPECT_EQ(CallsTo("fullRewardAd"), 1u);

  // Stopped while its notice shows (the bridge's object switched off): the flag does not stick.
  RunUntil(7);
  ads->ShowFullscreenVideo();
  EXPECT_TRUE(TarnSDKManager::isFullShowTime);
  // Switching the object off clears the flag at once, with no frame in between. The flag is
  // static, so it would otherwise stay set with no wait left to clear it.
  bridge->gameObject()->SetActive(false);
  EXPECT_FALSE(TarnSDKManager::isFullShowTime);
}

TEST_F(AdsTest, ASecondBridgeGivesWayToTheFirst) {
  Boot();
  GameObject* again = GameObject::Create(ADS_OBJECT);
  again->AddComponent<TarnSDKManager>();
  // Gives the second bridge a frame to start and step aside. Both objects were created with the
  // same name, and messages are addressed by name.
  Frames(1);
  EXPECT_EQ(TarnSDKManager::Instance(), bridge);
  int paid = 0;
  ads->ShowVideo(true, "test", [&] { ++paid; }, false);
  Deliver(Msg("onReward"));
  EXPECT_EQ(paid, 1) << "messages reach the bridge that holds the request";
}

TEST(Constants, ShippedSettingsAreWellFormedAndBadOnesAreNamed) {
  Assets::SetRoot(DF_SOURCE_ASSETS);
  Constants::ResetInstance();
  EXPECT_EQ(Constants::Instance().Problems(), std::vector<std::string>{});
  EXPECT_FALSE(Constants::Instance().JAVA_CLASS.empty());

  // Each row spoils one setting and expects exactly one problem, which begins with that setting's
  // name. The JAVA_CLASS rows cover a name without a package, an empty part between two dots and a
  // part that starts with a digit.
  const struct {
    void (*spoil)(Constants&);
    const char* named;
  } cases[] = {
      {[](Constants& k) { k.TD_APPID = "c951cfbc499238017508d4387fe5d36b"; }, "TD_APPID"},
      {[](Constants& k) { k.TD_CHANNEL = "chan1"; }, "TD_CHANNEL"},
      {[](Constants& k) { k.REWARDS_AD_POSTION_NEXTLEVEL = "f8d6a324ce64ef2275215ca593c8d27"; }, "REWARDS_AD_POSTION_NEXTLEVEL"},
      {[](Constants& k) { k.BANNER_AD_POSTION = "E60AB00608F34F0698F73E3C433972A6"; }, "BANNER_AD_POSTION"},
      {[](Constants& k) { k.JAVA_CLASS = "Bridge"; }, "JAVA_CLASS"},
      {[](Constants& k) { k.JAVA_CLASS = "com..Bridge"; }, "JAVA_CLASS"},
      {[](Constants& k) { k.JAVA_CLASS = "com.9x.Bridge"; }, "JAVA_CLASS"},
      {[](Constants& k) { k.JAVA_FUNCTION_GAME_OBJECT = ""; }, "JAVA_FUNCTION_GAME_OBJECT"},
  };
  for (const auto& c : cases) {
    // A copy, so each row starts from the shipped values and the shared instance stays as it was.
    Constants k = Constants::Instance();
    c.spoil(k);
    const auto problems = k.Problems();
    ASSERT_EQ(problems.size(), 1u) << c.named;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the problem begins with the name.
    EXPECT_EQ(problems[0].rfind(c.named, 0), 0u) << problems[0];
  }
  Constants::ResetInstance();
}

TEST_F(AdsTest, MissingSettingsMeanNoLibrary) {
  // Drops the settings the fixture installed, so the next use has to read them from the folder set
  // below, which does not exist.
  Constants::ResetInstance();
  Assets::SetRoot(std::filesystem::temp_directory_path() / "df_no_assets_here");
  LogCapture log;
  Boot();
  EXPECT_TRUE(log.ContainsError("Constants: cannot read"));
  // Boot did register the Java class, but without settings the bridge has no class name to look it
  // up by.
  EXPECT_FALSE(bridge->androidClass);
  ads->ShowVideo(true, "test", [] {}, false);
  EXPECT_TRUE(java->calls.empty());
}

}  // namespace
}  // namespace df::test
