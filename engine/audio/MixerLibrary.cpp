/*
 * Turns a shared library file into a table of function pointers: the loader opens it, looks up
 * each call by its exported name and hands the table back only when no lookup failed. Open gives
 * that loader to the once-per-name helper, so callers share a const table, or get null with the
 * reason in error.
 */
#include "engine/audio/MixerLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace df {
namespace {

std::unique_ptr<MixerLibrary> Load(const std::string& file, std::string* error) {
  using shared_library::Resolve;
  void* handle = shared_library::Load(file, error);
  if (!handle) return nullptr;
  auto lib = std::make_unique<MixerLibrary>();
  // Gathers the result of all the lookups and is checked once after the last, so a partly filled
  // table is never returned.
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
    *error = file + " has no " + missing;
    dlclose(handle);
    return nullptr;
  }
  // The table does not keep the handle. Nothing here closes it after a successful load, which is
  // what leaves the resolved pointers valid.
  return lib;
}

}  // namespace

const MixerLibrary* MixerLibrary::Open(const std::string& file, std::string* error) {
  return shared_library::Once<MixerLibrary>(file, error, Load);
}

}  // namespace df
