#pragma once
// Shows one window of the scene at a time, addressed by type. Its object also hosts the
// routines that must outlive a window or a level (next-level preload, level completion,
// tutorial, changers).
#include <typeinfo>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "ui/game/BaseWindow.h"

namespace df {

class WindowManager : public Component {
 public:
  /// The registered manager; null while none is.
  static WindowManager* instance;

  /// Every window of the scene, at most one per type.
  std::vector<Ref<BaseWindow>> windows;

  /// The window of exactly type W, or null.
  template <class W>
  static W* GetWindowInstance() {
    if (!instance) return nullptr;
    for (auto& w : instance->windows)
      if (w && typeid(*w.Get()) == typeid(W)) return static_cast<W*>(w.Get());
    return nullptr;
  }

  /// Shows the window of type W; with closeOther the other non-permanent windows close.
  template <class W>
  static void ShowWindow(bool closeOther = true, bool force = false, void* showParams = nullptr) {
    if (!instance) return;
    for (auto& w : instance->windows) {
      if (!w) continue;
      if (typeid(*w.Get()) == typeid(W)) w->Show(showParams);
      else if (closeOther && (force || !w->isPermanent)) w->Close(nullptr);
    }
  }

  static void Describe(Fields<WindowManager>& f) { f("windows", &WindowManager::windows); }

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace df
