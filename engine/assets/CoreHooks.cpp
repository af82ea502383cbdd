// The asset layer joins the core: the frame loop, the reset, component type names and scene
// loading reach it through CoreAssetHooks(), so the core never includes this folder.
#include <fstream>
#include <optional>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/AssetHooks.h"

namespace df {
namespace {

// Nothing when the asset is missing or malformed, each logged.
bool BuildSceneNow(const std::string& path, Scene& scene) {
  std::optional<Json> j = Assets::LoadJson(path);
  if (!j) return false;
  BuildScene(*j, path, scene);
  return true;
}

std::shared_future<SceneBuilder> ReadSceneAsync(const std::string& path) {
  auto file = Assets::Resolve(path, {".json"});
  return std::async(std::launch::async, [file, path]() -> SceneBuilder {
           std::optional<Json> parsed;
           if (file) {
             try {
               std::ifstream in(*file, std::ios::binary);
               parsed = Json::parse(in);
             } catch (...) {
               // Read again on activation, on the main thread, where the fault is reported.
             }
           }
           if (!parsed) return [path](Scene& scene) { return BuildSceneNow(path, scene); };
           return [path, j = std::make_shared<const Json>(std::move(*parsed))](Scene& scene) {
             BuildScene(*j, path, scene);
             return true;
           };
         })
      .share();
}

const bool joined [[maybe_unused]] = [] {
  AssetHooks& h = CoreAssetHooks();
  h.pumpAsync = &Assets::PumpAsync;
  h.cancelPending = &Assets::CancelPending;
  h.typeName = &TypeRegistry::NameOf;
  h.buildScene = &BuildSceneNow;
  h.readSceneAsync = &ReadSceneAsync;
  return true;
}();

}  // namespace
}  // namespace df
