/*
 * Builds live objects from prefab and scene JSON. BuildObject recurses through the tree: a nested
 * prefab comes first as the base, then the object's own keys, components and children are laid
 * over it. "@id" references are only queued on the LoadContext meanwhile, so each entry point runs
 * the fix-ups after building and before it hands the objects to a parent or scene. Faulty content
 * is logged and skipped, and the rest still loads.
 */
#include "engine/assets/Prefab.h"

#include "engine/assets/Assets.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace df {

// Without a "name" in the root, the last path segment serves: "Prefabs/HintPoint" gives
// "HintPoint".
std::string Prefab::Name() const {
  if (_root.is_object() && _root.contains("name") && _root["name"].is_string()) return _root["name"].get<std::string>();
  auto slash = _path.find_last_of('/');
  return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

// Looks at the root's own "components" list only; a component that comes in through the root's
// "prefab" key is not found.
bool Prefab::RootHasComponent(const std::string& typeName) const {
  if (!_root.is_object() || !_root.contains("components") || !_root["components"].is_array()) return false;
  for (auto& c : _root["components"])
    // A non-text "type" is a content error reported when the level is built, not an abort here.
    if (c.is_object() && c.contains("type") && c["type"].is_string() && c["type"].get_ref<const std::string&>() == typeName)
      return true;
  return false;
}

namespace {
// The outermost load has depth 0, so a prefab that includes itself is expanded 16 times; at depth
// 16 the error is logged and a plain object ends the chain.
constexpr int MAX_PREFAB_DEPTH = 16;
// Far deeper than any level; a hostile file nesting thousands would run the stack out while
// objects are built, woken and destroyed.
constexpr int MAX_OBJECT_DEPTH = 64;

// The first holder of an id keeps it; a duplicate is logged and stays unregistered. idSources
// stores the address of `j`, so the JSON tree must stay alive and unmoved until the fix-ups have
// run.
void RegisterId(LoadContext& ctx, const Json& j, Object* o) {
  if (!j.contains("id")) return;
  if (!j["id"].is_string()) {
    ctx.Error("id", "expected a string");
    return;
  }
  auto id = j["id"].get<std::string>();
  if (ctx.ids.count(id)) {
    ctx.Error("id", "duplicate id '" + id + "'");
    return;
  }
  ctx.ids[id] = o;
  if (dynamic_cast<GameObject*>(o)) ctx.idSources[id] = &j;
}

void ReadComponents(const Json& list, GameObject& obj, LoadContext& ctx) {
  if (!list.is_array()) {
    ctx.Error("components", "expected an array");
    return;
  }
  for (auto& cj : list) {
    // Cleared first so that an error in a malformed entry does not name the component before it.
    ctx.componentType.clear();
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      ctx.Error("components", "each component needs a \"type\" string");
      continue;
    }
    auto type = cj["type"].get<std::string>();
    const auto* entry = TypeRegistry::Find(type);
    if (!entry) {
      ctx.Error("type", "unknown component type '" + type + "', skipped");
      continue;
    }
    ctx.componentType = type;
    Component* c = obj.Attach(entry->create());
    RegisterId(ctx, cj, c);
    if (cj.contains("enabled")) {
      if (cj["enabled"].is_boolean()) c->SetEnabled(cj["enabled"].get<bool>());
      else ctx.Error("enabled", "expected true or false");
    }
    entry->apply(*c, cj, ctx);
  }
  ctx.componentType.clear();
}
}  // namespace

bool IsReservedKey(const std::string& key) {
  return key == "type" || key == "id" || key == "enabled" || key == "//" || (!key.empty() && key[0] == '_');
}

