// Sound effects through the pool of sources, the vibration feedback, and the pencil's scratch
// sound and trail, on the fixed 1/60 s clock with the silent audio backend.
#include <gtest/gtest.h>

#include <map>

#include "engine/anim/ParticleSystem.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Image.h"
#include "flow_fixture.h"
#include "gameplay/AudioSettings.h"
#include "gameplay/PencilDrawParticle.h"
#include "gameplay/PencilDrawSound.h"
#include "gameplay/Vibration.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeHaptics.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Runs each test on a fresh engine with a recording game flow backend, whose sound and vibration
// flags stand in for the player's switches. What was played is read from Audio::History, so the
// history is cleared on both sides of a test.
class SoundTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto b = std::make_unique<test::RecordingBackend>();
    // Ownership moves into Install on the next line, so the raw pointer the tests use has to be
    // taken first.
    backend = b.get();
    GameFlowBackend::Install(std::move(b));
    Audio::Open(false);
    Audio::ClearHistory();
    // A fixed seed makes the random clip picks the same on every run.
    Random::Seed(5);
  }
  void TearDown() override {
    // The settings go while the engine is still up, because their pool of sources sits on an
    // object in the engine's persistent scene.
    AudioSettings::ResetInstance();
    EngineTest::TearDown();
    GameFlowBackend::Install(nullptr);
    GameSettings::ResetInstance();
    Platform::ResetAll();
    Audio::ClearHistory();
  }
  // Builds one entry whose clips all last 0.2 s. An empty clip list is allowed and gives the entry
  // without clips that the authoring test needs.
  static SoundSetting Entry(SoundTypes type, std::vector<std::string> clips, float volume = 1) {
    SoundSetting s;
    s.soundTypes = type;
    for (auto& c : clips) s.clips.push_back(AudioClip::Make(c, 0.2f));
    s.volume = volume;
    return s;
  }
  // Makes the entries the current settings and returns them by reference. Complaints about the
  // entries themselves, such as a repeated type, are already in the log when this returns.
  static AudioSettings& Use(std::vector<SoundSetting> entries) {
    auto a = std::make_shared<AudioSettings>();
    a->soundSettings = std::move(entries);
    AudioSettings::SetInstance(a);
    return AudioSettings::Instance();
  }
  // Finds a source by identity, not by name, since the pool's sources share one game object. The
  // result is -1 for a source outside the pool.
  static int PoolIndexOf(AudioSource* s) {
    const auto& pool = AudioSettings::Instance().universalAudioSource();
    for (size_t i = 0; i < pool.size(); ++i)
      if (pool[i].Get() == s) return static_cast<int>(i);
    return -1;
  }
  test::RecordingBackend* backend = nullptr;
};

TEST_F(SoundTest, SixteenSoundsGoRoundThePoolAndSoundOffLeavesItWhereItWas) {
  auto& a = Use({Entry(SoundTypes::TapButton, {"Sounds/Tap"}, 0.8f)});
  ASSERT_EQ(a.universalAudioSource().size(), 15u);
  auto* pool = a.universalAudioSource()[0]->gameObject();
  EXPECT_EQ(pool->name, "AudioSource");
  EXPECT_EQ(pool->scene(), &Engine::PersistentScene()) << "the pool survives scene loads";

  std::vector<int> used;
  for (int i = 0; i < 16; ++i) {
    AudioSettings::PlaySound(SoundTypes::TapButton);
    used.push_back(PoolIndexOf(AudioSettings::currentAudioSource));
  }
  // The index moves on before a sound is played: the first sound takes source 1, the fifteenth
  // wraps from 14 to 0, and the sixteenth is back at 1.
  EXPECT_EQ(used, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}));
  // No frame has run since the first sound, so its 0.2 s clip cannot have ended by itself; the
  // stop comes from the reuse of source 1.
  EXPECT_TRUE(Audio::History()[0].stoppedAt) << "the sixteenth sound reused the first one's source";
  EXPECT_FALSE(Audio::History()[1].stoppedAt) << "the second one plays on";

  const size_t plays = Audio::History().size();
  backend->sound = false;
  AudioSettings::PlaySound(SoundTypes::TapButton);
  AudioSettings::PlaySound(SoundTypes::TapButton);
  EXPECT_EQ(Audio::History().size(), plays) << "sound off plays nothing";
  EXPECT_EQ(a.currentAudioSourceIndex(), 1) << "and does not move the pool on";
  backend->sound = true;
  LogCapture log;
  AudioSettings::PlaySound(SoundTypes::TapButton);
  // The two silent calls left the index at 1, so the next audible sound takes source 2 and none is
  // skipped.
  EXPECT_EQ(PoolIndexOf(AudioSettings::currentAudioSource), 2);
  EXPECT_TRUE(log.ContainsInfo("Play sound = TapButton volume = 0.8"));
  EXPECT_FLOAT_EQ(Audio::History().back().volume, 0.8f);
  EXPECT_EQ(Audio::History().back().source, "AudioSource");

  // A source given by the caller is used instead, and the pool still turns.
  auto* own = GameObject::Create("Own")->AddComponent<AudioSource>();
  AudioSettings::PlaySound(SoundTypes::TapButton, own);
  EXPECT_EQ(AudioSettings::currentAudioSource, own);
  // The pool index goes from 2 to 3 although none of its sources was used for this sound.
  EXPECT_EQ(a.currentAudioSourceIndex(), 3);
  EXPECT_EQ(Audio::History().back().source, "Own");
}

