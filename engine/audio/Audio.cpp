#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"
#include "engine/core/World.h"

namespace df {
namespace {

struct Voice {
  int channel = -1;  // mixer channel; -1 on the silent backend and for the music stream
  bool streamed = false;  // the mixer's music stream, decoded as it plays
  uint64_t play = 0;  // number of its history record
  double start = 0;
  float length = 0;
  bool loop = false;
  bool stopped = false;
  // Kept while the mixer is still opening, to start a loop on it once it is there.
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;
  bool muted = false;
};

// What opening the device found; made off the main thread by a background open.
struct Opening {
  const MixerLibrary* mix = nullptr;
  bool device = false;
  int voices = 0;
  std::string driver;
  std::string error;  // why it is silent
};

// A background open: the worker loads the library and opens the device, the main thread takes
// the result over (Audio::Poll).
struct Worker {
  std::thread thread;
  std::atomic<bool> done{false};
  Opening result;
  double ms = 0;  // how long the worker took
};

struct AudioState {
  AudioConfig config;
  const MixerLibrary* mix = nullptr;
  bool device = false;
  std::unique_ptr<Worker> worker;  // a background open not yet taken over
  std::string library = MixerLibrary::DEFAULT_FILE;
  std::string driver;
  std::map<VoiceId, Voice> voices;
  VoiceId nextVoice = 1;
  std::vector<VoiceId> channelOwner;  // mixer channel -> voice sounding on it
  // A long loop (the music) is streamed: decoding all of it first would hold up the start.
  Mix_Music* stream = nullptr;
  std::string streamFile;
  VoiceId streamOwner = 0;
  std::map<std::string, Mix_Chunk*> chunks;  // decoded clips by file
  std::deque<AudioPlay> history;
  uint64_t plays = 0;        // records ever made
  uint64_t historyBase = 0;  // records dropped from the front
  bool paused = false;
  double pausedAt = 0;
};
AudioState& S() {
  static auto* s = new AudioState();
  return *s;
}

const MixerLibrary& Mix() { return *S().mix; }

double Now() { return Time::realtimeSinceStartup.Peek(); }

AudioPlay* Record(uint64_t play) {
  auto& s = S();
  if (play < s.historyBase || play - s.historyBase >= s.history.size()) return nullptr;
  return &s.history[play - s.historyBase];
}

int MixVolume(float volume, bool muted) {
  return muted ? 0 : static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

// A paused silent voice is held at the moment of the pause; SetPaused(false) moves its start on.
bool SilentPlaying(const Voice& v) {
  const double now = S().paused ? S().pausedAt : Now();
  return !v.stopped && (v.loop || now < v.start + v.length);
}

bool VoicePlaying(VoiceId id, const Voice& v) {
  auto& s = S();
  if (v.stopped) return false;
  if (v.streamed) return s.streamOwner == id && Mix().PlayingMusic() != 0;
  if (v.channel < 0) return SilentPlaying(v);
  return static_cast<size_t>(v.channel) < s.channelOwner.size() && s.channelOwner[v.channel] == id &&
         Mix().Playing(v.channel) != 0;
}

// Finished voices are forgotten now and then; their ids then read as not playing.
void Prune() {
  auto& s = S();
  if (s.voices.size() < 256) return;
  std::erase_if(s.voices, [](const auto& kv) { return !VoicePlaying(kv.first, kv.second); });
}

void FinishOpening();

void CloseDevice() {
  auto& s = S();
  FinishOpening();
  if (!s.device) return;
  Mix().HaltChannel(-1);
  for (auto& [file, chunk] : s.chunks) Mix().FreeChunk(chunk);
  s.chunks.clear();
  Mix().HaltMusic();
  if (s.stream) Mix().FreeMusic(s.stream);
  s.stream = nullptr;
  s.streamFile.clear();
  s.streamOwner = 0;
  Mix().CloseAudio();
  Mix().Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.device = false;
  s.driver.clear();
  s.channelOwner.clear();
  for (auto& [id, v] : s.voices) v.stopped = true;
}

// Loads the library and opens the device: no audio state is touched, so any thread may run it
// while the main thread has not started SDL's audio otherwise.
Opening OpenDevice(const AudioConfig& c, const std::string& library) {
  Opening o;
  o.mix = MixerLibrary::Open(library, &o.error);
  if (!o.mix) return o;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    o.error = std::string("no audio device (") + SDL_GetError() + ")";
    return o;
  }
  o.mix->Init(MIX_INIT_OGG);
  if (o.mix->OpenAudio(c.sampleRate, MIX_DEFAULT_FORMAT, c.channels, c.dspBufferSize) != 0) {
    o.error = std::string("the mixer did not open (") + SDL_GetError() + ")";
    o.mix->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return o;
  }
  o.voices = o.mix->AllocateChannels(std::max(1, c.voices));
  const char* driver = SDL_GetCurrentAudioDriver();
  o.driver = driver ? driver : "?";
  o.device = true;
  return o;
}

bool StartOnMixer(VoiceId id, Voice& v);

// The main thread takes an opened device over; loops asked for meanwhile (the music) start on it
// now, one-shot sounds asked for meanwhile stay silent: they would come late.
bool Adopt(const Opening& o) {
  auto& s = S();
  if (!o.device) {
    Log::Error("Audio: " + o.error + "; sounds are silent");
    return false;
  }
  const AudioConfig& c = s.config;
  s.mix = o.mix;
  s.channelOwner.assign(static_cast<size_t>(o.voices), 0);
  s.device = true;
  s.driver = o.driver;
  Log::Info("Audio: SDL_mixer on '" + s.driver + "', " + std::to_string(c.sampleRate) + " Hz, " +
            std::to_string(c.dspBufferSize) + "-sample chunks, " + std::to_string(o.voices) + " voices");
  for (auto& [id, v] : s.voices) {
    if (v.loop && !v.stopped && v.clip) StartOnMixer(id, v);
    v.clip.reset();
  }
  return true;
}

// Waits for a background open and takes its result over.
void FinishOpening() {
  auto& s = S();
  if (!s.worker) return;
  s.worker->thread.join();
  const Opening o = s.worker->result;
  char took[64];
  std::snprintf(took, sizeof took, "Audio: opened in the background in %.1f ms", s.worker->ms);
  Log::Info(took);
  s.worker.reset();
  Adopt(o);
}

Mix_Chunk* ChunkOf(const AudioClip& clip) {
  auto& s = S();
  const std::string key = clip.file().string();
  if (key.empty()) return nullptr;
  if (auto it = s.chunks.find(key); it != s.chunks.end()) return it->second;
  Mix_Chunk* chunk = Mix().LoadWAV(key.c_str());
  if (!chunk) Log::Error("Audio: cannot decode '" + key + "': " + SDL_GetError());
  s.chunks[key] = chunk;  // a failure is remembered too: logged once
  return chunk;
}

// Streams a long looping clip on the mixer's one music stream, when it is free; false: play it
// as a decoded chunk instead.
bool StartStream(const AudioClip& clip, float volume, bool muted) {
  auto& s = S();
  const std::string file = clip.file().string();
  if (file.empty() || clip.length() < Audio::STREAM_SECONDS) return false;
  if (s.streamOwner != 0 && Mix().PlayingMusic()) return false;
  if (s.streamFile != file) {
    Mix().HaltMusic();
    if (s.stream) Mix().FreeMusic(s.stream);
    s.stream = Mix().LoadMUS(file.c_str());
    s.streamFile = s.stream ? file : std::string();
    if (!s.stream) return false;  // the chunk path says why, if it fails too
  }
  Mix().VolumeMusic(MixVolume(volume, muted));
  if (Mix().PlayMusic(s.stream, -1) != 0) return false;
  if (s.paused) Mix().PauseMusic();
  return true;
}

int StartChannel(Mix_Chunk* chunk, bool loop) {
  auto& s = S();
  int ch = Mix().PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0) {
    // Every voice busy: make room rather than drop the sound.
    const int n = Mix().AllocateChannels(static_cast<int>(s.channelOwner.size()) * 2);
    s.channelOwner.resize(static_cast<size_t>(n), 0);
    ch = Mix().PlayChannel(-1, chunk, loop ? -1 : 0);
  }
  return ch;
}

// Starts a voice on the mixer; false when it could not (logged).
bool StartOnMixer(VoiceId id, Voice& v) {
  auto& s = S();
  if (v.loop && StartStream(*v.clip, v.volume, v.muted)) {
    v.streamed = true;
    s.streamOwner = id;
    return true;
  }
  Mix_Chunk* chunk = ChunkOf(*v.clip);
  if (!chunk) return false;
  const int channel = StartChannel(chunk, v.loop);
  if (channel < 0) {
    Log::Error(std::string("Audio: cannot play '") + v.clip->name() + "': " + SDL_GetError());
    return false;
  }
  v.channel = channel;
  s.channelOwner[static_cast<size_t>(channel)] = id;
  Mix().Volume(channel, MixVolume(v.volume, v.muted));
  if (s.paused) Mix().Pause(channel);
  return true;
}

}  // namespace

