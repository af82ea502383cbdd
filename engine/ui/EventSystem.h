#pragma once
// Hit testing and pointer delivery for the canvas.
//
// Draw order is the pre-order walk of the loaded scenes (active scene first, then the objects
// kept across loads): what comes later is drawn on top. A graphic can be hit when it is a
// raycast target, enabled, active, has a RectTransform containing the point, no disabled
// GraphicRaycaster is at or above it and no CanvasGroup above it stops raycasts. The topmost hit
// wins: the press goes to the nearest IPointerHandler at or above the hit object (a Button,
// a Slider), so a plain graphic on top blocks the controls under it.
//
// Every frame, after the input events (an Input processor), each press and release of the
// primary pointer is delivered: down -> OnPointerDown on the handler under it; up -> OnPointerUp
// on the pressed handler and OnPointerClick when the release lands on that same handler; a move
// while pressed -> OnDrag. A press that travels dragThreshold pixels is handed to the nearest
// IDragHandler at or above the pressed control: the control gets a cancelled OnPointerUp and no
// click, the drag handler gets OnBeginDrag, OnDragMove per move and OnEndDrag at the release.
#include <vector>

#include "engine/core/Math.h"

namespace df {

class GameObject;
class Graphic;
class IPointerHandler;

struct RaycastHit {
  Graphic* graphic = nullptr;
  GameObject* gameObject = nullptr;
  int depth = 0;  ///< position in draw order; larger is on top
};

class EventSystem {
 public:
  /// Window pixels a press may travel and still be a tap.
  static float dragThreshold;
  /// World units around a control within which a press still reaches it (the player's larger
  /// touch margin; 0: exactly its rectangle). A press that hits a control directly keeps it, and
  /// only controls drawn above what the press hit are reached this way, so a popup still
  /// shields the game under it.
  static float touchMargin;

  /// Every graphic hit at a world point, topmost first.
  static std::vector<RaycastHit> RaycastAll(Vec2 worldPoint);
  /// The topmost graphic hit at a world point (null graphic when nothing is hit).
  static RaycastHit Raycast(Vec2 worldPoint);
  /// The handler that a press at the world point goes to, or null (nothing hit, or blocked).
  static IPointerHandler* HandlerAt(Vec2 worldPoint);

  /// The pointer is over some raycast-target graphic (a panel, a button, a label).
  static bool IsPointerOverGameObject();
  /// The pointer is over a control that takes presses (a button or slider under the topmost hit).
  static bool IsPointerOverControl();

  /// Delivers this frame's pointer presses and releases (what the Input processor runs).
  static void Process();
  /// Forgets the pressed control (tests).
  static void Reset();
};

}  // namespace df