TEST_F(SoundTest, EachClipOfAnEntryIsPickedAtRandom) {
  Use({Entry(SoundTypes::Victory, {"Sounds/Only"}), Entry(SoundTypes::TapButton, {"Sounds/A", "Sounds/B", "Sounds/C"})});
  for (int i = 0; i < 5; ++i) AudioSettings::PlaySound(SoundTypes::Victory);
  std::map<std::string, int> picks;
  // With three clips about 100 picks each are expected, and the limits of 70 and 130 lie more than
  // three standard deviations (about 8 each) away. An unplayed clip would read as 0 from the map
  // and fail the lower limit.
  for (int i = 0; i < 300; ++i) AudioSettings::PlaySound(SoundTypes::TapButton);
  for (const auto& p : Audio::History()) ++picks[p.clip];
  EXPECT_EQ(picks["Sounds/Only"], 5);
  for (const char* c : {"Sounds/A", "Sounds/B", "Sounds/C"}) {
    EXPECT_GT(picks[c], 70) << c;
    EXPECT_LT(picks[c], 130) << c;
  }
}

TEST_F(SoundTest, AuthoringFaultsAreLoggedOnceAndPlayNothing) {
  LogCapture log;
  Use({Entry(SoundTypes::Victory, {"Sounds/First"}), Entry(SoundTypes::Victory, {"Sounds/Second"}),
       Entry(SoundTypes::ErrorElement, {})});
  EXPECT_TRUE(log.ContainsError("a second entry for Victory is ignored"));
  // The duplicate was reported while the settings were installed. Clearing it here lets the count
  // of 2 below cover only the faults found on playing.
  log.Clear();
  struct Case {
    SoundTypes type;
    const char* message;
  };
  for (const Case c : {Case{SoundTypes::SwipeWindow, "SwipeWindow has no entry"},
                       Case{SoundTypes::ErrorElement, "ErrorElement has no clips"}}) {
    // Three tries per fault show that the repeats stay quiet: six calls, two errors.
    for (int i = 0; i < 3; ++i) AudioSettings::PlaySound(c.type);
    EXPECT_TRUE(log.ContainsError(c.message)) << c.message;
  }
  EXPECT_EQ(log.ErrorCount(), 2) << "each fault is told once";
  EXPECT_TRUE(Audio::History().empty());
  EXPECT_EQ(AudioSettings::Instance().currentAudioSourceIndex(), 0) << "nothing played, no source used";
  AudioSettings::PlaySound(SoundTypes::Victory);
  ASSERT_EQ(Audio::History().size(), 1u);
  EXPECT_EQ(Audio::History()[0].clip, "Sounds/First") << "the first entry of a type plays";
}

TEST_F(SoundTest, ShippedAssetHasEveryTypeTheGamePlays) {
  // Drops any installed entries, so the sounds below have to be found in the asset the game ships.
  // An entry that is absent or has no clips would log an error and leave the history short of 5.
  AudioSettings::ResetInstance();
  LogCapture log;
  for (auto t : {SoundTypes::TapButton, SoundTypes::ErrorElement, SoundTypes::Victory, SoundTypes::SwipeWindow,
                 SoundTypes::PreComplete})
    AudioSettings::PlaySound(t);
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_EQ(Audio::History().size(), 5u);
}

TEST_F(SoundTest, VibrationFollowsThePlayersSetting) {
  auto settings = std::make_shared<GameSettings>();
  settings->vibrationDuration = 40;
  settings->vibrationAmplitude = 60;
  GameSettings::SetInstance(settings);
  // Each pass installs a new FakeHaptics, so the list of calls starts empty and the second pass
  // cannot see the first one's vibration.
  for (const bool on : {true, false}) {
    auto h = std::make_unique<FakeHaptics>();
    auto* haptics = h.get();
    Platform::Install(std::move(h));
    backend->vibration = on;
    Vibration::Feedback();
    if (on) {
      // The duration 40 and amplitude 60 from the settings reach the vibrate call, and one light
      // impact without values follows it.
      EXPECT_EQ(haptics->calls, (std::vector<FakeHaptics::Call>{{FakeHaptics::Call::Vibrate, 40, 60},
                                                                {FakeHaptics::Call::LightImpact, 0, 0}}));
    } else {
      EXPECT_TRUE(haptics->calls.empty()) << "vibration off: the motor stays still";
    }
  }
}

