#pragma once
// A full-screen window of the game scene; open while its object is active.
#include <string>
#include <utility>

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
  /// Whether the window opens with a short scale-and-fade (the screen under all others does not).
  virtual bool OpensWithMotion() const { return true; }

  /// Every window's Describe starts with this.
  template <class Self>
  static void Describe(Fields<Self>& f) {
    f("isPermanent", &BaseWindow::isPermanent);
  }

 protected:
  /// Button handlers by name, for OnMessage: runs the one named `method`, false when none is.
  template <class Self, size_t N>
  static bool CallHandler(Self* self, const std::pair<const char*, void (Self::*)()> (&handlers)[N],
                          const std::string& method) {
    for (auto& [name, handler] : handlers)
      if (method == name) {
        (self->*handler)();
        return true;
      }
    return false;
  }

  virtual void OnWindowClose() {}
  virtual void OnWindowShow(void* /*showParams*/) {}
};

}  // namespace df
