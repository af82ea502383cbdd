/*
 * Drives a window through its object's active state, which is switched before the show or close
 * hook runs, so hooks see it settled.
 */
#include "ui/game/BaseWindow.h"

#include "engine/core/GameObject.h"

namespace df {

void BaseWindow::Show(void* showParams) {
  gameObject()->SetAsLastSibling();
  if (!gameObject()->activeInHierarchy()) {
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
