/*
 * Switches the active scene by build index, deferring requests until EndOfFrame. LoadScene fills a
 * single slot, while LoadSceneAsync queues an entry whose operation object is shared with the
 * caller. EndOfFrame serves the slot first, then the queue, and both go through Activate, which
 * makes a new active scene and then fills it.
 */
#include "engine/core/SceneManager.h"

#include <future>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/AssetHooks.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Wake.h"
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
  std::shared_future<SceneBuilder> parsed;
  // Frame of the request; activation needs a later one, so a load asked for in frame 10 starts no
  // earlier than the end of frame 11.
  int64_t frame;
};
struct SceneState {
  std::map<int, Registration> scenes;
  // One slot, so the last of several LoadScene calls in a frame wins.
  std::optional<int> pendingSync;
  std::vector<AsyncEntry> async;
  bool waitForReads = false;
};
SceneState& S() {
  static SceneState* s = new SceneState();
  return *s;
}

// `read` is what a background load read; without it the asset is read now.
void Activate(int index, const SceneBuilder& read) {
  auto it = S().scenes.find(index);
  // The registration is looked up again here because it may have been cleared since the request;
  // the current scene then stays.
  if (it == S().scenes.end()) return;
  const Registration& r = it->second;
  Scene& scene = Engine::NewActiveScene(r.name, index);
  if (r.build) {
    r.build(scene);
    return;
  }
  const auto buildNow = CoreAssetHooks().buildScene;
  // An empty read falls back to the hook, and a hook that is not set counts as a failed build. The
  // new scene is already active by now, so failure leaves it in place.
  const bool built = read ? read(scene) : buildNow && buildNow(r.assetPath, scene);
  if (!built) Log::Error("Scene '" + r.name + "' could not be read from '" + r.assetPath + "'; it stays empty");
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
  S().waitForReads = false;
}

void SceneManager::SetWaitForReads(bool wait) { S().waitForReads = wait; }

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
  std::shared_future<SceneBuilder> parsed;
  const auto readAsync = CoreAssetHooks().readSceneAsync;
  if (it->second.build || !readAsync) {
    // Nothing to read in the background: activation builds it then.
    std::promise<SceneBuilder> none;
    // A future that is ready at once but holds an empty builder lets EndOfFrame treat this load
    // like one with a real read.
    none.set_value(nullptr);
    parsed = none.get_future().share();
  } else {
    parsed = readAsync(it->second.assetPath);
  }
  S().async.push_back({op, parsed, Time::frameCount});
  return op;
}

int SceneManager::BuildIndexOf(const std::string& name) {
  // The map is walked in index order, so a name registered twice gives the lowest index.
  for (const auto& [index, r] : S().scenes)
    if (r.name == name) return index;
  return -1;
}

int SceneManager::ActiveSceneIndex() { return Engine::ActiveScene().buildIndex; }
std::string SceneManager::ActiveSceneName() { return Engine::ActiveScene().name; }

void SceneManager::EndOfFrame() {
  auto& s = S();
  if (s.pendingSync) {
    int index = *s.pendingSync;
    // Emptied before activation, so a LoadScene made while the scene is being built is kept for
    // the next EndOfFrame.
    s.pendingSync.reset();
    Activate(index, nullptr);
  }
  for (size_t i = 0; i < s.async.size();) {
    auto& e = s.async[i];
    const bool due = e.frame < Time::frameCount && e.op->allowSceneActivation;
    if (due && s.waitForReads) e.parsed.wait();
    bool ready = e.parsed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (ready && e.frame < Time::frameCount) e.op->progress = 0.9f;
    if (ready && e.frame < Time::frameCount && e.op->allowSceneActivation) {
      // Copied and erased before Activate, since scene code may start another load and reallocate
      // the vector under e. Erasing moves the next entry into slot i, hence no increment.
      auto entry = e;
      s.async.erase(s.async.begin() + static_cast<long>(i));
      Activate(entry.op->buildIndex, entry.parsed.get());
      entry.op->progress = 1.f;
      entry.op->isDone = true;
      continue;
    }
    ++i;
  }
  if (!s.async.empty()) Wake::Soon();  // activated by a later frame
}

DF_WORLD_PART(SceneManager, WorldStage::Engine) { SceneManager::ClearRegistrations(); }

}  // namespace df