// Adds a pencil object that carries the image, the looping scratch source and both feedback
// components, with the trail as its child. Tests drive it only by changing its position and
// running frames.
class PencilTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    pencil = GameObject::Create("Pencil");
    image = pencil->AddComponent<Image>();
    source = pencil->AddComponent<AudioSource>();
    source->SetClip(AudioClip::Make("Sounds/PencilScratch", 1.6f));
    source->SetLoop(true);
    // Neither the source nor the trail may start by itself, or a test could not tell that the
    // movement started them.
    source->playOnAwake = false;
    sound = pencil->AddComponent<PencilDrawSound>();
    sound->pensilImage.Reset(image);
    sound->source.Reset(source);
    trail = GameObject::Create("Trail", pencil)->AddComponent<ParticleSystem>();
    trail->playOnAwake = false;
    trail->Stop();
    particle = pencil->AddComponent<PencilDrawParticle>();
    particle->drawParticle.Reset(trail);
    Frames(1);  // Start
  }
  // Shifts the pencil before each frame, so every one of these frames sees a new position and none
  // counts as standstill.
  void Move(int frames) {
    for (int i = 0; i < frames; ++i) {
      pencil->localPosition.x += 3;
      Frames(1);
    }
  }
  // Frames held still until the source stops, at most `limit`.
  template <class Pred>
  int StillUntil(Pred stopped, int limit = 60) {
    // Counts from 1, so the result is the number of still frames needed. When the limit runs out
    // the -1 matches no expected count and the caller's check fails.
    for (int i = 1; i <= limit; ++i) {
      Frames(1);
      if (stopped()) return i;
    }
    return -1;
  }
  GameObject* pencil = nullptr;
  Image* image = nullptr;
  AudioSource* source = nullptr;
  PencilDrawSound* sound = nullptr;
  ParticleSystem* trail = nullptr;
  PencilDrawParticle* particle = nullptr;
};

TEST_F(PencilTest, ScratchStopsAfterItsStandstillTimeAndRestartsOnTheNextMove) {
  Move(3);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(trail->isPlaying());
  // 0.1 s at 1/60 s: the sixth still frame takes the timer to 0.
  EXPECT_EQ(StillUntil([&] { return !source->isPlaying(); }), 6);
  EXPECT_TRUE(trail->isPlaying()) << "the trail waits longer";
  // Six still frames have already passed, and 0.25 s is 15 frames at 1/60 s, so nine more are left
  // for the trail.
  EXPECT_EQ(StillUntil([&] { return !trail->isPlaying(); }), 15 - 6) << "0.25 s of standstill in all";
  Move(1);
  EXPECT_TRUE(source->isPlaying()) << "moving again restarts it at once";
  EXPECT_TRUE(trail->isPlaying());
  EXPECT_FLOAT_EQ(sound->movingTime(), 0.1f);
  // One entry for the first scratch and one for the restart: the three moving frames at the
  // beginning did not start the loop over and over.
  EXPECT_EQ(Audio::History().size(), 2u);
  EXPECT_TRUE(Audio::History()[0].loop);
}

TEST_F(PencilTest, AnInvisiblePencilIsSilentButTrailsAndTheSwitchMutes) {
  image->color.a = 0;
  Move(3);
  EXPECT_FALSE(source->isPlaying()) << "alpha 0: no scratch";
  EXPECT_TRUE(trail->isPlaying()) << "the trail does not look at the pencil's alpha";
  image->color.a = 1;
  Move(1);
  EXPECT_TRUE(source->isPlaying());
  sound->OnSoundSwitchChanged(false);
  EXPECT_TRUE(source->mute());
  EXPECT_TRUE(source->isPlaying()) << "muted, it goes on silently";
  sound->OnSoundSwitchChanged(true);
  EXPECT_FALSE(source->mute());
  // Read without running a frame, so the stop has to happen as part of the deactivation itself.
  pencil->SetActive(false);
  EXPECT_FALSE(source->isPlaying()) << "a hidden pencil object stops scratching";
}

TEST_F(PencilTest, FollowsTheSettingsSoundSwitchThroughItsEvent) {
  Event<bool> soundSwitch;
  // Set before the frame that starts the second pencil, which looks up the switch then. The
  // fixture's own pencil started earlier without this hook, so it adds no subscriber and the count
  // at the end belongs to the second one alone.
  PencilDrawSound::findSoundSwitch = [&] { return &soundSwitch; };
  backend->sound = false;
  auto* other = GameObject::Create("Pencil2");
  auto* src = other->AddComponent<AudioSource>();
  auto* s = other->AddComponent<PencilDrawSound>();
  s->source.Reset(src);
  Frames(1);
  EXPECT_TRUE(src->mute()) << "sound off at start: muted";
  soundSwitch.Invoke(true);
  EXPECT_FALSE(src->mute());
  GameObject::Destroy(other);
  Frames(1);
  EXPECT_EQ(soundSwitch.Count(), 0u) << "unsubscribed when destroyed";
  // The hook holds a reference to the local event above, so it must be cleared before this test
  // returns or a later pencil would call into a dead object.
  PencilDrawSound::findSoundSwitch = nullptr;
}

}  // namespace
}  // namespace df
