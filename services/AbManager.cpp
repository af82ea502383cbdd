/*
 * Loads assets from bundles, which are plain folders below mainAbPath, and turns templates into
 * instances. Both the direct and the routine-based load go through Find, which has LoadMainAB read
 * the manifest once and register the bundle with its dependencies in abDic, then looks up the
 * asset's file. ReadBundleAsset parses that file and Deliver builds the result. abDic holds file
 * paths rather than contents, so each load reads its file again. ClearAb forgets the bundles and
 * the manifest, and the next load starts over.
 */
#include "services/AbManager.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "platform/Platform.h"

namespace df {
namespace fs = std::filesystem;

namespace {
constexpr const char* LOG = "AbManager: ";

// One of these keys at the top level is enough. A data file that happens to have a "children" key
// therefore counts as a template, and asking for it as Data fails.
bool IsTemplate(const Json& j) {
  return j.is_object() && (j.contains("components") || j.contains("children") || j.contains("prefab"));
}

bool Matches(BundleAssetType wanted, BundleAssetType found) {
  return wanted == BundleAssetType::Any || wanted == found;
}

// `relative` below `root` with no link on the way and nothing outside it; none otherwise.
std::optional<fs::path> Inside(const fs::path& root, const std::string& relative, std::string* why) {
  std::error_code ec;
  // Checks each step without following links: for "ui/icons" first root/ui, then root/ui/icons.
  // The root itself is not checked, and ".." is not handled here, so names must pass IsSafeName
  // first.
  fs::path at = root;
  for (const auto& part : fs::path(relative)) {
    at /= part;
    auto st = fs::symlink_status(at, ec);
    if (ec || !fs::exists(st)) {
      *why = "'" + at.string() + "' does not exist";
      return std::nullopt;
    }
    if (fs::is_symlink(st)) {
      *why = "'" + at.string() + "' is a link";
      return std::nullopt;
    }
  }
  return at;
}

const char* TypeName(BundleAssetType t) {
  switch (t) {
    case BundleAssetType::Any: return "any";
    case BundleAssetType::Template: return "template";
    case BundleAssetType::Data: return "data";
    case BundleAssetType::Text: return "text";
    case BundleAssetType::Picture: return "picture";
  }
  return "?";
}
}  // namespace

const std::vector<std::string>& AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  // Static, so the reference returned for an unknown bundle stays valid.
  static const std::vector<std::string> none;
  auto it = dependencies.find(bundle);
  return it == dependencies.end() ? none : it->second;
}

bool AbManager::IsSafeName(const std::string& name) {
  // A trailing slash needs its own test: for "a/" the getline loop below yields only "a" and no
  // empty part. "ui/icons" passes, while "../x", "a//b" and "C:x" are refused.
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and mistaken for control
  // characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
  std::stringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}


// Only lists the folder: no asset is opened, and adding the bundle to abDic is left to the caller.
std::shared_ptr<AssetBundle> AbManager::LoadBundle(const std::string& name) {
  if (!IsSafeName(name)) {
    Log::Error(std::string(LOG) + "bundle name '" + name + "' is refused: it would reach outside the bundles folder");
    return nullptr;
  }
  std::string why;
  auto folder = Inside(fs::path(mainAbPath), name, &why);
  std::error_code ec;
  if (folder && !fs::is_directory(*folder, ec)) {
    why = "'" + folder->string() + "' is not a folder";
    folder.reset();
  }
  if (!folder) {
    Log::Error(std::string(LOG) + "cannot load bundle '" + name + "': " + why);
    return nullptr;
  }
  auto bundle = std::make_shared<AssetBundle>();
  bundle->name = name;
  bundle->folder = *folder;
  for (const auto& entry : fs::directory_iterator(*folder, ec)) {
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const fs::path& p = entry.path();
    // Keyed without the last extension, so "hero.json" is asked for as "hero". Subfolders are not
    // entered.
    bundle->assets.emplace(p.stem().string(), p);
  }
  return bundle;
}

