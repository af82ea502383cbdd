#pragma once
// A node of the scene tree: a name, an own active flag, a parent and ordered children, its
// components and a transform (position and scale relative to the parent, no rotation).
// Parents own their children and components; other references are Ref<T>.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace df {

class Scene;

class GameObject : public Object {
 public:
  /// Creates an active object under `parent`, or as a root of the active scene.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  /// A new object that belongs to no scene yet (no callbacks run until it is added to one).
  static std::unique_ptr<GameObject> CreateDetached(std::string name, bool active = true);
  /// Marks the object (and its children) for destruction at the end of the frame.
  static void Destroy(GameObject* obj);
  static void Destroy(Component* c);
  /// Destroys now. Not while the object's own callbacks are running.
  static void DestroyImmediate(GameObject* obj);
  /// The first object, active in the hierarchy, of that name in the loaded scenes.
  static GameObject* Find(const std::string& name);

  ~GameObject() override;

  std::string name;

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool value);

  GameObject* parent() const { return _parent; }
  Scene* scene() const { return _scene; }
  size_t ChildCount() const { return _children.size(); }
  GameObject* Child(size_t i) const { return _children[i].get(); }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }
  /// Moves the object under a new parent (null: a root of its scene). With worldPositionStays
  /// the world position and scale are kept, otherwise the local ones.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  /// Takes a detached object as the last child; its activation runs if this object is active.
  GameObject* AddChild(std::unique_ptr<GameObject> child, bool worldPositionStays = false);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  /// A descendant by name, or by a path of names "a/b/c"; includes inactive ones.
  GameObject* FindChild(const std::string& nameOrPath) const;

  // Transform.
  Vec3 localPosition{};
  Vec3 localScale{1, 1, 1};
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 p);
  Vec3 WorldScale() const;
  /// World to local point of this object's space.
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformPoint(Vec3 local) const;

  // Components.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::unique_ptr<T>(new T(std::forward<A>(args)...));
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  /// Attaches a component made elsewhere (the prefab loader).
  Component* Attach(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto p = dynamic_cast<T*>(c.get()); p && !c->IsDestroyPending()) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (auto p = dynamic_cast<T*>(c.get()); p && !c->IsDestroyPending()) out.push_back(p);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (auto p = GetComponent<T>()) return p;
    for (auto& ch : _children)
      if (auto p = ch->GetComponentInChildren<T>(includeInactive)) return p;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->_parent)
      if (auto p = g->GetComponent<T>()) return p;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

  /// Calls OnMessage(method, argument) on every component; false when none handled it.
  bool SendMessage(const std::string& method, const std::string& argument);

  /// Kept across scene loads (roots only; a child is moved to the root first).
  void DontDestroyOnLoad();

 private:
  friend class Engine;
  friend class Scene;
  friend class Component;
  GameObject() = default;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (auto& c : _components)
      if (auto p = dynamic_cast<T*>(c.get()); p && !c->IsDestroyPending()) out.push_back(p);
    for (auto& ch : _children) ch->CollectInChildren<T>(out, includeInactive);
  }
  void UpdateActiveInHierarchy(bool parentActive);
  /// Logs and returns true when `busy` is walking its children right now.
  static bool RefuseWhileBusy(const GameObject* busy, const std::string& what);
  std::unique_ptr<GameObject> Detach();
  static void Adopt(std::unique_ptr<GameObject> owned, GameObject* newParent, Scene* scene, bool worldPositionStays,
                    Vec3 worldPos, Vec3 worldScale);
  void SetSceneRecursive(Scene* s);

  std::string _debugName;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;
  int _busyWalking = 0;  // nesting depth of activation walks over the children
  GameObject* _parent = nullptr;
  Scene* _scene = nullptr;
  std::vector<std::unique_ptr<GameObject>> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace df
