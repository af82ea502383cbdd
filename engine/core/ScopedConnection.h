#pragma once
// Connections that undo themselves. Held as a member, a ScopedConnection disconnects everything
// it holds when it is destroyed with its owner; bound to a component it also disconnects when
// that component is disabled (after its OnDisable), so subscribe again in OnEnable.
//
//   ScopedConnection _onDone{this};
//   void OnEnable() override { _onDone = trigger->onComplete.Add(this, &Me::Done); }
#include <cstddef>
#include <vector>

#include "engine/core/Event.h"

namespace df {

class Component;

class ScopedConnection {
 public:
  /// Disconnects when destroyed or given another connection.
  ScopedConnection() = default;
  /// The same, and also when `owner` is disabled or destroyed.
  explicit ScopedConnection(Component* owner);
  ~ScopedConnection();
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;

  /// Disconnects what is held and holds `c` instead.
  ScopedConnection& operator=(Connection c);
  /// Holds `c` as well.
  ScopedConnection& operator+=(Connection c);
  void Disconnect();
  /// Any held entry is still in its event.
  bool Connected() const;
  size_t Count() const { return _held.size(); }

 private:
  friend class Component;
  std::vector<Connection> _held;
  Component* _owner = nullptr;
};

}  // namespace df
