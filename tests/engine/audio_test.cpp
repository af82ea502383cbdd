// The audio layer: sources on the silent backend keep the same time as real sound, the history
// says what played, when and for how long, shipped clips read their lengths from their headers,
// and the real mixer opens on SDL's dummy driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "support/EngineFixture.h"
#include "support/RawAudio.h"

namespace df {
namespace {

class AudioTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Audio::Open(false);
    Audio::ClearHistory();
  }
  void TearDown() override {
    EngineTest::TearDown();
    Audio::Close();
    Audio::ClearHistory();
  }
  AudioSource* Source(const char* name, float length, bool loop) {
    auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->SetClip(AudioClip::Make(std::string("Sounds/") + name, length));
    s->SetLoop(loop);
    return s;
  }
};

TEST_F(AudioTest, SilentSourcePlaysForItsClipsLengthOnTheFrameClock) {
  auto* s = Source("Tap", 0.25f, false);
  Frames(1);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  Frames(14);  // 14/60 s < 0.25 s
  EXPECT_TRUE(s->isPlaying());
  Frames(1);  // 15/60 s = 0.25 s: over
  EXPECT_FALSE(s->isPlaying());

  ASSERT_EQ(Audio::History().size(), 1u);
  const AudioPlay& p = Audio::History()[0];
  EXPECT_EQ(p.clip, "Sounds/Tap");
  EXPECT_EQ(p.source, "Tap");
  EXPECT_EQ(p.frame, 1);
  EXPECT_FALSE(p.stoppedAt);
  EXPECT_DOUBLE_EQ(*p.Duration(), 0.25f);
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndDisablingStopsIt) {
  auto* s = Source("Music", 0.5f, true);
  s->SetVolume(0.4f);
  s->Play();
  Frames(120);
  EXPECT_TRUE(s->isPlaying()) << "a loop outlasts its clip";
  EXPECT_FALSE(Audio::History().back().Duration()) << "a loop still playing has no length yet";
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  const AudioPlay& first = Audio::History().back();
  ASSERT_TRUE(first.Duration());
  EXPECT_NEAR(*first.Duration(), 2.0, 1e-6);
  EXPECT_FLOAT_EQ(first.volume, 0.4f);
  EXPECT_TRUE(first.loop);

  // Enabling a play-on-awake source starts it again; a disabled one refuses Play.
  s->playOnAwake = true;
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(Audio::History().size(), 2u);
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying()) << "deactivating the object stops the sound";
  LogCapture log;
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log.ContainsError("cannot play while disabled"));
}

TEST_F(AudioTest, PlayingAgainCutsTheSoundOffAndStartsOver) {
  auto* s = Source("Victory", 1.f, false);
  s->Play();
  Frames(30);
  s->Play();
  ASSERT_EQ(Audio::History().size(), 2u);
  ASSERT_TRUE(Audio::History()[0].stoppedAt);
  EXPECT_NEAR(*Audio::History()[0].Duration(), 0.5, 1e-6);
  Frames(59);
  EXPECT_TRUE(s->isPlaying()) << "the second play runs its full second";
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
}

TEST(AudioClips, ShippedSoundsReadTheirLengthsFromTheirHeaders) {
  Assets::SetRoot(DF_SOURCE_ASSETS);
  AudioClip::ClearCache();
  struct Case {
    const char* path;
    float min, max;
  };
  for (const Case c : {Case{"Sounds/Tap", 0.05f, 0.2f}, Case{"Sounds/PencilScratch", 1.f, 3.f}, Case{"Sounds/Music", 20, 60}}) {
    auto clip = AudioClip::Load(c.path);
    ASSERT_TRUE(clip) << c.path;
    EXPECT_EQ(clip->name(), c.path);
    EXPECT_GE(clip->length(), c.min) << c.path;
    EXPECT_LE(clip->length(), c.max) << c.path;
    EXPECT_EQ(clip->frequency(), 44100) << c.path;
  }
}

