#include "engine/core/Component.h"

#include <typeinfo>

#include "engine/core/AssetHooks.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ScopedConnection.h"

namespace df {

Component::~Component() {
  // Normally already done by the teardown; this covers components made during it (an OnDestroy
  // that starts a routine or adds a child), so no routine or registry slot outlives its host.
  RoutineRunner::StopAll(this);
  Engine::Unregister(this);
  // Members bound to this component are gone already; others (held elsewhere) let go now.
  for (auto* s : std::vector<ScopedConnection*>(_scopedConnections)) {
    s->Disconnect();
    s->_owner = nullptr;
  }
}

void Component::Disable() {
  _enableCalled = false;
  OnDisable();
  for (auto* s : std::vector<ScopedConnection*>(_scopedConnections)) s->Disconnect();
}

void Component::SetEnabled(bool value) {
  if (_enabled == value) return;
  _enabled = value;
  if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyPending) return;
  if (value && !_enableCalled) {
    if (!_awoken) {
      _awoken = true;
      Awake();
    }
    _enableCalled = true;
    OnEnable();
  } else if (!value && _enableCalled) {
    Disable();
  }
}

bool Component::isActiveAndEnabled() const {
  return _enabled && _gameObject && _gameObject->activeInHierarchy();
}

std::string Component::TypeName() const {
  if (auto name = CoreAssetHooks().typeName) return name(*this);
  return typeid(*this).name();
}

RoutineId Component::StartRoutine(Routine routine, std::string name) {
  if (!routine.Valid()) return 0;
  if (!_gameObject || !_gameObject->activeInHierarchy() || _destroyPending) {
    Log::Error("Routine '" + name + "' could not be started: object '" +
               (_gameObject ? _gameObject->name : std::string("?")) + "' is inactive");
    return 0;
  }
  return RoutineRunner::Start(this, std::move(routine), std::move(name));
}

void Component::StopRoutine(const std::string& name) { RoutineRunner::StopNamed(this, name); }
void Component::StopRoutine(RoutineId id) { RoutineRunner::Stop(id); }
void Component::StopAllRoutines() { RoutineRunner::StopAll(this); }

bool Component::OnMessage(const std::string&, const std::string&) { return false; }

}  // namespace df