// A new run opens its own output; clips belong to the assets folder of the run.
DF_WORLD_PART(Audio, WorldStage::Engine) {
  Audio::Close();
  Audio::ClearHistory();
  AudioClip::ClearCache();
}

std::optional<double> AudioPlay::Duration() const {
  if (stoppedAt) return std::min<double>(*stoppedAt - start, loop ? *stoppedAt - start : length);
  if (loop) return std::nullopt;
  return length;
}

bool Audio::Open(bool device, const AudioConfig& config) {
  Close();
  S().config = config;
  return device && Adopt(OpenDevice(config, S().library));
}

void Audio::OpenInBackground(const AudioConfig& config) {
  Close();
  auto& s = S();
  s.config = config;
  s.worker = std::make_unique<Worker>();
  Worker* w = s.worker.get();
  w->thread = std::thread([w, config, library = s.library] {
    const auto t0 = std::chrono::steady_clock::now();
    w->result = OpenDevice(config, library);
    w->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    w->done.store(true, std::memory_order_release);
    Wake::Post();  // a still screen waits for input: the music should not
  });
}

bool Audio::Poll() {
  auto& s = S();
  if (!s.worker || !s.worker->done.load(std::memory_order_acquire)) return false;
  FinishOpening();
  return true;
}

bool Audio::Opening() { return S().worker != nullptr; }