// Loads depth first, with `path` holding the bundles being loaded on the current branch. If a
// needs b and b needs a, the inner call for a finds it in `path`, since abDic gets a bundle only
// after its dependencies; it returns true, and b and then a are stored.
bool AbManager::LoadWithDependencies(const std::string& name, std::vector<std::string>& path) {
  if (abDic.count(name)) return true;
  if (std::find(path.begin(), path.end(), name) != path.end()) {
    Log::Error(std::string(LOG) + "bundle '" + name + "' depends on itself through the manifest; the cycle is cut");
    return true;
  }
  if (!IsSafeName(name)) {
    Log::Error(std::string(LOG) + "bundle name '" + name + "' is refused: it would reach outside the bundles folder");
    return false;
  }
  // Dependencies of dependencies too: a bundle is only usable with everything below it.
  path.push_back(name);
  bool ok = true;
  // The call stands before "&& ok" so that one failed dependency does not keep the rest from being
  // loaded.
  for (const std::string& dep : bundleManifest->GetDirectDependencies(name)) ok = LoadWithDependencies(dep, path) && ok;
  // Removed again so that a bundle reached later over another branch is not mistaken for a cycle.
  path.pop_back();
  auto bundle = LoadBundle(name);
  if (!bundle) return false;
  abDic.emplace(name, std::move(bundle));
  return ok;
}

bool AbManager::LoadMainAB(const std::string& abName) {
  if (!IsSafeName(abName)) {
    Log::Error(std::string(LOG) + "bundle name '" + abName + "' is refused: it would reach outside the bundles folder");
    return false;
  }
  // A path set beforehand is kept; the default is worked out only while it is empty.
  if (mainAbPath.empty()) mainAbPath = (fs::path(Platform::App().ReadOnlyDataPath()) / BUNDLES_FOLDER).string() + "/";
  if (!mainAb) {
    // Loaded directly rather than through LoadWithDependencies, which needs the manifest that this
    // bundle contains.
    auto main = LoadBundle(MainAbName);
    if (!main) return false;
    auto it = main->assets.find(MANIFEST_ASSET);
    std::string error;
    std::shared_ptr<BundleAsset> read =
        it == main->assets.end() ? nullptr : ReadBundleAsset(MainAbName, MANIFEST_ASSET, it->second, BundleAssetType::Data, &error);
    if (!read) {
      Log::Error(std::string(LOG) + "the main bundle has no readable manifest '" + MANIFEST_ASSET + ".json'" +
                 (error.empty() ? "" : ": " + error) + "; no bundle can be loaded");
      return false;
    }
    auto manifest = std::make_shared<AssetBundleManifest>();
    const Json* bundles = read->json.is_object() && read->json.contains("bundles") ? &read->json["bundles"] : nullptr;
    if (!bundles || !bundles->is_object()) {
      Log::Error(std::string(LOG) + "the manifest has no \"bundles\" object; no bundle can be loaded");
      return false;
    }
    for (const auto& [name, deps] : bundles->items()) {
      // The entry is made before the check, so a bundle with a malformed list still has one,
      // without dependencies. For "ui": ["common", 3] the list becomes just "common" and the 3 is
      // logged.
      auto& list = manifest->dependencies[name];
      if (!deps.is_array()) {
        Log::Error(std::string(LOG) + "the manifest's dependencies of '" + name + "' are not a list; taken as none");
        continue;
      }
      for (const auto& d : deps)
        if (d.is_string()) list.push_back(d.get<std::string>());
        else Log::Error(std::string(LOG) + "a dependency of '" + name + "' in the manifest is not a name; skipped");
    }
    // Both are set together and only after the whole manifest was read. A failure leaves mainAb
    // null, so the next call tries again, and a set mainAb guarantees a manifest for
    // LoadWithDependencies.
    mainAb = std::move(main);
    bundleManifest = std::move(manifest);
  }
  std::vector<std::string> path;
  return LoadWithDependencies(abName, path);
}

std::optional<fs::path> AbManager::Find(const std::string& abName, const std::string& resName) {
  if (!LoadMainAB(abName)) return std::nullopt;
  if (!IsSafeName(resName) || resName.find('/') != std::string::npos) {
    Log::Error(std::string(LOG) + "asset name '" + resName + "' is refused: it would reach outside bundle '" + abName + "'");
    return std::nullopt;
  }
  // Cannot throw: LoadMainAB starts with an empty path, so its true means that abName itself is in
  // abDic.
  const AssetBundle& bundle = *abDic.at(abName);
  auto it = bundle.assets.find(resName);
  if (it == bundle.assets.end()) {
    Log::Error(std::string(LOG) + "bundle '" + abName + "' has no asset '" + resName + "'");
    return std::nullopt;
  }
  return it->second;
}

