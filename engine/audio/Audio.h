#pragma once
// The audio output. Open() tries SDL2_mixer (opened with dlopen) on the system's audio device;
// OpenInBackground() does the same on a worker thread, so that loading the mixer and its codecs
// does not hold up the first frame. Headless runs, and runs where no device opens (or the mixer
// library is missing), get the silent backend, which plays nothing but keeps time the same way:
// a voice "plays" for its clip's length (or until stopped, when it loops). Both keep a history
// of what played, when and for how long, so tests and tools can check the game's sound.
//
// Audio sources (AudioSource.h) start voices; a voice is a small id with a generation, so the id
// of a finished voice never reads as another one.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace df {

class AudioClip;

/// The output configuration. Changing it (Reset) reopens the device.
struct AudioConfig {
  int sampleRate = 44100;
  int channels = 2;
  /// Samples per mixing chunk. SDL's callback must fill one chunk in time: 64 samples (1.5 ms)
  /// underruns on an ordinary desktop; 1024 (23 ms) is SDL_mixer's own safe value.
  int dspBufferSize = 1024;
  /// Voices that can sound at once (grows on demand).
  int voices = 32;
  bool operator==(const AudioConfig&) const = default;
};

/// One play of a clip, as the history keeps it.
struct AudioPlay {
  std::string clip;    ///< the clip's asset path
  std::string source;  ///< name of the object whose source played it
  int64_t frame = 0;   ///< Time::frameCount when it started
  double start = 0;    ///< Time::realtimeSinceStartup when it started, seconds
  float length = 0;    ///< the clip's length, seconds
  float volume = 1;
  bool loop = false;
  bool muted = false;
  std::optional<double> stoppedAt;  ///< when Stop cut it (or a loop) short
  /// Seconds it sounded: until stopped, else the clip's length; a loop still playing: nullopt.
  std::optional<double> Duration() const;
};

using VoiceId = uint64_t;

class Audio {
 public:
  /// Opens the output. With `device` false, or when SDL or the device fails (logged), the silent
  /// backend is used. Returns true when a real device is open.
  static bool Open(bool device, const AudioConfig& config = {});
  /// Opens the device on a worker thread and returns at once. Until Poll() takes it over the
  /// output is silent; then loops asked for meanwhile (the music) start on the mixer, and sounds
  /// played once stay silent (they would come late). A failure is logged then, once.
  static void OpenInBackground(const AudioConfig& config = {});
  /// Takes a device opened in the background over once it is ready (each frame); true when it
  /// did so now.
  static bool Poll();
  /// A background open has not been taken over yet.
  static bool Opening();
  /// Waits for a background open and takes it over (tests, and anything that needs the device).
  static void WaitOpened();
  /// The mixer's shared library, opened on the next Open (tests name a missing one); empty: the
  /// one the game was built against.
  static void SetMixerLibrary(std::string file);
  /// Stops everything and closes the device; the silent backend remains (and is always there).
  static void Close();
  /// A real mixer and device are open.
  static bool HasDevice();
  /// "SDL_mixer (driver name)" or "silent".
  static std::string BackendName();
  static AudioConfig Configuration();
  /// Reopens the output with a new configuration (voices playing now are stopped); nothing
  /// happens when it equals the current one. Returns HasDevice().
  static bool Reset(const AudioConfig& config);

  /// A looping clip at least this long (the music) is streamed from its file as it plays, on
  /// the mixer's one music stream while that is free; others are decoded whole on first play.
  static constexpr float STREAM_SECONDS = 10.f;
  /// Starts a clip; 0 when nothing could start (no clip, decoding failed: logged).
  static VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop, bool muted,
                      const std::string& sourceName);
  static void Stop(VoiceId voice);
  static bool IsPlaying(VoiceId voice);
  /// Live volume and mute of a playing voice.
  static void SetVolume(VoiceId voice, float volume, bool muted);
  /// Holds every voice where it is (and voices started meanwhile at their start), or lets them
  /// go on: what a phone does while another app, an advert say, has the audio. Paused voices
  /// still count as playing.
  static void SetPaused(bool paused);
  static bool Paused();

  /// The last plays, oldest first (bounded; the oldest go first).
  static const std::deque<AudioPlay>& History();
  static void ClearHistory();
  static constexpr size_t HISTORY_LIMIT = 4096;
};

}  // namespace df
