#pragma once
// Shows one window of the scene at a time, addressed by type, and remembers the window shown
// before for the back button. Registering it points the engine's long-lived host
// (Engine::LongLivedHost) at it, so routines that must outlive a window or a level run here.
#include <map>
#include <optional>
#include <string>
#include <typeindex>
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
  /// The scene opens on the game window instead of the menu (--play; --level does so too).
  static bool openOnGameWindow;

  /// Every window of the scene, at most one per type, in the order ShowWindow visits them.
  std::vector<Ref<BaseWindow>> windows;

  /// Registers `manager` unless one is registered already: its windows are entered by type and
  /// switched off (no hooks).
  static void Init(WindowManager* manager);
  /// The last opened non-permanent window, or null.
  static BaseWindow* CurrentWindow();
  /// The window of exactly that type, or null (registers the scene's manager first if needed).
  static BaseWindow* GetWindowInstance(const std::type_info& type);
  template <class W>
  static W* GetWindowInstance() {
    return static_cast<W*>(GetWindowInstance(typeid(W)));
  }
  /// Shows the window of that type; with closeOther the others close (permanent ones only when
  /// forced) and the outgoing window is remembered for OnBackButtonClicked.
  static void ShowWindow(const std::type_info& type, bool closeOther = true, bool force = false,
                         void* showParams = nullptr);
  template <class W>
  static void ShowWindow(bool closeOther = true, bool force = false, void* showParams = nullptr) {
    ShowWindow(typeid(W), closeOther, force, showParams);
  }
  /// ShowWindow(closeOther) for the registered window whose type is named `typeName` (a window of
  /// a higher layer); false when there is none.
  static bool ShowWindowNamed(const std::string& typeName);
  static void CloseCurrentWindow(void* closeParam = nullptr);
  /// Drops the current window (the last entry) from the opened list.
  static void RemoveWindowFromOpenedList(BaseWindow* window);
  static void OnBackButtonClicked();
  /// The opened windows, oldest first (process-wide).
  static const std::vector<Ref<BaseWindow>>& OpenedWindows() { return _openedWindows; }
  /// Forgets the process-wide state (tests).
  static void ResetState();

  static void Describe(Fields<WindowManager>& f) { f("windows", &WindowManager::windows); }

  void Start() override;
  void OnDestroy() override;
  /// A manager destroyed before it ever woke gets no OnDestroy; it still must not stay `instance`.
  ~WindowManager() override;

 private:
  static WindowManager* FindSceneManager();
  static void RemoveFromOpened(BaseWindow* window);

  static std::vector<Ref<BaseWindow>> _openedWindows;
  static std::map<std::type_index, Ref<BaseWindow>> _windowDict;
  static std::optional<std::type_index> _prevWindow;
};

}  // namespace df
