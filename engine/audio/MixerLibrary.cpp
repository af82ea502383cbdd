#include "engine/audio/MixerLibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace df {
namespace {

struct Opened {
  std::unique_ptr<MixerLibrary> library;  // null when it could not be opened
  std::string error;
};

template <typename F>
void Resolve(void* handle, const char* name, F& out, std::string* missing) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  if (!out && missing->empty()) *missing = name;
}

Opened Load(const std::string& file) {
  Opened o;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    o.error = "cannot load " + file + (why ? std::string(" (") + why + ")" : std::string());
    return o;
  }
  auto lib = std::make_unique<MixerLibrary>();
  std::string missing;
  Resolve(handle, "Mix_Init", lib->Init, &missing);
  Resolve(handle, "Mix_Quit", lib->Quit, &missing);
  Resolve(handle, "Mix_OpenAudio", lib->OpenAudio, &missing);
  Resolve(handle, "Mix_CloseAudio", lib->CloseAudio, &missing);
  Resolve(handle, "Mix_AllocateChannels", lib->AllocateChannels, &missing);
  Resolve(handle, "Mix_LoadWAV", lib->LoadWAV, &missing);
  Resolve(handle, "Mix_FreeChunk", lib->FreeChunk, &missing);
  Resolve(handle, "Mix_LoadMUS", lib->LoadMUS, &missing);
  Resolve(handle, "Mix_FreeMusic", lib->FreeMusic, &missing);
  Resolve(handle, "Mix_PlayMusic", lib->PlayMusic, &missing);
  Resolve(handle, "Mix_HaltMusic", lib->HaltMusic, &missing);
  Resolve(handle, "Mix_PlayingMusic", lib->PlayingMusic, &missing);
  Resolve(handle, "Mix_VolumeMusic", lib->VolumeMusic, &missing);
  Resolve(handle, "Mix_PauseMusic", lib->PauseMusic, &missing);
  Resolve(handle, "Mix_ResumeMusic", lib->ResumeMusic, &missing);
  Resolve(handle, "Mix_PlayChannel", lib->PlayChannel, &missing);
  Resolve(handle, "Mix_HaltChannel", lib->HaltChannel, &missing);
  Resolve(handle, "Mix_Playing", lib->Playing, &missing);
  Resolve(handle, "Mix_Volume", lib->Volume, &missing);
  Resolve(handle, "Mix_Pause", lib->Pause, &missing);
  Resolve(handle, "Mix_Resume", lib->Resume, &missing);
  if (!missing.empty()) {
    // Too old a library (Mix_LoadWAV and Mix_PlayChannel became functions in 2.6).
    o.error = file + " has no " + missing;
    dlclose(handle);
    return o;
  }
  o.library = std::move(lib);
  return o;
}

}  // namespace

const MixerLibrary* MixerLibrary::Open(const std::string& file, std::string* error) {
  static std::mutex mutex;
  static std::map<std::string, Opened> opened;
  std::lock_guard lock(mutex);
  auto it = opened.find(file);
  if (it == opened.end()) it = opened.emplace(file, Load(file)).first;
  if (!it->second.library && error) *error = it->second.error;
  return it->second.library.get();
}

}  // namespace df
