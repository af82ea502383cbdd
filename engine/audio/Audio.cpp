#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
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
};

struct AudioState {
  AudioConfig config;
  bool device = false;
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
  if (v.streamed) return s.streamOwner == id && Mix_PlayingMusic() != 0;
  if (v.channel < 0) return SilentPlaying(v);
  return static_cast<size_t>(v.channel) < s.channelOwner.size() && s.channelOwner[v.channel] == id &&
         Mix_Playing(v.channel) != 0;
}

// Finished voices are forgotten now and then; their ids then read as not playing.
void Prune() {
  auto& s = S();
  if (s.voices.size() < 256) return;
  std::erase_if(s.voices, [](const auto& kv) { return !VoicePlaying(kv.first, kv.second); });
}

void CloseDevice() {
  auto& s = S();
  if (!s.device) return;
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : s.chunks) Mix_FreeChunk(chunk);
  s.chunks.clear();
  Mix_HaltMusic();
  if (s.stream) Mix_FreeMusic(s.stream);
  s.stream = nullptr;
  s.streamFile.clear();
  s.streamOwner = 0;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.device = false;
  s.driver.clear();
  s.channelOwner.clear();
  for (auto& [id, v] : s.voices) v.stopped = true;
}

bool OpenDevice(const AudioConfig& c) {
  auto& s = S();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Error(std::string("Audio: no audio device (") + SDL_GetError() + "); sounds are silent");
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(c.sampleRate, MIX_DEFAULT_FORMAT, c.channels, c.dspBufferSize) != 0) {
    Log::Error(std::string("Audio: the mixer did not open (") + Mix_GetError() + "); sounds are silent");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const int n = Mix_AllocateChannels(std::max(1, c.voices));
  s.channelOwner.assign(static_cast<size_t>(n), 0);
  s.device = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  s.driver = driver ? driver : "?";
  Log::Info("Audio: SDL_mixer on '" + s.driver + "', " + std::to_string(c.sampleRate) + " Hz, " +
            std::to_string(c.dspBufferSize) + "-sample chunks, " + std::to_string(n) + " voices");
  return true;
}

Mix_Chunk* ChunkOf(const AudioClip& clip) {
  auto& s = S();
  const std::string key = clip.file().string();
  if (key.empty()) return nullptr;
  if (auto it = s.chunks.find(key); it != s.chunks.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
  if (!chunk) Log::Error("Audio: cannot decode '" + key + "': " + Mix_GetError());
  s.chunks[key] = chunk;  // a failure is remembered too: logged once
  return chunk;
}

// Streams a long looping clip on the mixer's one music stream, when it is free; false: play it
// as a decoded chunk instead.
bool StartStream(const AudioClip& clip, float volume, bool muted) {
  auto& s = S();
  const std::string file = clip.file().string();
  if (file.empty() || clip.length() < Audio::STREAM_SECONDS) return false;
  if (s.streamOwner != 0 && Mix_PlayingMusic()) return false;
  if (s.streamFile != file) {
    Mix_HaltMusic();
    if (s.stream) Mix_FreeMusic(s.stream);
    s.stream = Mix_LoadMUS(file.c_str());
    s.streamFile = s.stream ? file : std::string();
    if (!s.stream) return false;  // the chunk path says why, if it fails too
  }
  Mix_VolumeMusic(MixVolume(volume, muted));
  if (Mix_PlayMusic(s.stream, -1) != 0) return false;
  if (s.paused) Mix_PauseMusic();
  return true;
}

int StartChannel(Mix_Chunk* chunk, bool loop) {
  auto& s = S();
  int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0) {
    // Every voice busy: make room rather than drop the sound.
    const int n = Mix_AllocateChannels(static_cast<int>(s.channelOwner.size()) * 2);
    s.channelOwner.resize(static_cast<size_t>(n), 0);
    ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  }
  return ch;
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
  return device && OpenDevice(config);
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
  const bool hadDevice = s.device;
  CloseDevice();
  s.config = config;
  if (hadDevice) OpenDevice(config);
  return s.device;
}

VoiceId Audio::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop, bool muted,
                    const std::string& sourceName) {
  if (!clip) return 0;
  auto& s = S();
  Prune();
  Voice v;
  if (s.device && loop && StartStream(*clip, volume, muted)) {
    v.streamed = true;
  } else if (s.device) {
    Mix_Chunk* chunk = ChunkOf(*clip);
    if (!chunk) return 0;
    v.channel = StartChannel(chunk, loop);
    if (v.channel < 0) {
      Log::Error(std::string("Audio: cannot play '") + clip->name() + "': " + Mix_GetError());
      return 0;
    }
    Mix_Volume(v.channel, MixVolume(volume, muted));
    if (s.paused) Mix_Pause(v.channel);
  }
  const VoiceId id = s.nextVoice++;
  if (v.channel >= 0) s.channelOwner[static_cast<size_t>(v.channel)] = id;
  if (v.streamed) s.streamOwner = id;
  v.start = s.paused ? s.pausedAt : Now();
  v.length = clip->length();
  v.loop = loop;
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
    if (v.channel >= 0) Mix_HaltChannel(v.channel);
    if (v.streamed) Mix_HaltMusic();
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
  if (it->second.channel >= 0) Mix_Volume(it->second.channel, MixVolume(volume, muted));
  if (it->second.streamed) Mix_VolumeMusic(MixVolume(volume, muted));
}

void Audio::SetPaused(bool paused) {
  auto& s = S();
  if (paused == s.paused) return;
  if (paused) {
    s.pausedAt = Now();
    if (s.device) {
      Mix_Pause(-1);
      Mix_PauseMusic();
    }
  } else {
    const double held = Now() - s.pausedAt;
    for (auto& [id, v] : s.voices)
      if (v.channel < 0 && !v.streamed) v.start += held;
    if (s.device) {
      Mix_Resume(-1);
      Mix_ResumeMusic();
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
