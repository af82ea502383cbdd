/*
 * Drives the frame loop over one process-wide state: two scenes, a flat registry of components, a
 * queue of objects to destroy and the frame hooks. Components sit in the registry by index, and
 * removal only blanks the slot, so callbacks can create and destroy components while a pass walks
 * it. Destruction waits in the queue until the passes are done, and blank slots are squeezed out
 * at the very end of the frame.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/AssetHooks.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"

namespace df {
namespace {
struct EngineState {
  std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled", -1);
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
  std::vector<Component*> registry;
  bool registryHoles = false;
  std::vector<Ref<Object>> destroyQueue;
  // Keyed by id, and ids only grow, so iteration follows the order of adding.
  std::map<int, std::pair<FramePhase, std::shared_ptr<std::function<void()>>>> hooks;
  // The hooks of the phase being run, kept between frames so running them allocates nothing.
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> running;
  int nextHook = 1;
  Ref<Component> longLivedHost;
};
EngineState& S() {
  // Never freed: objects may still be torn down during static destruction.
  static EngineState* s = new EngineState();
  return *s;
}

void RunHooks(FramePhase phase) {
  auto& s = S();
  if (s.hooks.empty()) return;
  // Over a snapshot: a hook may add or remove hooks, itself included.
  auto running = std::move(s.running);
  // The buffer is moved out of the state first, so a nested run gets a vector of its own. The
  // shared pointers keep a hook's function alive while it removes itself. If hook 3 removes hook
  // 5, the lookup by id skips 5; a hook added meanwhile waits for the next run.
  running.clear();
  for (auto& [id, h] : s.hooks)
    if (h.first == phase) running.emplace_back(id, h.second);
  for (auto& [id, fn] : running)
    if (s.hooks.count(id)) (*fn)();
  running.clear();
  s.running = std::move(running);
}

// Index loop over the components that existed when the pass began.
template <class Fn>
void ForEachComponent(size_t count, Fn&& fn) {
  auto& reg = S().registry;
  // Indexes, not iterators: a callback may register components and make the vector reallocate. The
  // size is tested again each time because a callback may also shrink it.
  for (size_t i = 0; i < count && i < reg.size(); ++i) {
    Component* c = reg[i];
    if (c) fn(c);
  }
}
}  // namespace

void Engine::Register(Component* c) {
  c->_registryIndex = S().registry.size();
  S().registry.push_back(c);
}

void Engine::Unregister(Component* c) {
  auto& reg = S().registry;
  // The slot must still hold this component, so a second call does nothing; the destructor makes
  // one after the destroy queue already has.
  if (c->_registryIndex < reg.size() && reg[c->_registryIndex] == c) {
    reg[c->_registryIndex] = nullptr;
    S().registryHoles = true;
  }
}

void Engine::QueueDestroy(Object* o) { S().destroyQueue.emplace_back(o); }

void Engine::ProcessDestroyQueue() {
  // OnDestroy may destroy more objects: loop until the queue stays empty.
  while (!S().destroyQueue.empty()) {
    auto queue = std::move(S().destroyQueue);
    S().destroyQueue.clear();
    for (auto& ref : queue) {
      Object* o = ref.Get();
      if (!o) continue;  // went with an ancestor already
      if (auto g = dynamic_cast<GameObject*>(o)) {
        GameObject::DestroyImmediate(g);
      } else if (auto c = dynamic_cast<Component*>(o)) {
        GameObject* owner = c->_gameObject;
        if (c->_enableCalled) {
          c->Disable();
        }
        c->StopAllRoutines();
        if (c->_awoken) {
          // Cleared before the callback, so the flag no longer asks for OnDestroy if teardown is
          // entered again.
          c->_awoken = false;
          c->OnDestroy();
        }
        c->MarkDead();
        Unregister(c);
        auto& list = owner->_components;
        // Erasing the owning pointer deletes the component, so c must not be used after this.
        std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
    }
  }
}

void Engine::Frame(float dt) { Frame(dt, Time::realtimeSinceStartup.Peek() + dt); }

void Engine::Frame(float dt, double realtimeSinceStartup) {
  auto& s = S();
  Wake::BeginFrame();
  BeginStepFrame();
  Time::BeginFrame(dt, realtimeSinceStartup);
  if (auto pump = CoreAssetHooks().pumpAsync) pump();
  RunHooks(FramePhase::Begin);

  // Shared by the three passes. With 10 components here, two made during a Start take slots 10 and
  // 11, which no pass reaches this frame.
  size_t count = s.registry.size();
  ForEachComponent(count, [](Component* c) {
    if (!c->_started && !c->_destroyPending && c->isActiveAndEnabled()) {
      // Set before the call, so Start is not repeated if it leads back into this pass.
      c->_started = true;
      c->Start();
    }
  });
  ForEachComponent(count, [](Component* c) {
    if (!c->_noUpdate && c->_started && !c->_destroyPending && c->isActiveAndEnabled()) c->Update();
  });
  RoutineRunner::Tick();
  ForEachComponent(count, [](Component* c) {
    if (!c->_noLateUpdate && c->_started && !c->_destroyPending && c->isActiveAndEnabled()) c->LateUpdate();
  });

  ProcessDestroyQueue();
  SceneManager::EndOfFrame();
  RunHooks(FramePhase::End);

  if (s.registryHoles) {
    auto& reg = s.registry;
    std::erase(reg, nullptr);
    // Indexes must follow the move: in [A, null, B], B goes from slot 2 to 1, and with the old
    // index Unregister would miss it and leave a dangling pointer.
    for (size_t i = 0; i < reg.size(); ++i) reg[i]->_registryIndex = i;
    s.registryHoles = false;
  }
}

// The id counter is left running, so an id from before the reset cannot remove a hook added after
// it.
void Engine::Reset() {
  auto& s = S();
  RoutineRunner::Clear();
  if (auto cancel = CoreAssetHooks().cancelPending) cancel();
  s.active->DestroyAll();
  s.persistent->DestroyAll();
  s.active = std::make_unique<Scene>("Untitled", -1);
  s.destroyQueue.clear();
  s.registry.clear();
  s.registryHoles = false;
  s.hooks.clear();
  s.longLivedHost.Reset();
  Time::Reset();
}

Scene& Engine::ActiveScene() { return *S().active; }
Scene& Engine::PersistentScene() { return *S().persistent; }

Scene& Engine::NewActiveScene(const std::string& name, int buildIndex) {
  // The old objects go while their scene is still the active one; references to that scene end
  // with the next line.
  S().active->DestroyAll();
  S().active = std::make_unique<Scene>(name, buildIndex);
  return *S().active;
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  int id = S().nextHook++;
  S().hooks.emplace(id, std::make_pair(phase, std::make_shared<std::function<void()>>(std::move(hook))));
  return id;
}

void Engine::RemoveFrameHook(int id) { S().hooks.erase(id); }

void Engine::SetLongLivedHost(Component* host) { S().longLivedHost.Reset(host); }

Component* Engine::LongLivedHost(Component* fallback) {
  Component* host = S().longLivedHost.Get();
  if (host && host->gameObject() && host->gameObject()->activeInHierarchy()) return host;
  return fallback;
}

namespace {
template <class Fn>
void ForAllLive(Fn&& fn) {
  auto reg = S().registry;  // a callback may create or destroy components
  for (Component* c : reg)
    if (c && std::find(S().registry.begin(), S().registry.end(), c) != S().registry.end() && c->isActiveAndEnabled())
      fn(c);
}
}  // namespace

void Engine::ApplicationFocus(bool hasFocus) {
  ForAllLive([&](Component* c) { c->OnApplicationFocus(hasFocus); });
}

void Engine::ApplicationQuit() {
  ForAllLive([](Component* c) { c->OnApplicationQuit(); });
}

size_t Engine::ComponentCount() {
  size_t n = 0;
  for (auto* c : S().registry) n += c != nullptr;
  return n;
}

}  // namespace df
