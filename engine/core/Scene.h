#pragma once
// A loaded scene: an ordered list of root objects it owns.
#include <memory>
#include <string>
#include <vector>

namespace df {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string sceneName = {}, int index = -1) : name(std::move(sceneName)), buildIndex(index) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  std::string name;
  int buildIndex;

  size_t RootCount() const { return _roots.size(); }
  GameObject* Root(size_t i) const { return _roots[i].get(); }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return _roots; }
  /// Takes a detached object as the last root and runs its activation.
  GameObject* AddRoot(std::unique_ptr<GameObject> obj);
  /// Destroys every root now, with their OnDisable/OnDestroy callbacks.
  void DestroyAll();

 private:
  friend class GameObject;
  friend class Engine;
  std::vector<std::unique_ptr<GameObject>> _roots;
};

}  // namespace df
