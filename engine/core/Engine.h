#pragma once
// The main loop of the game engine. One frame, as Frame runs it:
//   1. time sampled (Time::BeginFrame);
//   2. the asset layer hands over background loads begun on an earlier frame whose reading is
//      done;
//   3. begin-frame hooks, in the order they were added (the input layer's with its scripted
//      feed, the program's platform messages);
//   4. Start of every active, enabled component that has not started (those that exist now,
//      including ones the hooks made);
//   5. Update of the started ones;
//   6. routines resumed (RoutineRunner::Tick);
//   7. LateUpdate;
//   8. pending Destroy calls take effect (OnDisable, OnDestroy), until none is left;
//   9. a requested scene load replaces the active scene; a background one begun on an earlier
//      frame whose reading is done does so once allowed to;
//  10. end-frame hooks.
// Components created from step 4 on wait for the next frame. Drawing is not part of the frame:
// the program presents after Frame returns (engine/sdl/SdlBackend.h).
#include <functional>
#include <memory>

namespace df {

class Component;
class GameObject;
class Object;
class Scene;

enum class FramePhase { Begin, End };

class Engine {
 public:
  /// Runs one frame that lasts `dt` seconds of game time.
  static void Frame(float dt);
  /// The same, with the wall-clock seconds since start-up for Time::realtimeSinceStartup
  /// (the plain form sums the frame times, which keeps fixed-step runs repeatable).
  static void Frame(float dt, double realtimeSinceStartup);
  /// Destroys every object and routine and resets time: a fresh process (tests, shutdown).
  static void Reset();

  /// The active scene (objects created without a parent land here).
  static Scene& ActiveScene();
  /// Objects that survive scene loads.
  static Scene& PersistentScene();
  /// Replaces the active scene by a new empty one (its objects are destroyed now).
  static Scene& NewActiveScene(const std::string& name, int buildIndex);

  /// Points the host of work that must outlive its window or level (a level's win, its
  /// tutorial, a changer, the next-level preload) at `host`; null forgets it. Held weakly.
  static void SetLongLivedHost(Component* host);
  /// That host while it is alive and active in the hierarchy, else `fallback`.
  static Component* LongLivedHost(Component* fallback);

  /// Adds a hook run every frame in the given phase; the id removes it.
  static int AddFrameHook(FramePhase phase, std::function<void()> hook);
  static void RemoveFrameHook(int id);

  static void ApplicationFocus(bool hasFocus);
  static void ApplicationQuit();

  /// Live components (for tests and diagnostics).
  static size_t ComponentCount();

 private:
  friend class GameObject;
  friend class Component;
  static void Register(Component* c);
  static void Unregister(Component* c);
  static void QueueDestroy(Object* o);
  static void ProcessDestroyQueue();
};

}  // namespace df
