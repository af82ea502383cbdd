#pragma once
// Controls the pointer can press, and the pieces they share:
//  - IPointerHandler: what the event system calls on the object under the pointer (or the
//    nearest ancestor that has one);
//  - PersistentCall: a handler bound in the scene file, {"target": {"@id": ...}, "method": "Name",
//    "argument": "..."}, delivered by name through Component::OnMessage / GameObject::SendMessage;
//  - Selectable: the interactable flag, which CanvasGroups above can veto.
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace df {

struct PointerEventData {
  Vec2 screenPosition;       ///< window pixels
  Vec3 worldPosition;        ///< canvas units
  Vec2 pressScreenPosition;  ///< where the press began
  bool canceled = false;     ///< the touch was cancelled (no click follows)
};

class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) {}
  /// The press ends (on this handler or elsewhere).
  virtual void OnPointerUp(const PointerEventData&) {}
  /// Pressed and released on this same handler.
  virtual void OnPointerClick(const PointerEventData&) {}
  /// The pointer moved while this handler holds the press.
  virtual void OnDrag(const PointerEventData&) {}
};

/// Something that scrolls when a press turns into a drag (a list). A press that travels
/// EventSystem::dragThreshold from where it began, on this object or on a control below it,
/// becomes a drag: the control's press is cancelled (no click) and the drag comes here.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData&) {}
  /// Every frame the pointer moved during the drag.
  virtual void OnDragMove(const PointerEventData&) {}
  /// The drag ended with the release (or a cancelled touch).
  virtual void OnEndDrag(const PointerEventData&) {}
};

struct PersistentCall {
  Ref<Object> target;
  std::string method;
  std::string argument;

  /// Delivers the call; a missing target or a method nobody handles is logged with `owner`'s name.
  void Invoke(const std::string& owner, const std::string& argumentOverride = {}) const;

  static void Describe(Fields<PersistentCall>& f) {
    f("target", &PersistentCall::target);
    f("method", &PersistentCall::method);
    f("argument", &PersistentCall::argument);
  }
};

class Selectable : public Component, public IPointerHandler {
 public:
  bool interactable = true;

  /// Enabled, active, its own flag set, and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  /// The pointer went down on this control and has not been released yet.
  bool IsPressed() const { return _pressed; }

  void OnPointerDown(const PointerEventData&) override { SetPressed(true); }
  void OnPointerUp(const PointerEventData&) override { SetPressed(false); }
  void OnDisable() override { SetPressed(false); }

  /// Told of every press and release of every control (the motion layer's press look); null: none.
  static inline void (*pressHook)(Selectable& control, bool pressed) = nullptr;

  template <class Self>
  static void Describe(Fields<Self>& f) {
    f("interactable", &Selectable::interactable);
  }

 private:
  void SetPressed(bool pressed) {
    if (_pressed == pressed) return;
    _pressed = pressed;
    if (pressHook) pressHook(*this, pressed);
  }
  bool _pressed = false;
};

}  // namespace df
