#pragma once
// A full-screen window of the game scene; open while its object is active.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class BaseWindow : public Component {
 public:
  /// Not closed when another window is shown.
  bool isPermanent = false;

  /// Draws above its siblings and opens (OnWindowShow), or re-activates an open window.
  void Show(void* showParams = nullptr);
  /// Closes an open window (OnWindowClose); nothing for a closed one.
  virtual void Close(void* closeParam = nullptr);
  virtual void OnWindowActivate(void* /*showParams*/) {}

  /// Every window's Describe starts with this.
  template <class Self>
  static void Describe(Fields<Self>& f) {
    f("isPermanent", &BaseWindow::isPermanent);
  }

 protected:
  virtual void OnWindowClose() {}
  virtual void OnWindowShow(void* /*showParams*/) {}
};

}  // namespace df