// Works from its arguments alone and reports through `error` instead of logging, which lets
// LoadAsync run it on another thread. `error` must not be null and is written only when null is
// returned.
std::shared_ptr<BundleAsset> ReadBundleAsset(const std::string& bundle, const std::string& name, const fs::path& file,
                                             BundleAssetType type, std::string* error) {
  auto asset = std::make_shared<BundleAsset>();
  asset->bundle = bundle;
  asset->name = name;
  asset->file = file;
  const std::string ext = file.extension().string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot read '" + file.string() + "'";
    return nullptr;
  }
  if (ext == ".json") {
    // With exceptions turned off, bad JSON comes back as a discarded value.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
      *error = "'" + file.string() + "' is not valid JSON";
      return nullptr;
    }
    if (IsTemplate(j)) {
      asset->type = BundleAssetType::Template;
      asset->prefab = std::make_shared<const Prefab>(bundle + "/" + name, std::move(j));
    } else {
      asset->type = BundleAssetType::Data;
      asset->json = std::move(j);
    }
  } else if (ext == ".txt") {
    asset->type = BundleAssetType::Text;
    asset->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (ext == ".svg" || ext == ".png") {
    // The picture's bytes are not read; the asset carries only its file path, and opening the file
    // above proved it readable.
    asset->type = BundleAssetType::Picture;
  } else {
    *error = "'" + file.string() + "' is of no asset type this loader knows";
    return nullptr;
  }
  // Has to wait until here, because only the parsed content tells a template from data.
  if (!Matches(type, asset->type)) {
    *error = "'" + name + "' is not of type " + TypeName(type);
    return nullptr;
  }
  return asset;
}

namespace {
BundleResult Deliver(std::shared_ptr<BundleAsset> asset) {
  BundleResult r;
  if (!asset) return r;
  // Done here and not in ReadBundleAsset, so an asynchronous load creates the instance after the
  // routine resumes, not on the reading thread.
  if (asset->type == BundleAssetType::Template) r.instance = Instantiate(*asset->prefab);
  r.asset = std::move(asset);
  return r;
}
}  // namespace

BundleResult AbManager::LoadRes(const std::string& abName, const std::string& resName, BundleAssetType type) {
  auto found = Find(abName, resName);
  if (!found) return {};
  std::string error;
  auto asset = ReadBundleAsset(abName, resName, *found, type, &error);
  if (!asset) Log::Error(std::string(LOG) + "bundle '" + abName + "': " + error);
  return Deliver(std::move(asset));
}

void AbManager::LoadResAsync(const std::string& abName, const std::string& resName, Action action) {
  LoadResAsync(abName, resName, BundleAssetType::Any, std::move(action));
}

void AbManager::LoadResAsync(const std::string& abName, const std::string& resName, BundleAssetType type, Action action) {
  StartRoutine(LoadAsync(Ref<AbManager>(this), abName, resName, type, std::move(action)));
}

// Takes everything by value because the routine outlives the call that started it; `self` is the
// routine's own reference to the manager.
Routine AbManager::LoadAsync(Ref<AbManager> self, std::string abName, std::string resName, BundleAssetType type,
                             Action action) {
  auto found = self->Find(abName, resName);
  if (!found) {
    // Still on a later frame, like a read that failed.
    co_await NextFrame();
    if (action) action({});
    co_return;
  }
  struct Read {
    std::shared_ptr<BundleAsset> asset;
    std::string error;
  };
  // The task has its own copies and never touches the manager, so Unload or ClearAb during the
  // read cannot disturb it. The future is shared because `ready` keeps a copy. Destroying the last
  // copy waits for an unfinished read.
  std::shared_future<Read> read = std::async(std::launch::async, [abName, resName, file = *found, type] {
                                    Read r;
                                    r.asset = ReadBundleAsset(abName, resName, file, type, &r.error);
                                    return r;
                                  }).share();
  // Waits a frame even if the read is already done, so the action never runs in the frame that
  // began the read.
  co_await NextFrame();
  auto ready = [read] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  if (!ready()) co_await Until(ready);
  Read r = read.get();
  if (!r.asset) Log::Error(std::string(LOG) + "bundle '" + abName + "': " + r.error);
  if (action) action(Deliver(std::move(r.asset)));
}

// Dependencies stay loaded, and assets already handed out live on through their shared pointers.
// An unknown name does nothing.
void AbManager::Unload(const std::string& abName) {
  abDic.erase(abName);
}

// mainAbPath is kept, so the next load reads the same folder.
void AbManager::ClearAb() {
  abDic.clear();
  mainAb.reset();
  bundleManifest.reset();
}

}  // namespace df