TEST(AudioClips, MissingOrBrokenFilesAreLoggedAndGiveNoClip) {
  const auto dir = std::filesystem::temp_directory_path() / ("df_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Sounds");
  std::ofstream(dir / "Sounds/Broken.ogg") << "OggS but not really a vorbis stream";
  std::ofstream(dir / "Sounds/Short.wav") << "RIFF";
  Assets::SetRoot(dir);
  AudioClip::ClearCache();
  LogCapture log;
  for (const char* path : {"Sounds/Broken", "Sounds/Short", "Sounds/Nothing", "../Sounds/Tap"})
    EXPECT_FALSE(AudioClip::Load(path)) << path;
  EXPECT_EQ(log.ErrorCount(), 4);
  std::filesystem::remove_all(dir);
  Assets::SetRoot(DF_SOURCE_ASSETS);
}

// ctest runs with SDL_AUDIODRIVER=dummy: the real mixer path opens, decodes and plays.
// While another app has the audio every voice holds where it is, a sound started meanwhile
// holds at its start, and both go on for the rest of their length afterwards.
TEST_F(AudioTest, PausedSoundsHoldTheirPlaceAndGoOnAfterwards) {
  auto* tap = Source("Tap", 0.25f, false);
  auto* chime = Source("Chime", 0.25f, false);
  tap->Play();
  Frames(6);
  Audio::SetPaused(true);
  EXPECT_TRUE(Audio::Paused());
  chime->Play();
  Frames(60);
  EXPECT_TRUE(tap->isPlaying()) << "a paused sound does not run out";
  EXPECT_TRUE(chime->isPlaying());
  Audio::SetPaused(false);
  Frames(8);
  EXPECT_TRUE(tap->isPlaying());
  Frames(1);  // 6 + 9 frames = 0.25 s sounded
  EXPECT_FALSE(tap->isPlaying());
  Frames(5);
  EXPECT_TRUE(chime->isPlaying());
  Frames(1);
  EXPECT_FALSE(chime->isPlaying());
  EXPECT_EQ(Audio::History().size(), 2u) << "nothing started over";
}

TEST_F(AudioTest, MixerOpensOnTheDummyDriverAndReopensForANewChunkSize) {
  if (!getenv("SDL_AUDIODRIVER")) GTEST_SKIP() << "run with SDL_AUDIODRIVER=dummy";
  ASSERT_TRUE(Audio::Open(true)) << "no mixer on the dummy driver";
  EXPECT_EQ(Audio::BackendName(), "SDL_mixer (dummy)");
  auto* s = GameObject::Create("Pencil")->AddComponent<AudioSource>();
  s->SetClip(AudioClip::Load("Sounds/PencilScratch"));
  s->SetLoop(true);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->SetMute(true);
  EXPECT_TRUE(s->isPlaying()) << "muted sources go on playing";
  Audio::SetPaused(true);
  EXPECT_TRUE(s->isPlaying()) << "paused sources too";
  Audio::SetPaused(false);

  AudioConfig c = Audio::Configuration();
  c.dspBufferSize = 2048;
  EXPECT_TRUE(Audio::Reset(c));
  EXPECT_EQ(Audio::Configuration().dspBufferSize, 2048);
  EXPECT_FALSE(s->isPlaying()) << "reopening the device stops what played";
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
}

// The music (a long loop) streams from its file: it plays, pauses, changes volume and stops like
// any voice; a second long loop while the stream is taken plays decoded beside it.
TEST_F(AudioTest, ALongLoopStreamsAndBehavesLikeAnyVoice) {
  if (!getenv("SDL_AUDIODRIVER")) GTEST_SKIP() << "run with SDL_AUDIODRIVER=dummy";
  ASSERT_TRUE(Audio::Open(true)) << "no mixer on the dummy driver";
  auto music = AudioClip::Load("Sounds/Music");
  ASSERT_TRUE(music);
  ASSERT_GE(music->length(), Audio::STREAM_SECONDS);
  const VoiceId first = Audio::Play(music, 0.5f, true, false, "Music");
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(Audio::IsPlaying(first));
  const VoiceId second = Audio::Play(music, 1.f, true, false, "Music2");
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(Audio::IsPlaying(first)) << "the stream keeps its first voice";
  EXPECT_TRUE(Audio::IsPlaying(second));
  Audio::SetVolume(first, 0.2f, true);
  Audio::SetPaused(true);
  Frames(3);
  EXPECT_TRUE(Audio::IsPlaying(first)) << "paused counts as playing";
  Audio::SetPaused(false);
  Audio::Stop(first);
  EXPECT_FALSE(Audio::IsPlaying(first));
  EXPECT_TRUE(Audio::IsPlaying(second));
  const VoiceId third = Audio::Play(music, 1.f, true, false, "Music3");
  EXPECT_TRUE(Audio::IsPlaying(third)) << "the stream is free again";
  EXPECT_FALSE(Audio::IsPlaying(first)) << "a stopped voice stays stopped when the stream plays again";
  Audio::Stop(third);
  Audio::Stop(second);
  EXPECT_FALSE(Audio::IsPlaying(third));
  EXPECT_FALSE(Audio::IsPlaying(second));
  EXPECT_EQ(Audio::History().size(), 3u);
}

