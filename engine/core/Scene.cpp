/*
 * Adopts detached objects as roots and destroys them last to first, relying on DestroyImmediate to
 * shrink the root list.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"

namespace df {

Scene::~Scene() { DestroyAll(); }

GameObject* Scene::AddRoot(std::unique_ptr<GameObject> obj) {
  GameObject* raw = obj.get();
  GameObject::Adopt(std::move(obj), nullptr, this, false, {}, {});
  return raw;
}

void Scene::DestroyAll() {
  while (!_roots.empty()) GameObject::DestroyImmediate(_roots.back().get());
}

}  // namespace df
