#include "platform/desktop/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace df {
namespace {

std::unique_ptr<CurlLibrary> Load(const std::string& file, std::string* error) {
  using shared_library::Resolve;
  void* handle = shared_library::Load(file, error);
  if (!handle) return nullptr;
  auto lib = std::make_unique<CurlLibrary>();
  std::string missing;
  Resolve(handle, "curl_global_init", lib->global_init, &missing);
  Resolve(handle, "curl_multi_init", lib->multi_init, &missing);
  Resolve(handle, "curl_multi_cleanup", lib->multi_cleanup, &missing);
  Resolve(handle, "curl_multi_wakeup", lib->multi_wakeup, &missing);
  Resolve(handle, "curl_multi_add_handle", lib->multi_add_handle, &missing);
  Resolve(handle, "curl_multi_remove_handle", lib->multi_remove_handle, &missing);
  Resolve(handle, "curl_multi_perform", lib->multi_perform, &missing);
  Resolve(handle, "curl_multi_info_read", lib->multi_info_read, &missing);
  Resolve(handle, "curl_multi_poll", lib->multi_poll, &missing);
  Resolve(handle, "curl_easy_init", lib->easy_init, &missing);
  Resolve(handle, "curl_easy_setopt", lib->easy_setopt, &missing);
  Resolve(handle, "curl_easy_getinfo", lib->easy_getinfo, &missing);
  Resolve(handle, "curl_easy_strerror", lib->easy_strerror, &missing);
  Resolve(handle, "curl_easy_cleanup", lib->easy_cleanup, &missing);
  if (!missing.empty()) {
    // Too old a library (curl_multi_wakeup and curl_multi_poll came with 7.68).
    *error = file + " has no " + missing;
    dlclose(handle);
    return nullptr;
  }
  if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    // Kept open: a half-initialised library is not unloaded under its own feet.
    *error = file + " did not initialise";
    return nullptr;
  }
  return lib;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(const std::string& file, std::string* error) {
  // curl_global_init is not thread-safe, and a library once loaded stays: one attempt per name.
  return shared_library::Once<CurlLibrary>(file, error, Load);
}

}  // namespace df
