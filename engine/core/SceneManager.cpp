#include "engine/core/SceneManager.h"

#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace df {
namespace {
struct Registration {
  std::string name;
  std::string assetPath;
  std::function<void(Scene&)> build;
};
struct AsyncEntry {
  std::shared_ptr<SceneLoadOperation> op;
  std::shared_future<std::optional<Json>> parsed;
  int64_t frame;
};
struct SceneState {
  std::map<int, Registration> scenes;
  std::optional<int> pendingSync;
  std::vector<AsyncEntry> async;
};
SceneState& S() {
  static SceneState* s = new SceneState();
  return *s;
}

void Activate(int index, const std::optional<Json>& preParsed) {
  auto it = S().scenes.find(index);
  if (it == S().scenes.end()) return;
  const Registration& r = it->second;
  Scene& scene = Engine::NewActiveScene(r.name, index);
  if (r.build) {
    r.build(scene);
    return;
  }
  std::optional<Json> j = preParsed ? preParsed : Assets::LoadJson(r.assetPath);
  if (!j) {
    Log::Error("Scene '" + r.name + "' could not be read from '" + r.assetPath + "'; it stays empty");
    return;
  }
  BuildScene(*j, r.assetPath, scene);
}
}  // namespace

void SceneManager::Register(int buildIndex, const std::string& name, const std::string& assetPath) {
  S().scenes[buildIndex] = Registration{name, assetPath, {}};
}

void SceneManager::Register(int buildIndex, const std::string& name, std::function<void(Scene&)> build) {
  S().scenes[buildIndex] = Registration{name, {}, std::move(build)};
}

void SceneManager::ClearRegistrations() {
  S().scenes.clear();
  S().pendingSync.reset();
  S().async.clear();
}

void SceneManager::LoadScene(int buildIndex) {
  if (!S().scenes.count(buildIndex)) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    return;
  }
  S().pendingSync = buildIndex;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<SceneLoadOperation>();
  op->buildIndex = buildIndex;
  auto it = S().scenes.find(buildIndex);
  if (it == S().scenes.end()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    return op;  // never completes
  }
  std::shared_future<std::optional<Json>> parsed;
  if (it->second.build) {
    std::promise<std::optional<Json>> none;
    none.set_value(std::nullopt);
    parsed = none.get_future().share();
  } else {
    auto file = Assets::Resolve(it->second.assetPath, {".json"});
    parsed = std::async(std::launch::async, [file]() -> std::optional<Json> {
               if (!file) return std::nullopt;
               try {
                 std::ifstream in(*file, std::ios::binary);
                 return Json::parse(in);
               } catch (...) {
                 return std::nullopt;  // reported on activation, on the main thread
               }
             }).share();
  }
  S().async.push_back({op, parsed, Time::frameCount});
  return op;
}

int SceneManager::ActiveSceneIndex() { return Engine::ActiveScene().buildIndex; }
std::string SceneManager::ActiveSceneName() { return Engine::ActiveScene().name; }

void SceneManager::EndOfFrame() {
  auto& s = S();
  if (s.pendingSync) {
    int index = *s.pendingSync;
    s.pendingSync.reset();
    Activate(index, std::nullopt);
  }
  for (size_t i = 0; i < s.async.size();) {
    auto& e = s.async[i];
    bool ready = e.parsed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (ready && e.frame < Time::frameCount) e.op->progress = 0.9f;
    if (ready && e.frame < Time::frameCount && e.op->allowSceneActivation) {
      auto entry = e;
      s.async.erase(s.async.begin() + static_cast<long>(i));
      Activate(entry.op->buildIndex, entry.parsed.get());
      entry.op->progress = 1.f;
      entry.op->isDone = true;
      continue;
    }
    ++i;
  }
}

DF_WORLD_PART(SceneManager, WorldStage::Engine) { SceneManager::ClearRegistrations(); }

}  // namespace df
