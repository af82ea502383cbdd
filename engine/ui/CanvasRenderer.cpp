#include "engine/ui/CanvasRenderer.h"

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Drawable.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace df {
namespace {

// What the walk asks of a component depends on its type alone, so it is found out once per
// type: a dynamic_cast that fails walks the whole class tree, and the walk made three for
// every component of the screen each frame.
struct Kind {
  bool group = false, mask = false, drawable = false;
};
const Kind& KindOf(const Component& c) {
  static std::unordered_map<std::type_index, Kind> kinds;
  const std::type_index type(typeid(c));
  auto it = kinds.find(type);
  if (it == kinds.end())
    it = kinds
             .emplace(type, Kind{dynamic_cast<const CanvasGroup*>(&c) != nullptr,
                                 dynamic_cast<const RectMask*>(&c) != nullptr,
                                 dynamic_cast<const IDrawable*>(&c) != nullptr})
             .first;
  return it->second;
}

void Visit(const GameObject& obj, DrawContext ctx, DrawList& list, bool evenIfInactive = false) {
  if (!obj.activeSelf() && !evenIfInactive) return;
  bool clipped = false;
  for (auto& c : obj.components()) {
    if (!c->enabled() || c->IsDestroyPending()) continue;
    const Kind& kind = KindOf(*c);
    if (kind.group) {
      const auto* g = static_cast<const CanvasGroup*>(c.get());
      ctx.alpha = g->ignoreParentGroups ? g->alpha : ctx.alpha * g->alpha;
    } else if (kind.mask && !clipped) {
      if (auto rt = obj.GetComponent<RectTransform>()) {
        list.PushClip(rt->WorldRect());
        clipped = true;
      }
    }
  }
  if (ctx.alpha > 0.f) {
    // The cast to IDrawable is the dear part of the walk: made once per component, and what
    // draws after the children is remembered for then (a few per object at most).
    constexpr size_t LATER = 4;
    IDrawable* later[LATER];
    size_t laterCount = 0;
    bool more = false;  // beyond LATER: looked up again after the children
    for (auto& c : obj.components()) {
      if (!c->enabled() || c->IsDestroyPending() || !KindOf(*c).drawable) continue;
      auto d = dynamic_cast<IDrawable*>(c.get());
      if (!d) continue;
      if (!d->DrawsAfterChildren()) d->AddDrawCommands(list, ctx);
      else if (laterCount < LATER) later[laterCount++] = d;
      else more = true;
    }
    for (auto& ch : obj.children()) Visit(*ch, ctx, list);
    if (!more) {
      for (size_t k = 0; k < laterCount; ++k) later[k]->AddDrawCommands(list, ctx);
    } else {
      for (auto& c : obj.components()) {
        if (!c->enabled() || c->IsDestroyPending()) continue;
        if (auto d = dynamic_cast<IDrawable*>(c.get()); d && d->DrawsAfterChildren()) d->AddDrawCommands(list, ctx);
      }
    }
  }
  if (clipped) list.PopClip();
}

}  // namespace

void CanvasRenderer::CollectScreen(DrawList& list, float pixelsPerUnit) {
  DrawContext ctx;
  ctx.pixelsPerUnit = pixelsPerUnit;
  for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& root : scene->roots())
      if (root->activeInHierarchy()) Visit(*root, ctx, list);
}

void CanvasRenderer::CollectObject(const GameObject& root, DrawList& list, float pixelsPerUnit, bool evenIfInactive) {
  DrawContext ctx;
  ctx.pixelsPerUnit = pixelsPerUnit;
  Visit(root, ctx, list, evenIfInactive);
}

}  // namespace df
