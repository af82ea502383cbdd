#pragma once
// A behaviour attached to a GameObject. Lifecycle, in order:
//   Awake      once, when the component is created on an object active in the hierarchy, or
//              on the object's first activation if it was created inactive;
//   OnEnable   each time it becomes enabled and active in the hierarchy (right after Awake
//              the first time);
//   Start      once, at the start of the first frame after it was enabled (before its first Update);
//   Update     every frame while enabled and active; then routines resume; then
//   LateUpdate every frame while enabled and active, at the end of the frame;
//   OnDisable  when disabled or deactivated, and before OnDestroy;
//   OnDestroy  when destroyed (end of the frame of Destroy), only if it had been awoken.
// Deactivating the object stops the component's routines; disabling the component does not.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class GameObject;
class ScopedConnection;

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return _gameObject; }
  /// The component's own enabled flag.
  bool enabled() const { return _enabled; }
  void SetEnabled(bool value);
  /// Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  /// The registered type name ("GameController", "Image", ...), or the C++ name when unregistered.
  std::string TypeName() const;

  /// Starts a routine on this component (see Routine.h). Refused, with an error logged, when
  /// the object is inactive in the hierarchy; the id is then 0.
  RoutineId StartRoutine(Routine routine, std::string name = {});
  void StopRoutine(const std::string& name);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  /// A message by method name (the bridge's messages, SendMessage). Return true when handled.
  virtual bool OnMessage(const std::string& method, const std::string& argument);

 protected:
  Component() = default;
  friend class GameObject;
  friend class Engine;
  friend class ScopedConnection;

 public:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // Left as they are, these note that the engine need not call them again.
  virtual void Update() { _noUpdate = true; }
  virtual void LateUpdate() { _noLateUpdate = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}

 private:
  /// OnDisable, then the connections bound to this component let go.
  void Disable();

  GameObject* _gameObject = nullptr;
  std::vector<ScopedConnection*> _scopedConnections;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enableCalled = false;  // OnEnable ran and OnDisable has not yet
  bool _noUpdate = false, _noLateUpdate = false;  // its type has none of its own
  size_t _registryIndex = 0;
};

}  // namespace df
