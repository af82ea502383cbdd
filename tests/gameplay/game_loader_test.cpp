/*
 * Checks the game's start-up: reminder delays are computed from the start hour, and a loader
 * component opens the player database, then schedules the reminders and switches the scene on. The
 * first tests call the calculation directly. The fixture tests step the engine frame by frame
 * against fake platform services and a fixed clock, then read back what reached them. Databases,
 * settings, backend and clock are shared static state, so the fixture sets them up afresh before
 * each test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "persistence/DBManager.h"
#include "persistence/DateTime.h"
#include "persistence/UserDBManager.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "platform/LocalNotifications.h"
#include "platform/fakes/FakeLocalNotifications.h"
#include "flow_fixture.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

using Hours = std::chrono::duration<double, std::ratio<3600>>;

// The scene's music player: a looping source that plays when enabled.
AudioSource* MakeMusic() {
  auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
  music->SetClip(AudioClip::Make("Sounds/Music", 30));
  music->SetLoop(true);
  return music;
}

double HoursOf(ILocalNotifications::Delay d) { return std::chrono::duration_cast<Hours>(d).count(); }

// Before 20:00 the wait is the difference to 20, so a start at 5 gives 20 - 5 = 15 hours. Late in
// the evening it runs into the next day: from 23 it is 1 hour to midnight plus 20, which makes 21.
TEST(Reminders, ThirdReminderAimsAtTheNextEightPm) {
  struct Case {
    int hour;
    double delay;
  };
  for (const Case c : {Case{0, 20}, Case{5, 15}, Case{19, 1}, Case{20, 23}, Case{21, 23}, Case{23, 21}}) {
    const auto r = GameLoader::Reminders(c.hour);
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[2].id, 3);
    EXPECT_DOUBLE_EQ(HoursOf(r[2].delay), c.delay) << "start at " << c.hour << ":00";
  }
}

TEST(Reminders, TheOtherElevenByDaysWithTheirTexts) {
  const auto r = GameLoader::Reminders(12);
  for (size_t i = 0; i < r.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    EXPECT_EQ(r[i].id, id);
    // Only id 3 depends on the start hour: 20 - 12 = 8 hours. From id 4 on the reminders are a
    // week apart, so id 4 gives 7 * 1 = 7 days and id 12 gives 7 * 9 = 63.
    const double days = id == 1 ? 1 : id == 2 ? 2 : id == 3 ? 8.0 / 24 : 7.0 * (id - 3);
    EXPECT_DOUBLE_EQ(HoursOf(r[i].delay), days * 24) << "reminder " << id;
    EXPECT_STREQ(r[i].titleKey, id == 1 ? "notification_title_return24" : "notification_title_return48");
    EXPECT_STREQ(r[i].textKey, id == 1 ? "notification_text_return24" : "notification_text_return48");
  }
}

class LoaderTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto app = std::make_unique<FakeAppInfo>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr null.
    appInfo = app.get();
    Platform::Install(std::move(app));
    auto n = std::make_unique<FakeLocalNotifications>();
    notifications = n.get();
    Platform::Install(std::move(n));
    UserDBManager::Reset();
    DBManager::Reset();
    GameSettings::ResetInstance();
    GameFlowBackend::Install(nullptr);
    // Local time is pinned, so the third reminder is computed from hour 19 on any machine and its
    // delay is 20 - 19 = 1 hour.
    DateTime::SetClock([] { return DateTime::FromParts(2026, 12, 23, 19, 59, 0, 0, DateTimeKind::Local); });
  }
  void TearDown() override {
    EngineTest::TearDown();
    UserDBManager::Reset();
    DBManager::Reset();
    DateTime::SetClock({});
    Platform::ResetAll();
  }
  FakeAppInfo* appInfo = nullptr;
  FakeLocalNotifications* notifications = nullptr;
};

TEST_F(LoaderTest, StartsTheDatabaseThenSchedulesAndSwitchesTheSceneOn) {
  auto* root = GameObject::Create("Loader");
  auto* loader = root->AddComponent<GameLoader>();
  auto* music = MakeMusic();
  loader->music.Reset(music);
  auto* game = GameObject::Create("Game");
  game->SetActive(false);
  auto* cover = GameObject::Create("Cover");
  loader->activateOnLoad.emplace_back(game);
  loader->destroyOnLoad.emplace_back(cover);
  // The Ref turns false once the object is destroyed, which a raw pointer could not show.
  Ref<GameObject> coverRef(cover);

  Frames(1);
  EXPECT_EQ(GameLoader::instance, loader);
  EXPECT_EQ(Time::targetFrameRate, 60);
  EXPECT_FALSE(music->enabled()) << "music is off while the game starts";
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(Audio::Configuration().dspBufferSize, GameLoader::AUDIO_BUFFER_SAMPLES);
  // Starts at 1 for the frame already run above. The limit of 30 makes a loader that never
  // finishes fail at the asserts below instead of hanging the test.
  int frames = 1;
  while (!game->activeSelf() && frames < 30) {
    EXPECT_TRUE(notifications->calls.empty()) << "nothing is scheduled before the database is ready";
    Frames(1);
    ++frames;
  }
  ASSERT_TRUE(UserDBManager::WasInited()) << UserDBManager::LastError();
  ASSERT_TRUE(game->activeSelf());
  EXPECT_TRUE(coverRef) << "covers go one frame later";
  Frames(1);
  EXPECT_FALSE(coverRef);

  // A fresh player has the music on, so the player's setting switched it back on.
  EXPECT_EQ(music->enabled(), GameFlowBackend::Current().IsMusic());
  // One CancelAll in slot 0 and twelve additions after it, so the reminder with a given id sits at
  // the index equal to that id.
  ASSERT_EQ(notifications->calls.size(), 13u);
  EXPECT_EQ(notifications->calls[0].kind, FakeLocalNotifications::Call::CancelAll);
  const auto& locale = LocaleService::Instance();
  for (int id = 1; id <= 12; ++id) {
    const auto& c = notifications->calls[static_cast<size_t>(id)];
    EXPECT_EQ(c.kind, FakeLocalNotifications::Call::Add);
    EXPECT_EQ(c.id, id);
    EXPECT_EQ(c.color, Color::White());
    EXPECT_EQ(c.soundName, "");
    EXPECT_EQ(c.message, locale.GetString(id == 1 ? "notification_text_return24" : "notification_text_return48"));
  }
  EXPECT_DOUBLE_EQ(HoursOf(notifications->calls[3].delay), 1) << "19:59 counts as 19:00";
}

TEST_F(LoaderTest, MusicFollowsThePlayersSetting) {
  for (const bool isMusic : {true, false}) {
    Engine::Reset();
    UserDBManager::Reset();
    DBManager::Reset();
    auto b = std::make_unique<test::RecordingBackend>();
    b->music = isMusic;
    GameFlowBackend::Install(std::move(b));
    auto* loader = GameObject::Create("Loader")->AddComponent<GameLoader>();
    auto* music = MakeMusic();
    loader->music.Reset(music);
    auto* game = GameObject::Create("Game");
    game->SetActive(false);
    loader->activateOnLoad.emplace_back(game);
    for (int i = 0; i < 30 && !game->activeSelf(); ++i) Frames(1);
    ASSERT_TRUE(game->activeSelf()) << UserDBManager::LastError();
    EXPECT_EQ(music->enabled(), isMusic) << "music setting " << isMusic;
    EXPECT_EQ(music->isPlaying(), isMusic) << "music setting " << isMusic;
  }
  // TearDown does not replace the backend, so the recording one is taken out here.
  GameFlowBackend::Install(nullptr);
}

TEST_F(LoaderTest, DatabaseBackendStoresProgressInUserDb) {
  GameObject::Create("Loader")->AddComponent<GameLoader>();
  // This loader has no object to activate that could be watched, so the test runs a fixed number
  // of frames and then asserts that the database is up.
  Frames(15);
  ASSERT_TRUE(UserDBManager::WasInited()) << UserDBManager::LastError();
  auto& b = GameFlowBackend::Current();
  ASSERT_TRUE(b.PlayerReady());
  const auto* s = GameSettings::Instance();
  ASSERT_TRUE(s && !s->levelOrders.empty());
  const int32_t first = s->levelOrders[0];
  EXPECT_FALSE(b.HasCompleteLevel(first));
  EXPECT_EQ(b.LevelCompleteCount(), 0);
  b.SetCompleteLevel(first, 12.5f, "");
  b.SetLastLoadedLevel(2, true);
  b.SetRandomLevel(true);
  EXPECT_TRUE(b.HasCompleteLevel(first));
  EXPECT_EQ(b.LevelCompleteCount(), 1);

  // Reopen the file as the next start would.
  Engine::Reset();
  UserDBManager::Reset();
  DBManager::Reset();
  GameObject::Create("Loader")->AddComponent<GameLoader>();
  Frames(15);
  ASSERT_TRUE(UserDBManager::WasInited());
  // The backend reference is the one fetched before the resets. It must now answer from the
  // reopened database, so these values show that the writes were stored.
  EXPECT_TRUE(b.HasCompleteLevel(first));
  EXPECT_EQ(b.LevelCompleteCount(), 1);
  EXPECT_EQ(b.LastLoadedLevel(), 2);
}

// No loader is created, so the database never starts. Reads then give a new player's values, while
// a write logs an error and changes nothing.
TEST_F(LoaderTest, BackendBeforeTheDatabaseAnswersAFreshPlayerAndDropsWrites) {
  auto& b = GameFlowBackend::Current();
  LogCapture log;
  EXPECT_FALSE(b.PlayerReady());
  EXPECT_EQ(b.LastLoadedLevel(), 1);
  EXPECT_EQ(b.LevelCompleteCount(), 0);
  b.SetCompleteLevel(5, 1, "");
  EXPECT_FALSE(b.HasCompleteLevel(5));
  EXPECT_TRUE(log.ContainsError("not stored"));
}

}  // namespace
}  // namespace df
