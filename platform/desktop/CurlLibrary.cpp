#include "platform/desktop/CurlLibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace df {
namespace {

struct Opened {
  std::unique_ptr<CurlLibrary> library;  // null when it could not be opened
  std::string error;
};

template <typename F>
bool Resolve(void* handle, const char* name, F& out, std::string* missing) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  if (!out && missing->empty()) *missing = name;
  return out != nullptr;
}

Opened Load(const std::string& file) {
  Opened o;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    o.error = "cannot load " + file + (why ? std::string(" (") + why + ")" : std::string());
    return o;
  }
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
    o.error = file + " has no " + missing;
    dlclose(handle);
    return o;
  }
  if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    o.error = file + " did not initialise";
    return o;  // kept open: a half-initialised library is not unloaded under its own feet
  }
  o.library = std::move(lib);
  return o;
}

}  // namespace

const CurlLibrary* CurlLibrary::Open(const std::string& file, std::string* error) {
  // curl_global_init is not thread-safe, and a library once loaded stays: one attempt per name.
  static std::mutex mutex;
  static std::map<std::string, Opened> opened;
  std::lock_guard lock(mutex);
  auto it = opened.find(file);
  if (it == opened.end()) it = opened.emplace(file, Load(file)).first;
  if (!it->second.library && error) *error = it->second.error;
  return it->second.library.get();
}

}  // namespace df
