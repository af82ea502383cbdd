/*
 * Maintains the tree of objects and runs component callbacks as parts of it become active,
 * inactive or destroyed. Each object sits in one owning list, its parent's children or its scene's
 * roots; Detach takes it out, and Adopt puts it into a new one. Activity is cached per object and
 * pushed down by UpdateActiveInHierarchy, which SetActive and Adopt call once flags and links are
 * in place. World position and scale are not stored but computed from the local values up the
 * parent chain.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace df {

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  auto obj = CreateDetached(std::move(name));
  if (parent) return parent->AddChild(std::move(obj), false);
  return Engine::ActiveScene().AddRoot(std::move(obj));
}

// The constructor is private, so make_unique cannot be used. _activeInHierarchy stays false here
// even when `active` is true, which holds back Awake and OnEnable.
std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name, bool active) {
  auto obj = std::unique_ptr<GameObject>(new GameObject());
  obj->name = std::move(name);
  obj->_activeSelf = active;
  return obj;
}

// Members would otherwise be destroyed in reverse order of declaration, components before
// children.
GameObject::~GameObject() {
  // Children first, then components; tokens go dead as each part is freed.
  _children.clear();
  _components.clear();
}

// The flag keeps an object from being queued twice; until it is freed, Find skips it and
// UpdateActiveInHierarchy counts it as inactive.
void GameObject::Destroy(GameObject* obj) {
  if (!obj || obj->_destroyPending) return;
  obj->_destroyPending = true;
  Engine::QueueDestroy(obj);
}

void GameObject::Destroy(Component* c) {
  if (!c || c->_destroyPending) return;
  c->_destroyPending = true;
  Engine::QueueDestroy(c);
}

namespace {
void ForEachPreOrder(GameObject* g, const std::function<void(GameObject*)>& fn) {
  fn(g);
  for (size_t i = 0; i < g->ChildCount(); ++i) ForEachPreOrder(g->Child(i), fn);
}

}  // namespace

// Works in passes over a list of nodes taken up front: disable everything, then stop routines and
// call OnDestroy, then mark and unregister, and free last. No OnDestroy therefore runs before the
// whole subtree had its Disable calls. The list holds raw pointers, so callbacks must not free a
// node of this subtree.
void GameObject::DestroyImmediate(GameObject* obj) {
  if (!obj) return;
  // Callbacks first, over the whole subtree, while everything still exists.
  std::vector<GameObject*> nodes;
  ForEachPreOrder(obj, [&](GameObject* o) { nodes.push_back(o); });
  for (auto* o : nodes) {
    for (size_t i = 0; i < o->_components.size(); ++i) {
      Component* c = o->_components[i].get();
      if (c->_enableCalled) {
        c->Disable();
      }
    }
  }
  for (auto* o : nodes) {
    for (size_t i = 0; i < o->_components.size(); ++i) {
      Component* c = o->_components[i].get();
      c->StopAllRoutines();
      // Only components that had Awake get OnDestroy; clearing the flag first keeps a nested call
      // from running it twice.
      if (c->_awoken) {
        c->_awoken = false;
        c->OnDestroy();
      }
    }
  }
  for (auto* o : nodes) {
    o->MarkDead();
    o->_activeInHierarchy = false;
    for (auto& c : o->_components) {
      c->MarkDead();
      Engine::Unregister(c.get());
    }
  }
  auto owned = obj->Detach();  // freed here
}

// Hands ownership to the caller; dropping the result frees the object. Returns null when neither a
// parent nor a scene list holds it, which SetParent and DontDestroyOnLoad test for. _scene keeps
// its old value, so whoever links the object again must set it.
std::unique_ptr<GameObject> GameObject::Detach() {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (_parent) list = &_parent->_children;
  else if (_scene) list = &_scene->_roots;
  std::unique_ptr<GameObject> owned;
  if (list) {
    auto it = std::find_if(list->begin(), list->end(), [this](auto& p) { return p.get() == this; });
    if (it != list->end()) {
      owned = std::move(*it);
      list->erase(it);
    }
  }
  _parent = nullptr;
  return owned;
}

// Searches depth first, the active scene before the persistent one. An inactive or pending object
// ends the search of its whole branch.
GameObject* GameObject::Find(const std::string& name) {
  std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
    if (!g->_activeInHierarchy || g->_destroyPending) return nullptr;
    if (g->name == name) return g;
    for (auto& ch : g->_children)
      if (auto r = walk(ch.get())) return r;
    return nullptr;
  };
  for (Scene* s : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& r : s->_roots)
      if (auto f = walk(r.get())) return f;
  return nullptr;
}

void GameObject::SetActive(bool value) {
  if (_activeSelf == value) return;
  _activeSelf = value;
  // An object with neither parent nor scene counts as under an inactive parent. Switching on a
  // child of an inactive parent only stores the flag; its callbacks run when the parent becomes
  // active.
  bool parentActive = _parent ? _parent->_activeInHierarchy : (_scene != nullptr);
  UpdateActiveInHierarchy(parentActive);
}

// An unchanged state ends the walk, since the children depend on nothing else above them.
// Otherwise this object's components are handled before its children, both on the way up and down.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && _activeSelf && !_destroyPending;
  if (now == _activeInHierarchy) return;
  _activeInHierarchy = now;
  if (now) {
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < _components.size() && _activeInHierarchy; ++i) {
      Component* c = _components[i].get();
      if (c->_destroyPending) continue;
      if (!c->_awoken) {
        c->_awoken = true;
        c->Awake();
      }
      // Awake may have switched the object off or already led to OnEnable, so both are checked
      // again.
      if (_activeInHierarchy && c->_enabled && !c->_enableCalled) {
        c->_enableCalled = true;
        c->OnEnable();
      }
    }
  } else {
    for (size_t i = 0; i < _components.size(); ++i) {
      Component* c = _components[i].get();
      if (c->_enableCalled) {
        c->Disable();
      }
      c->StopAllRoutines();
    }
  }
  // Children see the state this object ended with (a callback may have changed it again).
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->UpdateActiveInHierarchy(_activeInHierarchy);
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->_gameObject = this;
  _components.push_back(std::move(c));
  Engine::Register(raw);
  if (_activeInHierarchy) {
    raw->_awoken = true;
    raw->Awake();
    // If Awake switches the object off and on again, the nested walk has already called OnEnable;
    // _enableCalled prevents a second call.
    if (_activeInHierarchy && raw->_enabled && !raw->_enableCalled && !raw->_destroyPending) {
      raw->_enableCalled = true;
      raw->OnEnable();
    }
  }
  return raw;
}

void GameObject::SetSceneRecursive(Scene* s) {
  _scene = s;
  for (auto& ch : _children) ch->SetSceneRecursive(s);
}

namespace {
// A zero divisor leaves that component as it is: {6, 4, 2} by {2, 0, 1} gives {3, 4, 2}.
Vec3 DivideScale(Vec3 s, Vec3 by) {
  return {by.x ? s.x / by.x : s.x, by.y ? s.y / by.y : s.y, by.z ? s.z / by.z : s.z};
}
}  // namespace

// The caller passes the world values because they can no longer be computed once Detach has cut
// the parent link. `scene` is used only without a new parent and must then be set. Activation
// comes last, so callbacks see the final parent, scene and transform.
void GameObject::Adopt(std::unique_ptr<GameObject> owned, GameObject* newParent, Scene* scene, bool worldPositionStays,
                       Vec3 worldPos, Vec3 worldScale) {
  GameObject* raw = owned.get();
  Vec3 lp = raw->localPosition, ls = raw->localScale;
  raw->_parent = newParent;
  if (newParent) {
    raw->SetSceneRecursive(newParent->_scene);
    newParent->_children.push_back(std::move(owned));
  } else {
    raw->SetSceneRecursive(scene);
    scene->_roots.push_back(std::move(owned));
  }
  if (worldPositionStays) {
    // A world scale of 6 under a parent of world scale 2 becomes a local scale of 3.
    raw->localScale = newParent ? DivideScale(worldScale, newParent->WorldScale()) : worldScale;
    raw->SetWorldPosition(worldPos);
  } else {
    raw->localPosition = lp;
    raw->localScale = ls;
  }
  raw->UpdateActiveInHierarchy(newParent ? newParent->_activeInHierarchy : true);
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child, bool worldPositionStays) {
  GameObject* raw = child.get();
  // A detached object's local values are its world values.
  Adopt(std::move(child), this, nullptr, worldPositionStays, raw->localPosition, raw->localScale);
  return raw;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == _parent) return;
  // Making an object its own ancestor would create a ring of owners that no list holds, so the
  // walk up from the new parent must not meet this object.
  for (GameObject* p = newParent; p; p = p->_parent)
    if (p == this) {
      Log::Error("SetParent: '" + name + "' cannot become a child of its own descendant '" + newParent->name + "'");
      return;
    }
  Vec3 wp = WorldPosition(), ws = WorldScale();
  Scene* scene = _scene ? _scene : &Engine::ActiveScene();
  auto owned = Detach();
  if (!owned) {
    Log::Error("SetParent: '" + name + "' belongs to no scene; add it with AddChild or Scene::AddRoot");
    return;
  }
  Adopt(std::move(owned), newParent, scene, worldPositionStays, wp, ws);
}

int GameObject::SiblingIndex() const {
  // For an object without an owner, its own children serve as a list that cannot contain it, so
  // the result is 0.
  auto& list = _parent ? _parent->_children : (_scene ? _scene->_roots : _children);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  if (!_parent && !_scene) return;
  auto& list = _parent ? _parent->_children : _scene->_roots;
  int from = SiblingIndex();
  // `to` is the final position, counted after removal: moving A to 2 in A B C D leaves B C D, then
  // B C A D. Clamping also lets SetAsLastSibling pass a huge index.
  int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  auto owned = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(owned));
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void GameObject::SetAsFirstSibling() { SetSiblingIndex(0); }

GameObject* GameObject::FindChild(const std::string& path) const {
  auto slash = path.find('/');
  if (slash != std::string::npos) {
    // A path walks direct children step by step.
    const GameObject* cur = this;
    size_t start = 0;
    // Each step takes the first child of that name and does not go back: if that child lacks the
    // next part, a later sibling of the same name is not tried.
    while (cur && start <= path.size()) {
      auto end = path.find('/', start);
      std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const GameObject* next = nullptr;
      for (auto& ch : cur->_children)
        if (ch->name == part) {
          next = ch.get();
          break;
        }
      cur = next;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return const_cast<GameObject*>(cur == this ? nullptr : cur);
  }
  // All direct children are compared before any is searched deeper, so a direct child wins over a
  // deeper namesake.
  for (auto& ch : _children)
    if (ch->name == path) return ch.get();
  for (auto& ch : _children)
    if (auto f = ch->FindChild(path)) return f;
  return nullptr;
}

Vec3 GameObject::WorldScale() const {
  Vec3 s = localScale;
  for (auto p = _parent; p; p = p->_parent) s = s.Scale(p->localScale);
  return s;
}

// Recurses to the root through TransformPoint: local 3 under a parent at 10 with world scale 2
// gives 10 + 3 * 2 = 16.
Vec3 GameObject::WorldPosition() const {
  if (!_parent) return localPosition;
  return _parent->TransformPoint(localPosition);
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
  return WorldPosition() + local.Scale(WorldScale());
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
  Vec3 d = world - WorldPosition();
  Vec3 s = WorldScale();
  // An axis scaled to zero has no inverse; its local coordinate becomes 0.
  return {s.x ? d.x / s.x : 0.f, s.y ? d.y / s.y : 0.f, s.z ? d.z / s.z : 0.f};
}

void GameObject::SetWorldPosition(Vec3 p) {
  localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
}

bool GameObject::SendMessage(const std::string& method, const std::string& argument) {
  bool handled = false;
  // Goes on after a component has handled the message, and the index loop tolerates components
  // added by OnMessage.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component* c = _components[i].get();
    if (!c->_destroyPending && c->OnMessage(method, argument)) handled = true;
  }
  return handled;
}

void GameObject::DontDestroyOnLoad() {
  Scene& keep = Engine::PersistentScene();
  if (_scene == &keep && !_parent) return;
  if (_parent) SetParent(nullptr, true);
  auto owned = Detach();
  if (!owned) return;
  // Linked directly instead of through Adopt: the active state does not change, so no activation
  // callbacks run.
  SetSceneRecursive(&keep);
  keep._roots.push_back(std::move(owned));
}

}  // namespace df
