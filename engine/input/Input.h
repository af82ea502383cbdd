#pragma once
// Pointer, touch and back-key state, one frame at a time.
//
// Backends (SDL, the scripted feed) queue raw events; at the beginning of every frame (an
// Engine hook of phase Begin) the queue is applied and the per-frame flags are set, so every
// component sees the same state for the whole frame. Mouse and touch form one stream: the
// "mouse" is the primary pointer, which follows the mouse or, on a touch screen, the finger that
// went down while no pointer was held. Positions are window pixels: origin top-left, y down.
//
// Frame order inside the hook: per-frame flags cleared, feeders run (the scripted feed queues
// its events), the queue applied, then onFingerDown, onGesture, onFingerUp, onBack raised, then
// processors run (the UI event system delivers clicks).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace df {

enum class PointerEventType { Down, Move, Up, Cancel };

/// One raw event of a pointer: the mouse (id MOUSE_ID, primary button only) or one finger.
struct PointerEvent {
  static constexpr int MOUSE_ID = -1;
  PointerEventType type = PointerEventType::Move;
  int id = MOUSE_ID;
  Vec2 position;  ///< window pixels
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// A finger on a touch screen in the current frame (the mouse is never a touch).
struct Touch {
  int fingerId = 0;
  Vec2 position;       ///< window pixels
  Vec2 deltaPosition;  ///< movement since the previous frame, window pixels
  TouchPhase phase = TouchPhase::Began;
};

/// A finger of the gesture stream: a touch, or the mouse while its primary button is held.
struct Finger {
  int index = 0;  ///< the touch's finger id, or PointerEvent::MOUSE_ID for the mouse
  Vec2 screenPosition;
  Vec2 lastScreenPosition;  ///< position at the end of the previous frame
  bool down = false;        ///< went down this frame
  bool up = false;          ///< went up this frame (its last frame in the stream)
  Vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

/// The fingers touching during a frame and their mean movement in this frame (window pixels,
/// x to the right, y down).
struct Gesture {
  std::vector<Finger> fingers;
  Vec2 screenDelta;
};

/// A change of the primary pointer's button within a frame, in the order it happened.
struct PointerTransition {
  bool down = false;  ///< true: pressed; false: released
  bool canceled = false;
  Vec2 position;  ///< window pixels
};

class Input {
 public:
  /// Adds the Begin-frame hook; call again after Engine::Reset (which drops every hook).
  static void Install();
  /// Forgets all state and queued events; listeners added with AddFeeder/AddProcessor stay.
  static void Reset();
  /// Applies the queue and raises the events (what the hook runs once per frame).
  static void BeginFrame();

  // Feeding.
  static void Queue(const PointerEvent& e);
  static void QueueBack();
  /// A key other than back, by its lower-case name ("s", "tab", "return", "backspace"): tools
  /// (the level designer) read them; the game itself plays by pointer and back alone.
  static void QueueKey(std::string_view name);
  /// Runs before the queue is applied, every frame; survives Engine::Reset. Returns an id.
  static int AddFeeder(std::function<void()> fn);
  static void RemoveFeeder(int id);
  /// Sees every event as the frame applies it, in order: a pointer event, or null for the back
  /// key (once per frame, as the frame takes it). One observer at a time (recording a game);
  /// an empty function removes it. Survives Engine::Reset.
  using Observer = std::function<void(const PointerEvent* pointerOrBack)>;
  static void SetObserver(Observer observer);
  /// Runs after the input events were raised, every frame; survives Engine::Reset.
  static int AddProcessor(std::function<void()> fn);
  static void RemoveProcessor(int id);

  // The primary pointer (the mouse, or the first touch). Only button 0 exists.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Window pixels; keeps its last value when nothing is touching.
  static Vec2 MousePosition();
  /// The pointer in world units through the main camera.
  static Vec3 MouseWorldPosition();
  /// Presses and releases of the primary pointer this frame, in order.
  static const std::vector<PointerTransition>& PointerTransitions();

  // Touches (real touch-screen fingers only).
  static int TouchCount();
  static const Touch& GetTouch(int index);
  static const std::vector<Touch>& Touches();

  /// The back key (Android back, Escape on the desktop) was pressed this frame.
  static bool BackPressed();
  /// The key was pressed this frame (see QueueKey).
  static bool KeyPressed(std::string_view name);

  /// A finger (or the mouse button) went down.
  static Event<const Finger&> onFingerDown;
  /// A finger went up.
  static Event<const Finger&> onFingerUp;
  /// Every frame in which fingers are touching and their mean movement is not zero.
  static Event<const Gesture&> onGesture;
  /// The back key, once per press.
  static Event<> onBack;
};

}  // namespace df
