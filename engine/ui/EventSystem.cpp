/*
 * Finds what lies under a point and turns pointer input into handler calls. Visit numbers the
 * graphics in draw order, the raycasts and HandlerAt choose among its hits, and Process uses
 * HandlerAt to pick the target of a press. The press in progress is kept between frames in the one
 * Pressed behind P(), so a single press is tracked at a time. Its components are held in Refs,
 * which are read again and checked for null when later input arrives.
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
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/core/World.h"

namespace df {
namespace {

// The same Walk is passed to every root of both scenes, so depth keeps rising and hits from
// different scenes can be compared. A null near turns the margin test off.
struct Walk {
  Vec2 point;
  int depth = 0;
  std::vector<RaycastHit>* hits;
  float margin = 0;
  std::vector<RaycastHit>* near = nullptr;  // controls missed by at most `margin`
};

IPointerHandler* HandlerOf(GameObject* obj);

// Edges count as inside: a rectangle spanning x 10 to 30 with margin 5 accepts 5 to 35.
bool WithinMargin(const RectTransform& rt, Vec2 p, float margin) {
  const Rect r = rt.WorldRect();
  return p.x >= r.x - margin && p.x <= r.x + r.width + margin && p.y >= r.y - margin && p.y <= r.y + r.height + margin;
}

void Visit(const GameObject& obj, bool groupsBlock, bool clipped, Walk& w) {
  if (!obj.activeInHierarchy()) return;
  bool blocks = groupsBlock;
  if (auto m = obj.GetComponent<RectMask>(); m && m->enabled()) {
    auto rt = obj.GetComponent<RectTransform>();
    // A mask without a RectTransform clips everything. The flag is passed by value, so it reaches
    // this object and its children but not its siblings.
    clipped = clipped || !rt || !rt->ContainsWorldPoint(w.point);
  }
  // Raycasters and groups are settled before any graphic is tested, so a CanvasGroup listed after
  // an Image on the same object still governs it.
  for (auto& c : obj.components()) {
    if (c->IsDestroyPending()) continue;
    if (auto r = dynamic_cast<GraphicRaycaster*>(c.get()); r && !r->enabled()) return;  // the panel takes no touches
    if (auto g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
      blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
  }
  for (auto& c : obj.components()) {
    auto g = dynamic_cast<Graphic*>(c.get());
    if (!g || c->IsDestroyPending()) continue;
    // Numbered before the tests, so graphics that cannot be hit also use up a depth.
    int depth = w.depth++;
    if (clipped || !blocks || !g->raycastTarget || !g->enabled()) continue;
    auto rt = g->rectTransform();
    if (rt && rt->ContainsWorldPoint(w.point)) w.hits->push_back({g, const_cast<GameObject*>(&obj), depth});
    else if (w.near && rt && WithinMargin(*rt, w.point, w.margin) && HandlerOf(const_cast<GameObject*>(&obj)))
      w.near->push_back({g, const_cast<GameObject*>(&obj), depth});
  }
  for (auto& ch : obj.children()) Visit(*ch, blocks, clipped, w);
}

IPointerHandler* HandlerOf(GameObject* obj) {
  for (GameObject* g = obj; g; g = g->parent())
    for (auto& c : g->components())
      if (auto h = dynamic_cast<IPointerHandler*>(c.get()); h && !c->IsDestroyPending()) return h;
  return nullptr;
}

// Until dragging is set, handler owns the press. Afterwards drag gets the moves and the release,
// and handler stays set only if both are the same component.
struct Pressed {
  Ref<Component> handler;
  Ref<Component> drag;  // the IDragHandler that took the press over
  bool dragging = false;
  Vec2 pressPosition;
  Vec2 lastPosition;
};
Pressed& P() {
  static Pressed p;
  return p;
}

IPointerHandler* AsHandler(Component* c) { return dynamic_cast<IPointerHandler*>(c); }

// Unlike HandlerOf, this passes over disabled components, so an enabled drag handler further up
// can take the press.
Component* DragHandlerOf(GameObject* obj) {
  for (GameObject* g = obj; g; g = g->parent())
    for (auto& c : g->components())
      if (dynamic_cast<IDragHandler*>(c.get()) && !c->IsDestroyPending() && c->isActiveAndEnabled()) return c.get();
  return nullptr;
}

// Reads the press position from P(), so Process must store it before building the data for
// OnPointerDown.
PointerEventData Data(Vec2 screen) {
  PointerEventData d;
  d.screenPosition = screen;
  d.worldPosition = Camera::Main().ScreenToWorldPoint(screen);
  d.pressScreenPosition = P().pressPosition;
  return d;
}

// Initialising this constant is what registers Process; its value is not used.
[[maybe_unused]] const int processor = Input::AddProcessor([] { EventSystem::Process(); });
}  // namespace

float EventSystem::dragThreshold = 24.f;
float EventSystem::touchMargin = 0.f;

std::vector<RaycastHit> EventSystem::RaycastAll(Vec2 worldPoint) {
  std::vector<RaycastHit> hits;
  Walk w{worldPoint, 0, &hits};
  for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& root : scene->roots()) Visit(*root, true, false, w);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.depth > b.depth; });
  return hits;
}

RaycastHit EventSystem::Raycast(Vec2 worldPoint) {
  auto hits = RaycastAll(worldPoint);
  return hits.empty() ? RaycastHit{} : hits.front();
}

IPointerHandler* EventSystem::HandlerAt(Vec2 worldPoint) {
  if (touchMargin <= 0) {
    RaycastHit hit = Raycast(worldPoint);
    return hit.gameObject ? HandlerOf(hit.gameObject) : nullptr;
  }
  std::vector<RaycastHit> hits, near;
  Walk w{worldPoint, 0, &hits, touchMargin, &near};
  for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& root : scene->roots()) Visit(*root, true, false, w);
  const RaycastHit* top = nullptr;
  for (const auto& h : hits)
    if (!top || h.depth > top->depth) top = &h;
  if (top)
    if (IPointerHandler* direct = HandlerOf(top->gameObject)) return direct;
  const RaycastHit* best = nullptr;
  // If the press hit a plain panel at depth 3, a control missed narrowly at depth 5 is taken, but
  // one at depth 2 is not.
  for (const auto& h : near)
    if ((!top || h.depth > top->depth) && (!best || h.depth > best->depth)) best = &h;
  return best ? HandlerOf(best->gameObject) : nullptr;
}

bool EventSystem::IsPointerOverGameObject() { return Raycast(Input::MouseWorldPosition().xy()).graphic != nullptr; }

bool EventSystem::IsPointerOverControl() { return HandlerAt(Input::MouseWorldPosition().xy()) != nullptr; }

void EventSystem::Process() {
  auto& p = P();
  for (const auto& t : Input::PointerTransitions()) {
    Vec2 world = Camera::Main().ScreenToWorldPoint(t.position).xy();
    if (t.down) {
      p.pressPosition = t.position;
      p.lastPosition = t.position;
      p.drag.Reset();
      p.dragging = false;
      IPointerHandler* h = HandlerAt(world);
      // The Ref needs a Component, so a handler that is not one leaves it empty and gets no calls.
      p.handler.Reset(dynamic_cast<Component*>(h));
      if (h && p.handler) h->OnPointerDown(Data(t.position));
    } else {
      if (p.dragging) {
        Component* d = p.drag.Get();
        // The state is cleared before the callback, and the release ends here: no OnPointerUp or
        // click follows a drag.
        p.drag.Reset();
        p.dragging = false;
        p.handler.Reset();
        if (d) dynamic_cast<IDragHandler*>(d)->OnEndDrag(Data(t.position));
        continue;
      }
      Component* c = p.handler.Get();
      p.handler.Reset();
      if (!c) continue;
      auto d = Data(t.position);
      d.canceled = t.canceled;
      AsHandler(c)->OnPointerUp(d);
      // The target is looked up again after OnPointerUp, so a control which that call hides gets
      // no click.
      if (!t.canceled && HandlerAt(world) == AsHandler(c)) AsHandler(c)->OnPointerClick(d);
    }
  }
  if (!Input::GetMouseButton(0)) return;
  Vec2 pos = Input::MousePosition();
  // The press itself set lastPosition, so a pointer held still sends no OnDrag.
  if (pos == p.lastPosition) return;
  p.lastPosition = pos;
  if (!p.dragging) {
    Component* c = p.handler.Get();
    if (!c) return;
    Vec2 travel = pos - p.pressPosition;
    // Squares are compared to avoid a root: at threshold 24 (576), travel of 15, 20 gives 625 and
    // starts a drag, while 12, 16 gives 400 and does not. Without a drag handler the control keeps
    // receiving OnDrag at any distance.
    Component* d = travel.x * travel.x + travel.y * travel.y >= dragThreshold * dragThreshold ? DragHandlerOf(c->gameObject()) : nullptr;
    if (!d) {
      AsHandler(c)->OnDrag(Data(pos));
      return;
    }
    // The press becomes a scroll: the control under the finger lets go without a click.
    if (d != c) {
      p.handler.Reset();
      auto up = Data(pos);
      up.canceled = true;
      AsHandler(c)->OnPointerUp(up);
    }
    p.drag.Reset(d);
    p.dragging = true;
    if (Component* live = p.drag.Get()) dynamic_cast<IDragHandler*>(live)->OnBeginDrag(Data(pos));
  }
  // Also runs in the frame of OnBeginDrag, so that move is delivered too. The Ref is read again
  // because OnBeginDrag may have ended the drag.
  if (Component* d = p.drag.Get()) dynamic_cast<IDragHandler*>(d)->OnDragMove(Data(pos));
}

// Drops the press silently: neither OnPointerUp nor OnEndDrag is sent.
void EventSystem::Reset() { P() = Pressed{}; }

DF_WORLD_PART(EventSystem, WorldStage::Engine) { EventSystem::Reset(); }

}  // namespace df