void Audio::WaitOpened() { FinishOpening(); }

void Audio::SetMixerLibrary(std::string file) {
  S().library = file.empty() ? std::string(MixerLibrary::DEFAULT_FILE) : std::move(file);
}

void Audio::Close() {
  CloseDevice();
  S().paused = false;
}
bool Audio::HasDevice() { return S().device; }
std::string Audio::BackendName() { return S().device ? "SDL_mixer (" + S().driver + ")" : "silent"; }
AudioConfig Audio::Configuration() { return S().config; }

bool Audio::Reset(const AudioConfig& config) {
  auto& s = S();
  if (config == s.config) return s.device;
  const bool hadDevice = s.device || s.worker;
  CloseDevice();
  s.config = config;
  if (hadDevice) Adopt(OpenDevice(config, s.library));
  return s.device;
}

VoiceId Audio::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop, bool muted,
                    const std::string& sourceName) {
  if (!clip) return 0;
  auto& s = S();
  Prune();
  const VoiceId id = s.nextVoice++;
  Voice v;
  v.clip = clip;
  v.volume = volume;
  v.muted = muted;
  v.loop = loop;
  if (s.device && !StartOnMixer(id, v)) return 0;
  if (!s.worker) v.clip.reset();  // only a voice waiting for the mixer needs it
  v.start = s.paused ? s.pausedAt : Now();
  v.length = clip->length();
  v.play = s.plays++;
  s.history.push_back({clip->name(), sourceName, Time::frameCount, v.start, v.length, volume, loop, muted, {}});
  if (s.history.size() > HISTORY_LIMIT) {
    s.history.pop_front();
    ++s.historyBase;
  }
  s.voices[id] = v;
  return id;
}

void Audio::Stop(VoiceId voice) {
  auto& s = S();
  auto it = s.voices.find(voice);
  if (it == s.voices.end()) return;
  Voice& v = it->second;
  if (VoicePlaying(voice, v)) {
    if (v.channel >= 0) Mix().HaltChannel(v.channel);
    if (v.streamed) Mix().HaltMusic();
    if (auto* r = Record(v.play)) r->stoppedAt = Now();
  }
  if (v.streamed && s.streamOwner == voice) s.streamOwner = 0;
  if (v.channel >= 0 && static_cast<size_t>(v.channel) < s.channelOwner.size() && s.channelOwner[v.channel] == voice)
    s.channelOwner[v.channel] = 0;
  s.voices.erase(it);
}

bool Audio::IsPlaying(VoiceId voice) {
  auto& s = S();
  auto it = s.voices.find(voice);
  return it != s.voices.end() && VoicePlaying(voice, it->second);
}

void Audio::SetVolume(VoiceId voice, float volume, bool muted) {
  auto& s = S();
  auto it = s.voices.find(voice);
  if (it == s.voices.end() || !VoicePlaying(voice, it->second)) return;
  it->second.volume = volume;
  it->second.muted = muted;
  if (it->second.channel >= 0) Mix().Volume(it->second.channel, MixVolume(volume, muted));
  if (it->second.streamed) Mix().VolumeMusic(MixVolume(volume, muted));
}

void Audio::SetPaused(bool paused) {
  auto& s = S();
  if (paused == s.paused) return;
  if (paused) {
    s.pausedAt = Now();
    if (s.device) {
      Mix().Pause(-1);
      Mix().PauseMusic();
    }
  } else {
    const double held = Now() - s.pausedAt;
    for (auto& [id, v] : s.voices)
      if (v.channel < 0 && !v.streamed) v.start += held;
    if (s.device) {
      Mix().Resume(-1);
      Mix().ResumeMusic();
    }
  }
  s.paused = paused;
  Log::Info(paused ? "Audio: paused" : "Audio: resumed");
}

bool Audio::Paused() { return S().paused; }

const std::deque<AudioPlay>& Audio::History() { return S().history; }

void Audio::ClearHistory() {
  auto& s = S();
  s.historyBase += s.history.size();
  s.history.clear();
}

}  // namespace df