// Sets an environment variable for the test's lifetime (SDL reads its drivers from there).
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::string& value) : _name(name) {
    if (const char* old = getenv(name)) _old = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (_old) setenv(_name, _old->c_str(), 1);
    else unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

// Opened in the background, the mixer takes over the music asked for before it was there, at the
// volume and mute set meanwhile; a sound played once meanwhile stays silent but keeps its time.
TEST_F(AudioTest, ABackgroundOpenStartsTheMusicAskedForBeforeItWasReady) {
  struct Case {
    bool muted;
    bool audible;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.muted ? "muted meanwhile" : "audible");
    const auto raw = std::filesystem::temp_directory_path() / ("df_audio_" + std::to_string(getpid()) + ".raw");
    EnvOverride driver("SDL_AUDIODRIVER", "disk"), file("SDL_DISKAUDIOFILE", raw.string());
    Audio::OpenInBackground();
    ASSERT_TRUE(Audio::Opening());
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->playOnAwake = false;
    music->SetClip(AudioClip::Load("Sounds/Music"));
    music->SetLoop(true);
    music->Play();
    music->SetVolume(0.8f);
    music->SetMute(c.muted);
    auto* tap = Source("Tap", 0.25f, false);
    tap->Play();
    EXPECT_FALSE(Audio::HasDevice()) << "not taken over before Poll";
    Audio::WaitOpened();
    EXPECT_FALSE(Audio::Opening());
    ASSERT_EQ(Audio::BackendName(), "SDL_mixer (disk)");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(tap->isPlaying());
    Frames(15);
    EXPECT_FALSE(tap->isPlaying()) << "the silent tap ends on time";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the disk driver writes in real time
    EXPECT_TRUE(music->isPlaying());
    Audio::Close();
    const int peak = test::PeakOfRawAudio(raw);
    std::filesystem::remove(raw);
    if (c.audible) EXPECT_GT(peak, 1000) << "the music was written";
    else EXPECT_EQ(peak, 0) << "mute set while opening holds";
    GameObject::Destroy(music->gameObject());
    GameObject::Destroy(tap->gameObject());
    Frames(1);
  }
}

// Without the mixer's library the game plays on silently, with one error naming the file.
TEST_F(AudioTest, AMissingMixerLibraryLeavesTheOutputSilentWithOneError) {
  LogCapture log;
  Audio::SetMixerLibrary("libdf-no-such-mixer.so.0");
  Audio::OpenInBackground();
  auto* music = Source("Music", 30.f, true);
  music->Play();
  Frames(2);
  while (!Audio::Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Audio::HasDevice());
  EXPECT_EQ(Audio::BackendName(), "silent");
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.ContainsError("libdf-no-such-mixer.so.0")) << "the file is named";
  EXPECT_TRUE(music->isPlaying()) << "the silent loop keeps its time";
  auto* tap = Source("Tap", 0.25f, false);
  tap->Play();
  Frames(15);
  EXPECT_FALSE(tap->isPlaying());
  EXPECT_FALSE(Audio::Open(true)) << "the direct open fails the same way";
  EXPECT_EQ(log.ErrorCount(), 2);
  Audio::SetMixerLibrary("");
}

}  // namespace
}  // namespace df
