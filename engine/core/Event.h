#pragma once
// Multicast callback. Handlers run synchronously in the order they were added, over a snapshot
// of the list: a handler may add or remove handlers (itself included) while the event is raised;
// one removed during a raise is still called in that raise. Member handlers are identified by
// (target, method), so removal is exact; duplicates are allowed and Remove drops the last
// matching entry. A handler whose target (a scene Object) has been destroyed is skipped and
// dropped instead of being called.
//
// Every Add returns a Connection, which removes exactly that entry and may outlive the event.
// Held in a ScopedConnection (ScopedConnection.h) it goes with its owner.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace df {

namespace detail {
/// The part of an event a connection reaches: entries are found by their id.
class EventCore {
 public:
  virtual ~EventCore() = default;
  virtual void Disconnect(uint64_t id) = 0;
  virtual bool Holds(uint64_t id) const = 0;
};
}  // namespace detail

/// One entry of one event. Copyable; disconnecting twice, or after the event is gone, does nothing.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::EventCore> core, uint64_t id) : _core(std::move(core)), _id(id) {}

  /// Removes the entry; nothing when it is gone already.
  void Disconnect() {
    if (auto core = _core.lock()) core->Disconnect(_id);
    _core.reset();
  }
  /// The entry is still in its event.
  bool Connected() const {
    auto core = _core.lock();
    return core && core->Holds(_id);
  }
  bool operator==(const Connection& o) const {
    return _id == o._id && !_core.owner_before(o._core) && !o._core.owner_before(_core);
  }

 private:
  std::weak_ptr<detail::EventCore> _core;
  uint64_t _id = 0;
};

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Adds target->method. Duplicates are allowed.
  template <class C>
  Connection Add(C* target, void (C::*method)(Args...)) {
    Entry e;
    e.target = target;
    e.SetMethod(method);
    if constexpr (std::is_base_of_v<Object, C>) {
      e.alive = static_cast<const Object*>(target)->AliveToken();
      e.watched = true;
    }
    e.fn = std::make_shared<const Fn>([target, method](Args... a) { (target->*method)(a...); });
    return Push(std::move(e));
  }

  /// Removes the last entry equal to target->method; nothing when there is none.
  template <class C>
  void Remove(C* target, void (C::*method)(Args...)) {
    if (!_core) return;
    Entry probe;
    probe.SetMethod(method);
    auto& entries = _core->entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->target == target && it->SameMethod(probe)) {
        entries.erase(std::next(it).base());
        return;
      }
    }
  }

  /// Adds a free callback; the connection removes it.
  Connection Add(Fn fn) {
    Entry e;
    e.fn = std::make_shared<const Fn>(std::move(fn));
    return Push(std::move(e));
  }
  void Remove(Connection c) { c.Disconnect(); }

  void Clear() {
    if (_core) _core->entries.clear();
  }

  size_t Count() const { return _core ? _core->entries.size() : 0; }
  bool Empty() const { return Count() == 0; }

  /// Raises the event; with no handlers nothing happens.
  void Invoke(Args... args) {
    if (Empty()) return;
    // Dead targets are dropped before the raise: once handlers run, nothing of this event is
    // touched again, since a handler may free the object that holds it.
    auto& entries = _core->entries;
    std::erase_if(entries, [](const Entry& e) { return e.watched && e.alive.expired(); });
    // The snapshot lives in a spare buffer of this event type, not in the event: no allocation
    // per raise, and nothing of the event is used once handlers run. Raises may nest.
    auto& spare = Spares();
    std::vector<Entry> snapshot;
    if (!spare.empty()) {
      snapshot = std::move(spare.back());
      spare.pop_back();
    }
    snapshot.assign(entries.begin(), entries.end());
    for (auto& e : snapshot) {
      if (e.watched && e.alive.expired()) continue;  // died earlier in this raise
      (*e.fn)(args...);
    }
    snapshot.clear();
    Spares().push_back(std::move(snapshot));
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    const void* target = nullptr;
    unsigned char method[2 * sizeof(void*)] = {};
    size_t methodSize = 0;
    uint64_t id = 0;
    bool watched = false;
    std::weak_ptr<char> alive;
    std::shared_ptr<const Fn> fn;  // shared: copying an entry into a snapshot allocates nothing

    template <class M>
    void SetMethod(M m) {
      static_assert(sizeof(M) <= sizeof(method));
      std::memcpy(method, &m, sizeof(M));
      methodSize = sizeof(M);
    }
    bool SameMethod(const Entry& o) const {
      return methodSize != 0 && methodSize == o.methodSize && std::memcmp(method, o.method, methodSize) == 0;
    }
  };
  static std::vector<std::vector<Entry>>& Spares() {
    // Never freed: events may be raised during static destruction.
    static auto* spares = new std::vector<std::vector<Entry>>();
    return *spares;
  }
  struct Core final : detail::EventCore {
    std::vector<Entry> entries;
    uint64_t nextId = 0;
    void Disconnect(uint64_t id) override {
      std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
    }
    bool Holds(uint64_t id) const override {
      for (const auto& e : entries)
        if (e.id == id) return true;
      return false;
    }
  };

  Connection Push(Entry e) {
    // Made on first use: most events of a scene are never subscribed to.
    if (!_core) _core = std::make_shared<Core>();
    e.id = ++_core->nextId;
    _core->entries.push_back(std::move(e));
    return Connection(_core, _core->nextId);
  }

  std::shared_ptr<Core> _core;
};

}  // namespace df
