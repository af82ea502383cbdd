/*
 * Ties event connections to the lifetime of their holder and, through a list in the owning
 * component, to that component.
 */
#include "engine/core/ScopedConnection.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace df {

ScopedConnection::ScopedConnection(Component* owner) : _owner(owner) {
  if (_owner) _owner->_scopedConnections.push_back(this);
}

ScopedConnection::~ScopedConnection() {
  Disconnect();
  if (_owner) std::erase(_owner->_scopedConnections, this);
}

ScopedConnection& ScopedConnection::operator=(Connection c) {
  Disconnect();
  _held.push_back(std::move(c));
  return *this;
}

ScopedConnection& ScopedConnection::operator+=(Connection c) {
  _held.push_back(std::move(c));
  return *this;
}

void ScopedConnection::Disconnect() {
  // The list is moved out first, so code reached from a Disconnect call finds this object empty
  // and cannot change the list being walked.
  auto held = std::move(_held);
  _held.clear();
  for (auto& c : held) c.Disconnect();
}

bool ScopedConnection::Connected() const {
  return std::any_of(_held.begin(), _held.end(), [](const Connection& c) { return c.Connected(); });
}

}  // namespace df
