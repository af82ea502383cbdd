#pragma once
// Something objects are copied from: a prefab by asset path, or an object of the same scene or
// prefab by reference. In JSON:
//   "cellTemplate": "Prefabs/LevelButton"     // a prefab asset
//   "cellTemplate": {"@id": "levelButton"}    // an object of this file, usually kept inactive
// A referenced object is copied from the JSON it was built from, not from its current state, so
// a copy always starts as the designer wrote it. Ids inside the copied subtree are local to each
// copy; references from inside the template to objects outside it do not resolve in a copy.
#include <memory>
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/Object.h"

namespace df {

class GameObject;
class Prefab;

class ObjectTemplate {
 public:
  ObjectTemplate() = default;
  /// A template from a prefab (null: an empty template).
  explicit ObjectTemplate(std::shared_ptr<const Prefab> prefab) : _prefab(std::move(prefab)) {}

  /// Whether there is anything to copy.
  bool Valid() const { return static_cast<bool>(_prefab); }
  explicit operator bool() const { return Valid(); }
  /// The object the template was read from (null for a prefab path or once it is destroyed).
  GameObject* Source() const { return _source.Get(); }
  /// Identity of the template's content, the same for every copy of this template value.
  const void* Key() const { return _prefab.get(); }
  /// The prefab the copies are built from.
  const std::shared_ptr<const Prefab>& AsPrefab() const { return _prefab; }

  /// A new copy under `parent` (null: a root of the active scene), positioned as in the
  /// template relative to the parent; null when the template is empty. A copy of an inactive
  /// object starts inactive.
  GameObject* Instantiate(GameObject* parent) const;

 private:
  friend struct FieldCodec<ObjectTemplate>;
  std::shared_ptr<const Prefab> _prefab;
  Ref<GameObject> _source;
};

template <>
struct FieldCodec<ObjectTemplate> {
  static bool Read(const Json& j, ObjectTemplate& out, LoadContext& ctx, const std::string& field);
};

}  // namespace df
