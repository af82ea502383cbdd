#pragma once
// The asset store. Paths have no extension and are relative to the assets folder:
// "Settings/GameSettings" is assets/Settings/GameSettings.json, "Levels/Level0007" is
// assets/Levels/Level0007.json, a picture "Art/House" is assets/Art/House.png or .svg.
// Paths that would leave the folder ("..", absolute paths) are refused.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Fields.h"

namespace df {

class Prefab;

/// A load that completes on a later frame.
template <class T>
struct AsyncLoad {
  bool isDone = false;
  std::shared_ptr<const T> asset;  // null when nothing was found
};

class Assets {
 public:
  static void SetRoot(const std::filesystem::path& root);
  static const std::filesystem::path& Root();

  /// The file for an asset path with one of the extensions (".json", ".png", ...), if it exists.
  static std::optional<std::filesystem::path> Resolve(std::string_view path, std::initializer_list<const char*> exts);
  static bool Exists(std::string_view path);
  /// The parsed JSON of path + ".json"; nothing (and an error logged) when missing or malformed.
  static std::optional<Json> LoadJson(std::string_view path, bool logMissing = true);
  /// A prefab, cached. Null when missing (logged only when the file is malformed).
  static std::shared_ptr<const Prefab> LoadPrefab(std::string_view path);
  /// Starts reading a prefab off the main thread; the handle is done on a later frame.
  static std::shared_ptr<AsyncLoad<Prefab>> LoadPrefabAsync(std::string_view path);
  /// A picture file (.png or .svg).
  static std::optional<std::filesystem::path> PicturePath(std::string_view path);

  /// A configuration asset: a JSON object whose keys are T's described fields.
  template <class T>
  static std::shared_ptr<T> LoadObject(std::string_view path) {
    auto j = LoadJson(path);
    if (!j) return nullptr;
    LoadContext ctx{std::string(path)};
    if (!j->is_object()) {
      ctx.Error("", "expected a JSON object");
      return nullptr;
    }
    auto obj = std::make_shared<T>();
    ApplyFields(*obj, *j, ctx);
    ctx.RunFixups();
    return obj;
  }

  /// Drops cached prefabs (tests, a changed assets folder).
  static void ClearCache();
  /// Finishes async loads whose reading is over (the main loop, once per frame).
  static void PumpAsync();
  /// Ends every load still in flight with nothing found (engine reset, new root, cleared cache).
  static void CancelPending();
};

}  // namespace df
