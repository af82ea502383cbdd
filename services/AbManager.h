#pragma once
// Asset bundles: content shipped beside the game in folders of their own, loaded with the
// bundles it needs. Nothing in the game's flow uses it yet; it is ready for content that ships
// this way.
//
// On disk, below mainAbPath (the read-only data folder's "Bundles/"):
//   Android/AssetBundleManifest.json   {"bundles": {"level-pack": ["common"], "common": []}}
//   <bundle>/<asset>.json | .txt | .svg | .png
// A bundle is a folder; its name may have "/"-separated parts ("packs/winter"). The main
// bundle ("Android") holds the manifest, which lists each bundle's direct dependencies. A
// ".json" asset whose root is an object tree ("components", "children" or "prefab") is a
// template and is instantiated when loaded; any other ".json" is data.
//
// Names of bundles and assets come from content, so a name that would reach outside its folder
// ("..", an absolute path, a backslash, a link on the way) is refused and logged. A missing
// manifest, bundle or asset is logged and yields nothing.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/assets/Prefab.h"
#include "services/Singleton.h"

namespace df {

class GameObject;

/// What a bundle asset is.
enum class BundleAssetType { Any, Template, Data, Text, Picture };

/// One asset read from a bundle. Kept alive by whoever holds it, also after its bundle is unloaded.
struct BundleAsset {
  std::string bundle;
  std::string name;
  BundleAssetType type = BundleAssetType::Any;
  std::filesystem::path file;
  std::shared_ptr<const Prefab> prefab;  // Template
  Json json;                             // Data
  std::string text;                      // Text
};

/// What LoadRes hands back: the asset, and for a template the new instance of it.
struct BundleResult {
  std::shared_ptr<const BundleAsset> asset;
  GameObject* instance = nullptr;
  explicit operator bool() const { return asset != nullptr; }
};

/// A loaded bundle: its folder and the assets it holds (name without extension → file).
struct AssetBundle {
  std::string name;
  std::filesystem::path folder;
  std::map<std::string, std::filesystem::path> assets;
};

/// The manifest of the main bundle: each bundle's direct dependencies, in order.
struct AssetBundleManifest {
  std::map<std::string, std::vector<std::string>> dependencies;
  /// The direct dependencies of `bundle` (none for a bundle it does not list).
  const std::vector<std::string>& GetDirectDependencies(const std::string& bundle) const;
};

class AbManager : public SingletonAutoComponent<AbManager> {
 public:
  /// The main bundle's name; it holds the manifest.
  static constexpr const char* MainAbName = "Android";
  static constexpr const char* MANIFEST_ASSET = "AssetBundleManifest";
  /// Below the read-only data folder.
  static constexpr const char* BUNDLES_FOLDER = "Bundles";

  using Action = std::function<void(BundleResult)>;

  /// Folder of the bundles, ending in "/"; when empty, the platform's on the first load.
  std::string mainAbPath;
  /// Bundles loaded so far, by name.
  std::map<std::string, std::shared_ptr<AssetBundle>> abDic;
  std::shared_ptr<AssetBundle> mainAb;
  std::shared_ptr<const AssetBundleManifest> bundleManifest;

  /// Loads the manifest once, then `abName` after everything it depends on (each bundle once).
  /// False, logged, when a name is refused or a manifest or bundle is missing.
  bool LoadMainAB(const std::string& abName);
  /// Loads `resName` from `abName` (and its bundles); a template comes back instantiated.
  /// Empty, logged, when the bundle or the asset is missing or of another type.
  BundleResult LoadRes(const std::string& abName, const std::string& resName,
                       BundleAssetType type = BundleAssetType::Any);
  /// The same with the asset read in the background: `action` runs on the main thread on a
  /// later frame (with an empty result on failure). Stops with the manager's object.
  void LoadResAsync(const std::string& abName, const std::string& resName, Action action);
  void LoadResAsync(const std::string& abName, const std::string& resName, BundleAssetType type, Action action);
  /// Forgets a loaded bundle; what was taken from it stays. Nothing for one not loaded.
  void Unload(const std::string& abName);
  /// Forgets every bundle, the main one and the manifest.
  void ClearAb();

  /// Whether `name` may name a bundle or an asset: relative, "/"-separated parts that are
  /// neither empty, "." nor "..", no backslash or control character.
  static bool IsSafeName(const std::string& name);

 private:
  std::shared_ptr<AssetBundle> LoadBundle(const std::string& name);
  bool LoadWithDependencies(const std::string& name, std::vector<std::string>& path);
  /// The file of `resName` in `abName`, loading the bundle first; none, logged, when missing.
  std::optional<std::filesystem::path> Find(const std::string& abName, const std::string& resName);
  static Routine LoadAsync(Ref<AbManager> self, std::string abName, std::string resName, BundleAssetType type,
                           Action action);
};

/// Reads one asset file of a bundle (any thread: no engine state is touched).
std::shared_ptr<BundleAsset> ReadBundleAsset(const std::string& bundle, const std::string& name,
                                             const std::filesystem::path& file, BundleAssetType type,
                                             std::string* error);

}  // namespace df
