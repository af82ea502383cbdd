#pragma once
// Three ways a class has one instance, each over the concrete type T:
//
//   BaseManager<T>             a plain object made with T's parameterless constructor on first
//                              use and kept until the world is reset;
//   SingletonComponent<T>      a scene component that registers itself when it is created;
//                              GetInstance() is null before one was created and after it went;
//   SingletonAutoComponent<T>  the same, but GetInstance() makes one when none is alive, on a
//                              new object named after T that survives scene loads.
//
// Component instances are held weakly (Ref), so a destroyed one never dangles; the plain one
// joins the world, so tests and a second run start without it.
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace df {

/// The full name of T as the compiler writes it, demangled where the platform can ("df::AbManager").
std::string SingletonTypeName(const std::type_info& type);

template <class T>
class BaseManager {
 public:
  /// The one T, made on first use.
  static T& GetInstance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<T>();
    return *slot;
  }

 protected:
  BaseManager() = default;

 private:
  static std::unique_ptr<T>& Slot() {
    static std::unique_ptr<T> slot;
    static const bool joined = (World::AddPart(typeid(T).name(), WorldStage::Game, [] { Slot().reset(); }), true);
    (void)joined;
    return slot;
  }
};

template <class T>
class SingletonComponent : public Component {
 public:
  /// The registered component while it lives, else null.
  static T* GetInstance() { return Slot().Get(); }

  /// Registers this component. A type that keeps its first instance checks GetInstance() first.
  void Awake() override { Slot().Reset(static_cast<T*>(this)); }

 protected:
  static Ref<T>& Slot() {
    static Ref<T> slot;
    return slot;
  }
};

template <class T>
class SingletonAutoComponent : public Component {
 public:
  /// The live instance; made on a new object that survives scene loads when there is none.
  static T* GetInstance() {
    if (T* live = Slot().Get()) return live;
    GameObject* host = GameObject::Create(SingletonTypeName(typeid(T)));
    host->DontDestroyOnLoad();
    T* made = host->AddComponent<T>();
    Slot().Reset(made);
    return made;
  }
  /// The live instance without making one.
  static T* ExistingInstance() { return Slot().Get(); }

  void Awake() override {
    if (!Slot()) Slot().Reset(static_cast<T*>(this));
  }

 protected:
  static Ref<T>& Slot() {
    static Ref<T> slot;
    return slot;
  }
};

}  // namespace df
