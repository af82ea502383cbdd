#pragma once
// A shared library opened at run time (dlopen) instead of linked: loaded once per process and
// file name, kept open, its calls resolved into a table.
#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace df::shared_library {

/// Opens the file; null with the reason in `error`.
inline void* Load(const std::string& file, std::string* error) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = "cannot load " + file + (why ? std::string(" (") + why + ")" : std::string());
  }
  return handle;
}

/// Resolves one call; the first name missing goes to `missing`.
template <typename F>
void Resolve(void* handle, const char* name, F& out, std::string* missing) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  if (!out && missing->empty()) *missing = name;
}

/// The table `make(file, &error)` builds, made once per file name (any thread: one at a time) and
/// kept; null with the reason when it failed.
template <typename Table, typename Make>
const Table* Once(const std::string& file, std::string* error, Make make) {
  struct Made {
    std::unique_ptr<Table> table;
    std::string error;
  };
  static std::mutex mutex;
  static std::map<std::string, Made> made;
  std::lock_guard lock(mutex);
  auto it = made.find(file);
  if (it == made.end()) {
    Made m;
    m.table = make(file, &m.error);
    it = made.emplace(file, std::move(m)).first;
  }
  if (!it->second.table && error) *error = it->second.error;
  return it->second.table.get();
}

}  // namespace df::shared_library
