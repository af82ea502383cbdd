#pragma once
// Base of everything that lives in a scene (game objects and components), and the weak
// reference Ref<T> that reads as null once its target has been destroyed.
#include <memory>
#include <string>

namespace df {

class Object {
 public:
  Object() : _alive(std::make_shared<char>(0)) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// The liveness token Ref<T> watches; reset when the object is really destroyed.
  std::weak_ptr<char> AliveToken() const { return _alive; }
  /// True between Destroy() and the end of the frame, when the object goes.
  bool IsDestroyPending() const { return _destroyPending; }

 protected:
  friend class Engine;
  friend class GameObject;
  void MarkDead() { _alive.reset(); }
  bool _destroyPending = false;

 private:
  std::shared_ptr<char> _alive;
};

/// A weak handle: never owns, never dangles. Reads as null after its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : _alive(o._alive), _ptr(o._ptr) {}

  void Reset(T* p = nullptr) {
    _ptr = p;
    _alive = p ? static_cast<const Object*>(p)->AliveToken() : std::weak_ptr<char>();
  }
  T* Get() const { return _ptr && !_alive.expired() ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  std::weak_ptr<char> _alive;
  T* _ptr = nullptr;
};

}  // namespace df
