#include "ui/game/BaseWindow.h"

#include "engine/anim/PopupMotion.h"
#include "engine/core/GameObject.h"

namespace df {
namespace {
// A full-screen window grows less than a popup's panel: it fills the screen.
constexpr float WINDOW_FROM_SCALE = 0.95f;
}  // namespace

void BaseWindow::Show(void* showParams) {
  gameObject()->SetAsLastSibling();
  if (!gameObject()->activeInHierarchy()) {
    // Every window opens the same way, unless its scene gives it a motion of its own.
    if (OpensWithMotion() && !gameObject()->GetComponent<PopupMotion>()) {
      auto* motion = gameObject()->AddComponent<PopupMotion>();
      motion->panel.clear();
      motion->fromScale = WINDOW_FROM_SCALE;
    }
    gameObject()->SetActive(true);
    OnWindowShow(showParams);
  } else {
    OnWindowActivate(showParams);
  }
}

void BaseWindow::Close(void*) {
  if (!gameObject()->activeSelf()) return;
  gameObject()->SetActive(false);
  OnWindowClose();
}

}  // namespace df
