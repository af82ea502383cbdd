/*
 * Finds asset files under a root folder, parses them as JSON and caches prefabs by path.
 * LoadPrefab does this at once. LoadPrefabAsync parses on another thread and queues a Pending
 * entry, which PumpAsync later turns into a cached prefab on the calling side, so the cache itself
 * is not touched by the worker. Changing the root or clearing the cache first cancels what is
 * queued.
 */
#include "engine/assets/Assets.h"

#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/Log.h"
#include "engine/core/Wake.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace df {
namespace {
struct Pending {
  std::string path;
  std::shared_ptr<AsyncLoad<Prefab>> handle;
  std::future<std::optional<Json>> parsed;
  int64_t frame;
};
struct AssetState {
  std::filesystem::path root = "assets";
  std::map<std::string, std::shared_ptr<const Prefab>, std::less<>> prefabs;
  std::vector<Pending> pending;
};
// Made on first use and not freed, so it can still be reached while other statics are destroyed at
// exit.
AssetState& S() {
  static AssetState* s = new AssetState();
  return *s;
}

// Accepts "Anims/ErrorFlash" but refuses "/a", "a//b", "a/", "../a" and anything with a backslash
// or a null character.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= lets a trailing slash through to one more round, where the empty part is refused.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::optional<Json> ParseFile(const std::filesystem::path& file, const std::string& path, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "Asset '" + path + "': cannot read " + file.string();
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return Json::parse(ss.str());
  } catch (const std::exception& e) {
    *error = "Asset '" + path + "': malformed JSON: " + e.what();
    return std::nullopt;
  }
}
}  // namespace

void Assets::SetRoot(const std::filesystem::path& root) {
  CancelPending();
  S().root = root;
  S().prefabs.clear();
}

const std::filesystem::path& Assets::Root() { return S().root; }

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path, std::initializer_list<const char*> exts) {
  if (!SafeRelative(path)) return std::nullopt;
  for (const char* ext : exts) {
    auto file = S().root / (std::string(path) + ext);
    std::error_code ec;
    // The first extension that matches wins. With the error code, a failed lookup counts as not
    // found instead of throwing.
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

bool Assets::Exists(std::string_view path) { return Resolve(path, {".json", ".png", ".svg"}).has_value(); }

std::optional<Json> Assets::LoadJson(std::string_view path, bool logMissing) {
  if (!SafeRelative(path)) {
    Log::Error("Asset path '" + std::string(path) + "' is not a path inside the assets folder");
    return std::nullopt;
  }
  auto file = Resolve(path, {".json"});
  if (!file) {
    // logMissing silences only this message; a bad path or malformed JSON is still logged.
    if (logMissing) Log::Error("Asset '" + std::string(path) + "' not found");
    return std::nullopt;
  }
  std::string error;
  auto j = ParseFile(*file, std::string(path), &error);
  if (!j) Log::Error(error);
  return j;
}

std::shared_ptr<const Prefab> Assets::LoadPrefab(std::string_view path) {
  auto& s = S();
  if (auto it = s.prefabs.find(path); it != s.prefabs.end()) return it->second;
  auto j = LoadJson(path, false);
  // A failure is not cached, so a later call looks at the disk again.
  if (!j) return nullptr;
  auto p = std::make_shared<const Prefab>(std::string(path), std::move(*j));
  s.prefabs.emplace(std::string(path), p);
  return p;
}

std::shared_ptr<AsyncLoad<Prefab>> Assets::LoadPrefabAsync(std::string_view path) {
  auto handle = std::make_shared<AsyncLoad<Prefab>>();
  Pending p{std::string(path), handle, {}, Time::frameCount};
  auto& s = S();
  if (auto it = s.prefabs.find(path); it != s.prefabs.end()) {
    std::promise<std::optional<Json>> ready;
    // The empty result is not a failure here: PumpAsync looks in the cache before it looks at the
    // parsed JSON.
    ready.set_value(std::nullopt);
    p.parsed = ready.get_future();
  } else if (auto file = Resolve(path, {".json"})) {
    std::string name(path);
    // The task works on its own copies of the file path and name. Its error text is dropped
    // because PumpAsync parses a broken file again to log it.
    p.parsed = std::async(std::launch::async, [f = *file, name]() -> std::optional<Json> {
      std::string error;
      auto j = ParseFile(f, name, &error);
      return j;
    });
  } else {
    std::promise<std::optional<Json>> none;
    none.set_value(std::nullopt);
    p.parsed = none.get_future();
  }
  s.pending.push_back(std::move(p));
  return handle;
}

void Assets::PumpAsync() {
  auto& s = S();
  // A load in progress is handed over by a later frame.
  if (!s.pending.empty()) Wake::Soon();
  for (size_t i = 0; i < s.pending.size();) {
    auto& p = s.pending[i];
    // Even a cached prefab is not handed over in the frame it was asked for, so callers see the
    // same order of events either way.
    if (p.frame >= Time::frameCount ||
        p.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    auto j = p.parsed.get();
    // LoadPrefab may have cached the same path in the meantime; its object is kept, so both
    // callers share one prefab.
    if (auto it = s.prefabs.find(p.path); it != s.prefabs.end()) {
      p.handle->asset = it->second;
    } else if (j) {
      auto pf = std::make_shared<const Prefab>(p.path, std::move(*j));
      s.prefabs.emplace(p.path, pf);
      p.handle->asset = pf;
    } else if (Resolve(p.path, {".json"})) {
      // Exists but does not parse: say why, on the main thread.
      LoadJson(p.path);
    }
    p.handle->isDone = true;
    // The next entry moves into slot i, so i is not advanced.
    s.pending.erase(s.pending.begin() + static_cast<long>(i));
  }
}

std::optional<std::filesystem::path> Assets::PicturePath(std::string_view path) {
  return Resolve(path, {".png", ".svg"});
}

void Assets::ClearCache() {
  // A load still in flight would put what it read back into the cache afterwards.
  CancelPending();
  S().prefabs.clear();
}

void Assets::CancelPending() {
  // Futures from std::async wait for their task when destroyed, so this returns only after running
  // reads have ended. Their results are thrown away and each asset stays as it was.
  auto pending = std::move(S().pending);
  S().pending.clear();
  for (auto& p : pending) p.handle->isDone = true;  // nothing found; waiting on it ends
}

DF_WORLD_PART(Assets, WorldStage::Engine) { Assets::ClearCache(); }

}  // namespace df
