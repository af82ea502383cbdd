/*
 * Keeps one static registry of the scene's windows and switches between them. Init registers a
 * manager, indexes its windows by type and hides them; lookups call it on demand, so a window can
 * be asked for before Start has run. ShowWindow either adds a window to those open or replaces
 * them. The opened list, whose last entry is the current window, drives closing, and the
 * remembered previous type drives the back button.
 */
#include "ui/game/WindowManager.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "ui/game/GameWindow.h"
#include "engine/core/World.h"

namespace df {

WindowManager* WindowManager::instance = nullptr;
bool WindowManager::openOnGameWindow = false;
std::vector<Ref<BaseWindow>> WindowManager::_openedWindows;
std::map<std::type_index, Ref<BaseWindow>> WindowManager::_windowDict;
std::optional<std::type_index> WindowManager::_prevWindow;

DF_REGISTER_COMPONENT(WindowManager);

void WindowManager::Init(WindowManager* manager) {
  // The first manager registered stays; later calls return at once. This also makes Start's call
  // harmless when a lookup has already registered the manager.
  if (instance || !manager) return;
  instance = manager;
  Engine::SetLongLivedHost(manager);
  for (auto& w : manager->windows) {
    if (!w) continue;
    // typeid on the dereferenced pointer gives the window's dynamic type, which is the key
    // ShowWindow searches for.
    _windowDict[std::type_index(typeid(*w.Get()))] = w;
    w->gameObject()->SetActive(false);
  }
}

WindowManager* WindowManager::FindSceneManager() {
  for (auto& root : Engine::ActiveScene().roots())
    if (auto* m = root->GetComponentInChildren<WindowManager>(true)) return m;
  return nullptr;
}

BaseWindow* WindowManager::CurrentWindow() {
  // Windows destroyed behind our back drop out rather than answer as null entries.
  std::erase_if(_openedWindows, [](const Ref<BaseWindow>& w) { return !w; });
  return _openedWindows.empty() ? nullptr : _openedWindows.back().Get();
}

// Matches the exact dynamic type, so a class derived from the wanted one is not found. Null
// without a manager or a match.
BaseWindow* WindowManager::GetWindowInstance(const std::type_info& type) {
  if (!instance) Init(FindSceneManager());
  if (!instance) return nullptr;
  for (auto& w : instance->windows)
    if (w && typeid(*w.Get()) == type) return w.Get();
  return nullptr;
}

void WindowManager::RemoveFromOpened(BaseWindow* window) {
  std::erase_if(_openedWindows, [window](const Ref<BaseWindow>& w) { return !w || w.Get() == window; });
}

// Pops the last entry whatever window is passed, so callers take CurrentWindow first;
// RemoveFromOpened is the one that searches.
void WindowManager::RemoveWindowFromOpenedList(BaseWindow*) {
  if (!_openedWindows.empty()) _openedWindows.pop_back();
}

// With closeOther false the window is shown and the others are left alone. With it true the
// current window is closed and remembered for the back button, then the whole list is walked to
// show the wanted window and close the rest. showParams goes only to the wanted window.
void WindowManager::ShowWindow(const std::type_info& type, bool closeOther, bool force, void* showParams) {
  if (!instance) Init(FindSceneManager());
  if (!instance) {
    Log::Error("ShowWindow: there is no window manager in the scene");
    return;
  }
  const std::type_index wanted(type);
  if (!closeOther) {
    auto it = _windowDict.find(wanted);
    if (it == _windowDict.end() || !it->second) {
      Log::Error(std::string("ShowWindow: no window of type ") + type.name());
      return;
    }
    BaseWindow* w = it->second.Get();
    w->Show(showParams);
    // A window already listed keeps its place, so showing it again neither duplicates it nor moves
    // it to the end as the current one.
    if (std::none_of(_openedWindows.begin(), _openedWindows.end(), [w](auto& o) { return o.Get() == w; }))
      _openedWindows.emplace_back(w);
    return;
  }
  if (BaseWindow* current = CurrentWindow()) {
    _prevWindow = std::type_index(typeid(*current));
    // The wanted type is already current: it only gets the new parameters, and no window is closed
    // or shown.
    if (typeid(*current) == type) {
      current->OnWindowActivate(showParams);
      return;
    }
    current->Close(nullptr);
    RemoveWindowFromOpenedList(current);
  }
  for (auto& w : instance->windows) {
    if (!w) continue;
    BaseWindow* win = w.Get();
    if (typeid(*win) == type) {
      win->Show(showParams);
      // On this path permanent windows stay out of the opened list, so switching does not make
      // them current. The others close them only when force is set.
      if (!win->isPermanent &&
          std::none_of(_openedWindows.begin(), _openedWindows.end(), [win](auto& o) { return o.Get() == win; }))
        _openedWindows.emplace_back(win);
    } else if (force || !win->isPermanent) {
      win->Close(nullptr);
      RemoveFromOpened(win);
    }
  }
}

bool WindowManager::ShowWindowNamed(const std::string& typeName) {
  if (!instance) Init(FindSceneManager());
  if (!instance) return false;
  for (auto& w : instance->windows)
    if (w && w->TypeName() == typeName) {
      ShowWindow(typeid(*w.Get()), true, false, nullptr);
      return true;
    }
  return false;
}

void WindowManager::CloseCurrentWindow(void* closeParam) {
  if (BaseWindow* current = CurrentWindow()) {
    current->Close(closeParam);
    RemoveWindowFromOpenedList(current);
  }
}

// Going back is an ordinary switch and records the window it leaves: after A then B, back shows A
// and the next back shows B. Nothing happens until a switch has recorded a window.
void WindowManager::OnBackButtonClicked() {
  if (!_prevWindow) return;
  if (auto it = _windowDict.find(*_prevWindow); it != _windowDict.end() && it->second)
    ShowWindow(typeid(*it->second.Get()), true, false, nullptr);
}

void WindowManager::ResetState() {
  instance = nullptr;
  openOnGameWindow = false;
  _openedWindows.clear();
  _windowDict.clear();
  _prevWindow.reset();
}

void WindowManager::Start() {
  // Checked before Init, so that no window is shown without a player; the return leaves this
  // manager unregistered by Start.
  if (!GameFlowBackend::Current().PlayerReady()) {
    // Opened without the loading scene (or the database failed): start over from there.
    Log::Error("WindowManager: the player database is not ready, back to the loading scene");
    SceneManager::LoadScene(0);
    return;
  }
  Init(this);
  if (auto* game = GetWindowInstance<GameWindow>()) game->ActivateWhiteShroud();
  // The menu is the start screen; --play and a level asked for on the command line go straight
  // to the game window.
  if (!openOnGameWindow && GameController::startLevel == 0 && ShowWindowNamed("MenuWindow")) return;
  ShowWindow<GameWindow>(true, false, nullptr);
}

void WindowManager::OnDestroy() {
  // The comparison keeps a manager that was never registered from clearing the one in use.
  if (instance == this) instance = nullptr;
}

WindowManager::~WindowManager() {
  if (instance == this) instance = nullptr;
}

DF_WORLD_PART(WindowManager, WorldStage::Game) { WindowManager::ResetState(); }

}  // namespace df