std::unique_ptr<GameObject> BuildObject(const Json& j, LoadContext& ctx) {
  std::string parentName = ctx.objectName;
  if (!j.is_object()) {
    ctx.Error("", "an object must be a JSON object");
    return GameObject::CreateDetached("GameObject");
  }
  std::unique_ptr<GameObject> obj;
  if (j.contains("prefab")) {
    const auto& pj = j["prefab"];
    std::shared_ptr<const Prefab> base;
    if (!pj.is_string()) ctx.Error("prefab", "expected an asset path");
    else if (ctx.depth >= MAX_PREFAB_DEPTH) ctx.Error("prefab", "prefabs nest too deep (a prefab that includes itself?)");
    else if (!(base = Assets::LoadPrefab(pj.get<std::string>()))) ctx.Error("prefab", "no prefab '" + pj.get<std::string>() + "'");
    if (base) {
      // The nested prefab's ids live in their own space, so two instances do not clash.
      LoadContext inner(base->Path());
      inner.depth = ctx.depth + 1;
      obj = BuildObject(base->Root(), inner);
      // The queued fix-ups hold `inner` by reference, so they must run before it goes out of
      // scope.
      inner.RunFixups();
      ctx.errors += inner.errors;
    }
  }
  // A missing or refused prefab still yields an object, so its other keys, children and id keep
  // working.
  if (!obj) obj = GameObject::CreateDetached("GameObject");
  GameObject& g = *obj;
  if (j.contains("name")) {
    if (j["name"].is_string()) g.name = j["name"].get<std::string>();
    else ctx.Error("name", "expected a string");
  }
  ctx.objectName = g.name;
  ctx.componentType.clear();
  RegisterId(ctx, j, &g);
  if (j.contains("active")) {
    if (j["active"].is_boolean()) g.SetActive(j["active"].get<bool>());
    else ctx.Error("active", "expected true or false");
  }
  if (j.contains("position")) FieldCodec<Vec3>::Read(j["position"], g.localPosition, ctx, "position");
  if (j.contains("scale")) {
    Vec3 s = g.localScale;
    if (FieldCodec<Vec3>::Read(j["scale"], s, ctx, "scale")) {
      // The Vec3 codec starts z at 0, which suits a position but would flatten a scale: [2, 3]
      // reads as (2, 3, 0) and becomes (2, 3, 1).
      if (j["scale"].is_array() && j["scale"].size() == 2) s.z = 1;
      g.localScale = s;
    }
  }
  // This list is separate from IsReservedKey: a key such as "_note" is passed over in a component
  // but reported on an object.
  for (auto it = j.begin(); it != j.end(); ++it) {
    static const char* known[] = {"name", "id", "active", "position", "scale", "components", "children", "prefab", "//"};
    bool ok = false;
    for (auto k : known) ok |= it.key() == k;
    if (!ok) ctx.Error(it.key(), "unknown object key, ignored");
  }
  if (j.contains("components")) ReadComponents(j["components"], g, ctx);
  if (j.contains("children")) {
    if (!j["children"].is_array()) ctx.Error("children", "expected an array");
    else if (ctx.objectDepth >= MAX_OBJECT_DEPTH)
      ctx.Error("children", "objects nest deeper than " + std::to_string(MAX_OBJECT_DEPTH) + " levels; skipped");
    else
      for (auto& cj : j["children"]) {
        ctx.objectName = g.name;
        ++ctx.objectDepth;
        auto child = BuildObject(cj, ctx);
        --ctx.objectDepth;
        // False keeps the local position just read instead of preserving the world position.
        // Children are added to those a nested prefab already brought.
        g.AddChild(std::move(child), false);
      }
  }
  ctx.objectName = parentName;
  return obj;
}

// The returned pointer does not own the object; the parent or the active scene does.
GameObject* Instantiate(const Prefab& prefab, GameObject* parent, bool worldPositionStays) {
  LoadContext ctx(prefab.Path());
  auto obj = BuildObject(prefab.Root(), ctx);
  ctx.RunFixups();
  GameObject* raw = obj.get();
  if (parent) parent->AddChild(std::move(obj), worldPositionStays);
  else Engine::ActiveScene().AddRoot(std::move(obj));
  return raw;
}

// All roots share one context, so a reference may point from one root into another, even a later
// one. False means only that the "objects" array is missing; errors inside single objects are
// logged and the result is still true.
bool BuildScene(const Json& sceneJson, const std::string& path, Scene& scene) {
  LoadContext ctx(path);
  if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array()) {
    ctx.Error("objects", "a scene needs an \"objects\" array");
    return false;
  }
  std::vector<std::unique_ptr<GameObject>> roots;
  for (auto& oj : sceneJson["objects"]) roots.push_back(BuildObject(oj, ctx));
  ctx.RunFixups();
  for (auto& r : roots) scene.AddRoot(std::move(r));
  return true;
}

}  // namespace df
