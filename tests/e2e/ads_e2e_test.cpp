// The advert path of the real game, headless: a rewarded video asked for through the facade is
// shown by the desktop advertising library, and its answer comes back through the bridge's
// message queue like a phone's. Watching to the end pays once; closing early pays nothing;
// without the library a notice shows; the back key asks whether to leave; the music holds while
// a video shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/GameRun.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/render/Camera.h"
#include "gameplay/AdsManager.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "gameplay/GameController.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "platform/Toast.h"
#include "platform/desktop/DesktopAdLibrary.h"
#include "services/TarnSDKManager.h"

namespace df {
namespace {

// Drives adverts in a running game and judges them by what reaches the test: the count in _paid,
// the panels on screen and the last message held by TarnSDKManager. Start() has to come first,
// since RequestVideo() uses the AdsManager instance that it waits for. Taps and the back key go in
// as JSON scripts whose frame numbers come from At(). Time is counted in fixed frames, 60 to the
// second, so waiting means stepping.
class AdsInGame : public test::GameRun {
 protected:
  void Start(bool library) {
    MakeFolder("df_ads_");
    Options o = GameOptions();
    o.noAdLibrary = !library;
    Boot(o);
    // A failed ASSERT inside Boot() only returns from Boot(); without this check the loop below
    // would step a game that never started.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StepUntil([] { return AdsManager::Instance && GameController::instance && GameController::instance->currentLevel; }, 300))
        << "the game scene did not come up";
  }
  // Takes JSON text and hides the base class's Script(), hence the qualified call; the inherited
  // Click() still uses the base version.
  void Script(const std::string& json) { GameRun::Script(nlohmann::json::parse(json)); }
  // Counts from the current frame: at frame 200, At(1) gives "201". Build the string right before
  // running the script, as stepping in between would make the number stale.
  static std::string At(int64_t frame) { return std::to_string(Time::frameCount + frame); }
  void RequestVideo() {
    // Counts calls instead of setting a flag, so a reward paid twice shows up as 2.
    AdsManager::Instance->ShowVideo(true, "add_key_hint2", [this] { ++_paid; }, false);
  }

  int _paid = 0;
};

TEST_F(AdsInGame, RewardedVideoWatchedToTheEndPaysOnce) {
  Start(true);
  RequestVideo();
  ASSERT_TRUE(GameObject::Find(DesktopAdLibrary::REWARD_PANEL)) << "the library shows its video";
  // Seconds to frames: a 5-second video would be 300 frames, so the test looks after 290 and then
  // allows up to 30 more for the payment.
  const int length = static_cast<int>(DesktopAdLibrarySettings::Load().rewardVideoSeconds * 60);
  Steps(length - 10);
  EXPECT_EQ(_paid, 0) << "nothing before the end";
  EXPECT_TRUE(StepUntil([this] { return _paid > 0; }, 30));
  // Five more seconds give a second payment the chance to appear before the count is compared with
  // 1.
  Steps(300);
  EXPECT_EQ(_paid, 1);
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr);
  ASSERT_TRUE(TarnSDKManager::Instance()->message);
  EXPECT_EQ(TarnSDKManager::Instance()->message->function, "onAdSuccess") << "success follows the reward";
}

// As a phone's advert takes the audio, the library's videos hold the game's music, which then
// goes on where it was instead of starting over.
TEST_F(AdsInGame, TheMusicHoldsWhileAVideoShows) {
  Start(true);
  ASSERT_TRUE(StepUntil([] { return GameLoader::instance && GameLoader::instance->music->isPlaying(); }, 60))
      << "the music plays";
  // Counts the history entries for the music's clip. Starting the clip over would add one, so an
  // unchanged count tells a resume from a restart.
  auto musicPlays = [] {
    const std::string clip = GameLoader::instance->music->clip()->name();
    return std::count_if(Audio::History().begin(), Audio::History().end(), [&](const AudioPlay& p) { return p.clip == clip; });
  };
  const auto before = musicPlays();
  // Both endings run in the same game, so the second round also needs the first to have left the
  // audio working.
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "watched to the end" : "closed early");
    Click("ButtonVideoKeys");
    ASSERT_TRUE(StepUntil([] { return GameObject::Find(DesktopAdLibrary::REWARD_PANEL) != nullptr; }, 10)) << "no video";
    Steps(30);
    EXPECT_TRUE(Audio::Paused()) << "the music goes on under the video";
    if (!watched) Click(DesktopAdLibrary::CLOSE_BUTTON);
    // The limit of 600 frames has to cover a video watched in full; after a close it ends much
    // sooner.
    ASSERT_TRUE(StepUntil([] { return !GameObject::Find(DesktopAdLibrary::REWARD_PANEL); }, 600));
    Steps(2);
    EXPECT_FALSE(Audio::Paused()) << "the music comes back after the video";
    EXPECT_TRUE(GameLoader::instance->music->isPlaying());
    EXPECT_EQ(musicPlays(), before) << "resumed, not started over";
  }
}

