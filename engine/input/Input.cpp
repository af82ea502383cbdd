/*
 * Turns queued raw pointer, key and back events into one consistent picture of input per frame.
 * Queue, QueueBack and QueueKey only store; BeginFrame, run by the engine hook that Install adds,
 * clears last frame's flags, runs the feeders, applies the queue, works out touch movement, raises
 * the events and runs the processors. Apply keeps two records side by side: the lists of touches
 * and fingers, and a single primary pointer that Press takes and Release frees. The getters read
 * this state without changing it.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <map>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/core/World.h"

namespace df {

Event<const Finger&> Input::onFingerDown;
Event<const Finger&> Input::onFingerUp;
Event<const Gesture&> Input::onGesture;
Event<> Input::onBack;

namespace {
// Everything that Reset wipes. touches and touchStart are parallel: entry i of one belongs to
// entry i of the other, so both must grow and shrink together.
struct State {
  std::vector<PointerEvent> queue;
  std::vector<PointerEvent> applying;  // the queue being applied (kept for its room)
  std::vector<Finger> fingersCopy, gestureFingers;
  int backQueued = 0;
  std::vector<std::string> keysQueued, keys;

  // Primary pointer.
  bool held = false;
  bool downThisFrame = false;
  bool upThisFrame = false;
  int primaryId = PointerEvent::MOUSE_ID;
  Vec2 position;
  std::vector<PointerTransition> transitions;

  std::vector<Touch> touches;
  std::vector<Vec2> touchStart;  // each touch's position when the frame began
  std::vector<Finger> fingers;
  bool back = false;

  int hookId = 0;
};
State& S() {
  static State s;
  return s;
}

// Kept out of State so that Reset leaves the registrations alone. Feeders and processors share one
// id counter, and since a map iterates by rising key, each group runs in the order it was added.
struct Listeners {
  std::map<int, std::function<void()>> feeders, processors;
  Input::Observer observer;
  int next = 1;
};
Listeners& L() {
  static Listeners l;
  return l;
}

void RunAll(const std::map<int, std::function<void()>>& list) {
  // Over a snapshot of the ids, in a kept buffer (no allocation per frame): a listener may
  // remove itself or others. Each runs from a copy, so removing itself does not free it mid-call.
  static std::vector<int> ids;
  // A listener that triggers another RunAll stacks its ids above this call's. The inner call
  // starts at its own base and cuts the buffer back to it, so the outer loop goes on undisturbed;
  // indexing instead of iterators survives the growth.
  const size_t base = ids.size();
  for (auto& entry : list) ids.push_back(entry.first);
  for (size_t i = base; i < ids.size(); ++i) {
    auto it = list.find(ids[i]);
    if (it == list.end()) continue;
    auto fn = it->second;
    fn();
  }
  ids.resize(base);
}

// Skips a finger that has already lifted. Its entry stays in the list until the next frame, so
// down, up, down with one id inside a frame yields two entries, and later moves reach only the
// second.
Finger* FindFinger(int index) {
  for (auto& f : S().fingers)
    if (f.index == index && !f.up) return &f;
  return nullptr;
}

int FindTouch(int id) {
  auto& t = S().touches;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].fingerId == id && t[i].phase != TouchPhase::Ended && t[i].phase != TouchPhase::Canceled)
      return static_cast<int>(i);
  return -1;
}

void Press(int id, Vec2 p) {
  auto& s = S();
  if (s.held) return;  // a second finger does not take the pointer over
  s.held = true;
  s.downThisFrame = true;
  s.primaryId = id;
  s.position = p;
  s.transitions.push_back({true, false, p});
}

// Only the finger that took the pointer can let it go. Another finger still down does not inherit
// it; the pointer stays free until the next Down.
void Release(int id, Vec2 p, bool canceled) {
  auto& s = S();
  if (!s.held || s.primaryId != id) return;
  s.held = false;
  s.upThisFrame = true;
  s.position = p;
  s.transitions.push_back({false, canceled, p});
}

void Apply(const PointerEvent& e) {
  auto& s = S();
  const bool mouse = e.id == PointerEvent::MOUSE_ID;
  switch (e.type) {
    case PointerEventType::Down: {
      if (mouse) {
        if (FindFinger(e.id)) break;  // already down
      } else {
        if (FindTouch(e.id) >= 0) break;
        s.touches.push_back({e.id, e.position, {}, TouchPhase::Began});
        s.touchStart.push_back(e.position);
      }
      s.fingers.push_back({e.id, e.position, e.position, true, false});
      Press(e.id, e.position);
      break;
    }
    case PointerEventType::Move: {
      if (!mouse) {
        int i = FindTouch(e.id);
        if (i < 0) break;  // motion of a finger we never saw go down
        s.touches[i].position = e.position;
      }
      if (auto f = FindFinger(e.id)) f->screenPosition = e.position;
      // The mouse hovers without a button; a finger moves the pointer only when it is the primary one.
      if ((mouse && (!s.held || s.primaryId == e.id)) || (s.held && s.primaryId == e.id)) s.position = e.position;
      break;
    }
    case PointerEventType::Up:
    case PointerEventType::Cancel: {
      const bool cancel = e.type == PointerEventType::Cancel;
      if (!mouse) {
        int i = FindTouch(e.id);
        if (i < 0) break;
        s.touches[i].position = e.position;
        s.touches[i].phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
      }
      if (auto f = FindFinger(e.id)) {
        f->screenPosition = e.position;
        f->up = true;
      }
      if (mouse && !s.held) s.position = e.position;
      Release(e.id, e.position, cancel);
      break;
    }
  }
}
}  // namespace

void Input::Install() {
  auto& s = S();
  Engine::RemoveFrameHook(s.hookId);  // harmless when Engine::Reset already dropped it
  s.hookId = Engine::AddFrameHook(FramePhase::Begin, [] { Input::BeginFrame(); });
}

void Input::Reset() {
  // The hook's id must outlive the wipe, or the next Install could not remove the old hook and
  // BeginFrame could run twice a frame.
  int hook = S().hookId;
  S() = State{};
  S().hookId = hook;
}

void Input::BeginFrame() {
  auto& s = S();
  // What was only true for the previous frame goes.
  s.downThisFrame = s.upThisFrame = s.back = false;
  s.keys.clear();
  s.transitions.clear();
  // Walks backwards so that an erase shifts only entries already visited. Ended touches were kept
  // through the previous frame so that callers could see their last phase.
  for (size_t i = s.touches.size(); i-- > 0;) {
    if (s.touches[i].phase == TouchPhase::Ended || s.touches[i].phase == TouchPhase::Canceled) {
      s.touches.erase(s.touches.begin() + static_cast<std::ptrdiff_t>(i));
      s.touchStart.erase(s.touchStart.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (size_t i = 0; i < s.touches.size(); ++i) {
    s.touches[i].phase = TouchPhase::Stationary;
    s.touches[i].deltaPosition = {};
    s.touchStart[i] = s.touches[i].position;
  }
  std::erase_if(s.fingers, [](const Finger& f) { return f.up; });
  for (auto& f : s.fingers) {
    f.lastScreenPosition = f.screenPosition;
    f.down = false;
  }

  // Must precede the swap below: what a feeder queues now is applied in this very frame.
  RunAll(L().feeders);

  // Applied from a kept buffer (an event may queue more for the next frame).
  std::swap(s.queue, s.applying);
  s.queue.clear();
  for (auto& e : s.applying) Apply(e);
  const bool back = s.backQueued > 0;
  if (L().observer) {
    for (auto& e : s.applying) L().observer(&e);
    if (back) L().observer(nullptr);
  }
  s.applying.clear();
  if (back) {
    s.back = true;
    s.backQueued = 0;
  }
  // keys was emptied above, so the swap both publishes the queued names and leaves an empty queue
  // behind.
  std::swap(s.keys, s.keysQueued);

  for (size_t i = 0; i < s.touches.size(); ++i) {
    auto& t = s.touches[i];
    // A touch that began this frame measures from where it went down and keeps its phase: down at
    // (10, 10) and moved to (14, 10) gives a delta of (4, 0), still Began.
    t.deltaPosition = t.position - s.touchStart[i];
    if (t.phase == TouchPhase::Stationary && !(t.deltaPosition == Vec2{})) t.phase = TouchPhase::Moved;
  }

  // Events over a copy: a handler may queue input or reset the state.
  // (Kept buffers: assigning reuses their room, so a drag allocates nothing per frame.)
  auto fingers = std::move(s.fingersCopy);
  fingers = s.fingers;
  for (auto& f : fingers)
    if (f.down) onFingerDown.Invoke(f);
  if (!fingers.empty()) {
    Gesture g;
    g.fingers = std::move(s.gestureFingers);
    g.fingers = fingers;
    for (auto& f : fingers) g.screenDelta += f.ScreenDelta();
    // Fingers that lifted this frame count towards the mean. One finger moving 10 pixels right
    // beside a still one gives 5; two moving equally far in opposite directions cancel out and
    // raise no gesture.
    g.screenDelta = g.screenDelta / static_cast<float>(fingers.size());
    if (!(g.screenDelta == Vec2{})) onGesture.Invoke(g);
    s.gestureFingers = std::move(g.fingers);
  }
  for (auto& f : fingers)
    if (f.up) onFingerUp.Invoke(f);
  s.fingersCopy = std::move(fingers);
  if (s.back) onBack.Invoke();

  RunAll(L().processors);
}

void Input::Queue(const PointerEvent& e) { S().queue.push_back(e); }
void Input::QueueBack() { ++S().backQueued; }
void Input::SetObserver(Observer observer) { L().observer = std::move(observer); }
void Input::QueueKey(std::string_view name) { S().keysQueued.emplace_back(name); }
bool Input::KeyPressed(std::string_view name) {
  for (const auto& k : S().keys)
    if (k == name) return true;
  return false;
}

int Input::AddFeeder(std::function<void()> fn) {
  int id = L().next++;
  L().feeders.emplace(id, std::move(fn));
  return id;
}
void Input::RemoveFeeder(int id) { L().feeders.erase(id); }
int Input::AddProcessor(std::function<void()> fn) {
  int id = L().next++;
  L().processors.emplace(id, std::move(fn));
  return id;
}
void Input::RemoveProcessor(int id) { L().processors.erase(id); }

bool Input::GetMouseButton(int button) { return button == 0 && S().held; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && S().downThisFrame; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().upThisFrame; }
Vec2 Input::MousePosition() { return S().position; }
Vec3 Input::MouseWorldPosition() { return Camera::Main().ScreenToWorldPoint(S().position); }
const std::vector<PointerTransition>& Input::PointerTransitions() { return S().transitions; }

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }
const Touch& Input::GetTouch(int index) { return S().touches.at(static_cast<size_t>(index)); }
const std::vector<Touch>& Input::Touches() { return S().touches; }

bool Input::BackPressed() { return S().back; }

// Handlers of the four events go along with the state, whereas feeders, processors and the
// observer remain registered.
DF_WORLD_PART(Input, WorldStage::Engine) {
  Input::Reset();
  Input::onFingerDown.Clear();
  Input::onFingerUp.Clear();
  Input::onGesture.Clear();
  Input::onBack.Clear();
}

}  // namespace df
