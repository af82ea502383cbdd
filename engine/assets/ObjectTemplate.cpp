/*
 * Copies objects from a stored prefab and reads that prefab from JSON. Null empties the template
 * and a string loads a prefab asset at once, while an "@id" only queues a fix-up that fills the
 * template after the whole file is built.
 */
#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"

namespace df {

GameObject* ObjectTemplate::Instantiate(GameObject* parent) const {
  if (!_prefab) return nullptr;
  return df::Instantiate(*_prefab, parent, false);
}

bool FieldCodec<ObjectTemplate>::Read(const Json& j, ObjectTemplate& out, LoadContext& ctx, const std::string& field) {
  if (j.is_null()) {
    out = ObjectTemplate();
    return true;
  }
  if (j.is_string()) {
    bool ok = true;
    auto prefab = LoadPrefabField(j, ctx, field, ok);
    if (ok) out = ObjectTemplate(std::move(prefab));
    return ok;
  }
  if (!j.is_object() || !j.contains("@id") || !j["@id"].is_string())
    return ctx.Error(field, "expected a prefab path or a reference {\"@id\": \"...\"}"), false;
  const std::string id = j["@id"].get<std::string>();
  // The referenced object may come later in the file: copy its JSON once everything is read.
  std::string obj = ctx.objectName, comp = ctx.componentType;
  ObjectTemplate* target = &out;
  ctx.fixups.push_back([&ctx, target, id, field, obj, comp] {
    ctx.objectName = obj;
    ctx.componentType = comp;
    auto it = ctx.idSources.find(id);
    // Only objects enter idSources, so the id of a component ends up here as null and is reported
    // like an unknown one.
    auto* source = it == ctx.idSources.end() ? nullptr : dynamic_cast<GameObject*>(ctx.ids[id]);
    if (!source) {
      ctx.Error(field, "'@id' '" + id + "' names no object of this file");
      return;
    }
    // The idSources pointer is valid only during the load, hence a prefab of its own.
    target->_prefab = std::make_shared<const Prefab>(ctx.assetPath + "#" + id, *it->second);
    target->_source.Reset(source);
  });
  return true;
}

}  // namespace df