TEST_F(AdsInGame, RewardedVideoClosedEarlyPaysNothing) {
  Start(true);
  RequestVideo();
  Steps(60);
  Script(R"([{"frame": )" + At(1) + R"(, "type": "click", "object": "AdCloseButton"}])");
  // Steps on well after the close, so that a late reward would be counted.
  Steps(400);
  EXPECT_EQ(_paid, 0);
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr);
  ASSERT_TRUE(TarnSDKManager::Instance()->message);
  EXPECT_EQ(TarnSDKManager::Instance()->message->function, "onAdFailed");
}

TEST_F(AdsInGame, WithoutTheLibraryANoticeShowsAndNothingIsPaid) {
  Start(false);
  RequestVideo();
  Steps(1);
  EXPECT_EQ(Toast::Current(), "暂无广告！");
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::REWARD_PANEL), nullptr);
  // The same wait serves two checks: no late payment, and a notice that goes away by itself.
  Steps(400);
  EXPECT_EQ(_paid, 0);
  EXPECT_EQ(Toast::Current(), "");
}

TEST_F(AdsInGame, BackKeyAsksAndYesLeaves) {
  Start(true);
  // Back is pressed on the next frame and the answer tapped four frames later, which gives the
  // dialog time to open.
  Script(R"([{"frame": )" + At(1) + R"(, "type": "back"}, {"frame": )" + At(5) +
         R"(, "type": "click", "object": "ExitNoButton"}])");
  Steps(2);
  EXPECT_FALSE(_app.QuitRequested());
  EXPECT_EQ(GameObject::Find(DesktopAdLibrary::EXIT_DIALOG), nullptr);
  // Asking again also shows that answering no did not stop the dialog from opening a second time.
  Script(R"([{"frame": )" + At(1) + R"(, "type": "back"}, {"frame": )" + At(5) +
         R"(, "type": "click", "object": "ExitYesButton"}])");
  EXPECT_TRUE(_app.QuitRequested());
}

TEST_F(AdsInGame, NothingIsDrawnOnTheLevelBehindTheVideo) {
  Start(true);
  Ref<BaseLevel> level = GameController::instance->currentLevel;
  ASSERT_TRUE(StepUntil([&] { return level && !level->GestureTriggers().empty(); }, 10));
  GestureTrigger* trigger = level->GestureTriggers().front();
  ASSERT_TRUE(trigger && trigger->Detector() && trigger->HintPattern());
  // Worked out once and fed twice, so the advert is the only difference between the stroke that
  // must fail and the one that must count.
  const auto strokes = PatternStrokeFrames(*trigger->HintPattern(), trigger->Detector()->DetectionRect(), Camera::Main());

  RequestVideo();
  FeedStrokeFrames(strokes, [this] { _app.Step(); });
  // Half a second for the trigger to complete, had the stroke got through; checking at once could
  // miss it.
  Steps(30);
  EXPECT_FALSE(trigger->Complete()) << "a stroke under the advert reached the level";
  Script(R"([{"frame": )" + At(1) + R"(, "type": "click", "object": "AdCloseButton"}])");
  Steps(5);
  FeedStrokeFrames(strokes, [this] { _app.Step(); });
  EXPECT_TRUE(StepUntil([&] { return trigger->Complete(); }, 60)) << "drawing works again once the advert is gone";
}

}  // namespace
}  // namespace df
