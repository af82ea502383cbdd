#pragma once
// SDL2_mixer, opened with dlopen instead of linked: with its codecs and sound-server clients it
// is some twenty-five shared objects, which the first frame does not need. The header is used
// for its types only.
#include <SDL_mixer.h>

#include <string>

namespace df {

/// The mixer calls the audio output makes, resolved from the shared library.
struct MixerLibrary {
  int (*Init)(int flags) = nullptr;
  void (*Quit)() = nullptr;
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunksize) = nullptr;
  void (*CloseAudio)() = nullptr;
  int (*AllocateChannels)(int numchans) = nullptr;
  Mix_Chunk* (*LoadWAV)(const char* file) = nullptr;
  void (*FreeChunk)(Mix_Chunk* chunk) = nullptr;
  Mix_Music* (*LoadMUS)(const char* file) = nullptr;
  void (*FreeMusic)(Mix_Music* music) = nullptr;
  int (*PlayMusic)(Mix_Music* music, int loops) = nullptr;
  int (*HaltMusic)() = nullptr;
  int (*PlayingMusic)() = nullptr;
  int (*VolumeMusic)(int volume) = nullptr;
  void (*PauseMusic)() = nullptr;
  void (*ResumeMusic)() = nullptr;
  int (*PlayChannel)(int channel, Mix_Chunk* chunk, int loops) = nullptr;
  int (*HaltChannel)(int channel) = nullptr;
  int (*Playing)(int channel) = nullptr;
  int (*Volume)(int channel, int volume) = nullptr;
  void (*Pause)(int channel) = nullptr;
  void (*Resume)(int channel) = nullptr;

  /// The library of that file name, opened once per process and name and kept open; null with
  /// the reason when it cannot be opened or lacks a call (any thread).
  static const MixerLibrary* Open(const std::string& file, std::string* error);
  static constexpr const char* DEFAULT_FILE = "libSDL2_mixer-2.0.so.0";
};

}  // namespace df
