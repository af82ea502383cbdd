#pragma once
// Multicast callback. Handlers run synchronously in the order they were added, over a snapshot
// of the list: a handler may add or remove handlers (itself included) while the event is raised.
// Member handlers are identified by (target, method), so removal is exact; duplicates are
// allowed and Remove drops the last matching entry. A handler whose target (a scene Object)
// has been destroyed is skipped and dropped instead of being called.
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace df {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  /// Adds target->method. Duplicates are allowed.
  template <class C>
  void Add(C* target, void (C::*method)(Args...)) {
    Entry e;
    e.target = target;
    e.SetMethod(method);
    if constexpr (std::is_base_of_v<Object, C>) {
      e.alive = static_cast<const Object*>(target)->AliveToken();
      e.watched = true;
    }
    e.fn = [target, method](Args... a) { (target->*method)(a...); };
    _entries.push_back(std::move(e));
  }

  /// Removes the last entry equal to target->method; nothing when there is none.
  template <class C>
  void Remove(C* target, void (C::*method)(Args...)) {
    Entry probe;
    probe.SetMethod(method);
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
      if (it->target == target && it->SameMethod(probe)) {
        _entries.erase(std::next(it).base());
        return;
      }
    }
  }

  /// Adds a free callback; the token removes it.
  int Add(Fn fn) {
    Entry e;
    e.token = ++_nextToken;
    e.fn = std::move(fn);
    _entries.push_back(std::move(e));
    return e.token;
  }
  void Remove(int token) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
      if (it->token == token) {
        _entries.erase(it);
        return;
      }
  }

  /// Removes every handler of one target (teardown).
  void RemoveAll(const void* target) {
    std::erase_if(_entries, [target](const Entry& e) { return e.target == target; });
  }
  void Clear() { _entries.clear(); }

  size_t Count() const { return _entries.size(); }
  bool Empty() const { return _entries.empty(); }

  /// Raises the event; with no handlers nothing happens.
  void Invoke(Args... args) {
    if (_entries.empty()) return;
    // Dead targets are dropped before the raise: once handlers run, nothing of this event is
    // touched again, since a handler may free the object that holds it.
    std::erase_if(_entries, [](const Entry& e) { return e.watched && e.alive.expired(); });
    auto snapshot = _entries;
    for (auto& e : snapshot) {
      if (e.watched && e.alive.expired()) continue;  // died earlier in this raise
      e.fn(args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    const void* target = nullptr;
    unsigned char method[2 * sizeof(void*)] = {};
    size_t methodSize = 0;
    int token = 0;
    bool watched = false;
    std::weak_ptr<char> alive;
    Fn fn;

    template <class M>
    void SetMethod(M m) {
      static_assert(sizeof(M) <= sizeof(method));
      std::memcpy(method, &m, sizeof(M));
      methodSize = sizeof(M);
    }
    bool SameMethod(const Entry& o) const {
      return token == 0 && methodSize == o.methodSize && std::memcmp(method, o.method, methodSize) == 0;
    }
  };
  std::vector<Entry> _entries;
  int _nextToken = 0;
};

}  // namespace df
