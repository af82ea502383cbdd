/*
 * Turns pointer transitions into calls on UI handlers. A pre-order walk over both scenes collects
 * the graphics under a point, a sort puts the last drawn first, and a climb from that hit through
 * its ancestors finds the handler. Process, registered as an input processor, keeps the handler
 * that took the press in one static record, so that drags and the release go to it wherever the
 * pointer is by then.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace df {
namespace {

struct Walk {
  Vec2 point;
  int depth = 0;
  std::vector<RaycastHit>* hits;
};

void Visit(const GameObject& obj, bool groupsBlock, Walk& w) {
  if (!obj.activeInHierarchy()) return;
  bool blocks = groupsBlock;
  // This pass settles raycasters and groups before any graphic is tested, so the order of
  // components on the object does not matter.
  for (auto& c : obj.components()) {
    if (c->IsDestroyPending()) continue;
    if (auto r = dynamic_cast<GraphicRaycaster*>(c.get()); r && !r->enabled()) return;  // the panel takes no touches
    if (auto g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
      // A group that ignores its parents starts afresh: above false and its own flag true makes
      // the subtree hittable again.
      blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
  }
  for (auto& c : obj.components()) {
    auto g = dynamic_cast<Graphic*>(c.get());
    if (!g || c->IsDestroyPending()) continue;
    // The number is taken before the filters, so a skipped graphic still uses one: hits on the
    // first and third get depths 0 and 2.
    int depth = w.depth++;
    if (!blocks || !g->raycastTarget || !g->enabled()) continue;
    auto rt = g->rectTransform();
    if (rt && rt->ContainsWorldPoint(w.point)) w.hits->push_back({g, const_cast<GameObject*>(&obj), depth});
  }
  for (auto& ch : obj.children()) Visit(*ch, blocks, w);
}

// Interactability is not checked here: a control that refuses input still takes the press instead
// of passing it to an ancestor.
IPointerHandler* HandlerOf(GameObject* obj) {
  for (GameObject* g = obj; g; g = g->parent())
    for (auto& c : g->components())
      if (auto h = dynamic_cast<IPointerHandler*>(c.get()); h && !c->IsDestroyPending()) return h;
  return nullptr;
}

struct Pressed {
  Ref<Component> handler;
  Vec2 pressPosition;
  Vec2 lastPosition;
};
Pressed& P() {
  static Pressed p;
  return p;
}

// IPointerHandler is not a base of Component, so this casts across to a sibling base and needs the
// dynamic type.
IPointerHandler* AsHandler(Component* c) { return dynamic_cast<IPointerHandler*>(c); }

PointerEventData Data(Vec2 screen) {
  PointerEventData d;
  d.screenPosition = screen;
  d.worldPosition = Camera::Main().ScreenToWorldPoint(screen);
  d.pressScreenPosition = P().pressPosition;
  return d;
}

[[maybe_unused]] const int processor = Input::AddProcessor([] { EventSystem::Process(); });
}  // namespace

std::vector<RaycastHit> EventSystem::RaycastAll(Vec2 worldPoint) {
  std::vector<RaycastHit> hits;
  // One Walk serves both scenes, so depth keeps counting and persistent graphics rank above the
  // active scene's.
  Walk w{worldPoint, 0, &hits};
  for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& root : scene->roots()) Visit(*root, true, w);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.depth > b.depth; });
  return hits;
}

RaycastHit EventSystem::Raycast(Vec2 worldPoint) {
  auto hits = RaycastAll(worldPoint);
  return hits.empty() ? RaycastHit{} : hits.front();
}

IPointerHandler* EventSystem::HandlerAt(Vec2 worldPoint) {
  RaycastHit hit = Raycast(worldPoint);
  return hit.gameObject ? HandlerOf(hit.gameObject) : nullptr;
}

bool EventSystem::IsPointerOverGameObject() { return Raycast(Input::MouseWorldPosition().xy()).graphic != nullptr; }

bool EventSystem::IsPointerOverControl() { return HandlerAt(Input::MouseWorldPosition().xy()) != nullptr; }

void EventSystem::Process() {
  auto& p = P();
  for (const auto& t : Input::PointerTransitions()) {
    Vec2 world = Camera::Main().ScreenToWorldPoint(t.position).xy();
    if (t.down) {
      // Set before Data runs, which copies it into the event.
      p.pressPosition = t.position;
      p.lastPosition = t.position;
      IPointerHandler* h = HandlerAt(world);
      p.handler.Reset(dynamic_cast<Component*>(h));
      if (h && p.handler) h->OnPointerDown(Data(t.position));
    } else {
      Component* c = p.handler.Get();
      // Cleared first, so the callbacks below run with no press recorded.
      p.handler.Reset();
      if (!c) continue;
      auto d = Data(t.position);
      d.canceled = t.canceled;
      AsHandler(c)->OnPointerUp(d);
      // The hit test runs after OnPointerUp, so what that call moved or hid decides whether a
      // click follows.
      if (!t.canceled && HandlerAt(world) == AsHandler(c)) AsHandler(c)->OnPointerClick(d);
    }
  }
  // Dragging: the pointer moved while a control holds the press.
  if (Component* c = p.handler.Get(); c && Input::GetMouseButton(0)) {
    Vec2 pos = Input::MousePosition();
    if (!(pos == p.lastPosition)) {
      p.lastPosition = pos;
      AsHandler(c)->OnDrag(Data(pos));
    }
  }
}

void EventSystem::Reset() { P() = Pressed{}; }

}  // namespace df
