#pragma once
// A template of objects read from JSON:
//   { "name": "Level0001", "id": "root", "active": true, "position": [0, 0], "scale": [1, 1],
//     "components": [ { "type": "BaseLevel", "id": "level", "triggers": [ {"@id": "t1"} ] } ],
//     "children": [ ... ],
//     "prefab": "Prefabs/Other" }   // optional: start from another prefab's tree
// "id"s are local to one instantiation; "@id" refers to an object or a component by its id.
// A scene file is { "name": "Game", "objects": [ ...root objects... ] }.
#include <memory>
#include <string>

#include "engine/assets/Fields.h"

namespace df {

class GameObject;
class Scene;

class Prefab {
 public:
  Prefab(std::string path, Json root) : _path(std::move(path)), _root(std::move(root)) {}

  const std::string& Path() const { return _path; }
  const Json& Root() const { return _root; }
  /// The root object's name (the file name when it has none).
  std::string Name() const;
  /// Whether the root object carries a component of that registered type.
  bool RootHasComponent(const std::string& typeName) const;

 private:
  std::string _path;
  Json _root;
};

/// Creates an instance under `parent` (null: a root of the active scene). With
/// worldPositionStays the prefab's position is taken as a world position, otherwise as local.
/// Awake/OnEnable run once the whole tree exists and its references are resolved.
GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr, bool worldPositionStays = false);

/// Builds the objects of a scene file into `scene`. Returns false when the file is not a scene.
bool BuildScene(const Json& sceneJson, const std::string& path, Scene& scene);

/// Builds one detached object tree (no callbacks yet); references resolve when ctx.RunFixups runs.
std::unique_ptr<GameObject> BuildObject(const Json& j, LoadContext& ctx);

}  // namespace df
