/*
 * Drives the start screen from state held elsewhere: ranks come from the presenter, completed
 * levels and keys from the player's record. OnEnable reloads the lists, connects to the
 * controller, key and popup events and fills the panel; OnDisable disconnects them. Scene buttons
 * arrive by name through OnMessage. Granted keys are stored at once, while _keysInFlight holds
 * them back from the displayed count until the flight animation reports them landed.
 */
#include "ui/menu/MenuWindow.h"

#include <algorithm>
#include <cstdlib>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "localisation/LocaleService.h"
#include "localisation/LocalizedItem.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/GameWindow.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/IQCollectionScroller.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/CollectionScroller.h"
#include "ui/menu/DailyRewardWidget.h"
#include "ui/menu/SettingsWindow.h"

namespace df {

DF_REGISTER_COMPONENT(MenuWindow);
DF_REGISTER_COMPONENT(MenuData);
DF_REGISTER_COMPONENT(NewMenuSpriteChanger);

namespace {
void Tap() { ScreenFeedback::PlaySound(ScreenSound::TapButton); }
void Toggle(GameObject* g) {
  if (g) g->SetActive(!g->activeSelf());
}
}  // namespace

void MenuWindow::Describe(Fields<MenuWindow>& f) {
  BaseWindow::Describe(f);
  f("levelListWidget", &MenuWindow::levelListWidget)("iqLevelListWidget", &MenuWindow::iqLevelListWidget)(
      "dailyRewardWidget", &MenuWindow::dailyRewardWidget)("adNotReadyWidget", &MenuWindow::adNotReadyWidget)(
      "currentLevelImage", &MenuWindow::currentLevelImage)("currentLevelNumber", &MenuWindow::currentLevelNumber)(
      "currentLevelName", &MenuWindow::currentLevelName)("nextLevelRequired", &MenuWindow::nextLevelRequired)(
      "playText", &MenuWindow::playText)("iQLevelPresenter", &MenuWindow::iQLevelPresenter)(
      "hintIcon", &MenuWindow::hintIcon)("hintAnimation", &MenuWindow::hintAnimation)(
      "keyCountText", &MenuWindow::keyCountText);
}

// ---- Showing ----

void MenuWindow::OnEnable() {
  // Both lists are reloaded on each enable, whether or not their popups are open, so a later
  // toggle finds them filled.
  if (levelListWidget)
    if (auto* list = levelListWidget->GetComponentInChildren<CollectionScroller>(true)) list->LoadData();
  if (iqLevelListWidget)
    if (auto* ranks = iqLevelListWidget->GetComponentInChildren<IQCollectionScroller>(true)) ranks->LoadData();
  // Dropped before connecting again: OnDisable skips its disconnect when the controller is gone,
  // and a second set of connections would run each handler twice.
  _events.Disconnect();
  if (auto* c = GameController::instance) _events += c->onLevelBeginLoad.Add(this, &MenuWindow::DisableLevelWidget);
  if (auto* user = UserDBManager::user) _events += user->onChangeKeyCount.Add(this, &MenuWindow::OnKeyChangeCount);
  if (dailyRewardWidget) _events += dailyRewardWidget->OnWidgetClose.Add(this, &MenuWindow::OnDailyRewardClose);
  // The events report only later changes, so the first values are filled in directly.
  OnKeyChangeCount();
  SetupCurrentLevel();
  // The next level starts behind the white cover.
  if (auto* game = WindowManager::GetWindowInstance<GameWindow>()) game->ActivateWhiteShroud();
}

void MenuWindow::Start() {
  // False marks the offer made at the start; OnDailyRewardClose tells it from the gift button's
  // Show(true) by ShownFromMenu().
  if (dailyRewardWidget) dailyRewardWidget->Show(false);
}

void MenuWindow::OnDisable() {
  // While the scene is torn down the controller may be gone first; its events go with it.
  if (GameController::instance) _events.Disconnect();
}

void MenuWindow::SetupCurrentLevel() {
  if (!iQLevelPresenter) return;
  const auto& ranks = iQLevelPresenter->LevelData();
  if (ranks.empty()) return;  // logged by the presenter
  const int r = iQLevelPresenter->GetPlayerIQLevel();
  // The player's rank is used directly as a position in LevelData(), so the presenter has to keep
  // it between 0 and size - 1.
  const IQLevelData& rank = ranks[static_cast<size_t>(r)];
  const auto& locale = LocaleService::Instance();
  if (currentLevelImage) currentLevelImage->sprite = rank.levelSprite;
  // The localized string is a pattern for the number; levelIdx counts from 0, the player from 1.
  if (currentLevelNumber) currentLevelNumber->text = Format(locale.GetString(rank.levelNumberText), rank.levelIdx + 1);
  if (currentLevelName) currentLevelName->text = locale.GetString(rank.levelName);
  // The last rank has no entry after it to read a requirement from, so the line is hidden instead.
  if (static_cast<size_t>(r) + 1 >= ranks.size()) {
    SetShown(nextLevelRequired, false);
    return;
  }
  SetShown(nextLevelRequired, true);
  // Stays 0 without a player record. With 6 levels completed and a next requirement of 10, the
  // text below gets 10 - 6 - 1 = 3.
  int32_t completed = 0;
  if (auto* user = UserDBManager::user)
    if (UserRecord* p = user->Current()) completed = p->levelCompleteCount.GetValue();
  // A rank holds from completed + 1 >= its requirement, so one level fewer is still to win.
  if (nextLevelRequired)
    nextLevelRequired->text = Format(locale.GetString(iQLevelPresenter->LevelsToNextIQLevel()),
                                     ranks[static_cast<size_t>(r) + 1].requirementLevelNumber - completed - 1);
  if (playText)
    if (auto* item = playText->gameObject()->GetComponent<LocalizedItem>()) playText->text = locale.GetString(item->stringId);
}

// ---- Buttons ----

void MenuWindow::StartGame(bool sound) {
  // OnDailyRewardClose passes false, since play then starts without a tap on the play button.
  if (sound) Tap();
  auto* game = WindowManager::GetWindowInstance<GameWindow>();
  WindowManager::ShowWindow<GameWindow>(true, false, nullptr);
  // A game window shown for the first time loads the current level from its own start-up, once
  // it listens to the controller; one left during a win's celebration goes on with it (the
  // next level is not chosen before it ends).
  if (game && (!game->StartedUp() || game->CompletionStep() > 0 || game->NextLevelReady())) return;
  if (auto* c = GameController::instance) c->LoadCurrentLevel();
}

void MenuWindow::OnButtonShowLevelsClicked() {
  Tap();
  Toggle(levelListWidget.Get());
}

void MenuWindow::OnButtonSettings() {
  Tap();
  WindowManager::ShowWindow<SettingsWindow>(true, false, nullptr);
}

void MenuWindow::OnButtonShowIQLevelsClicked() {
  Tap();
  Toggle(hintIcon.Get());
  Toggle(iqLevelListWidget.Get());
}

void MenuWindow::OnButtonDailyReward() {
  Tap();
  Toggle(hintIcon.Get());
  if (!dailyRewardWidget) return;
  GameObject* popup = dailyRewardWidget->gameObject();
  Toggle(popup);
  // Read after the toggle, so this runs only for the tap that opened the popup, not for the one
  // that closed it.
  if (popup->activeSelf()) dailyRewardWidget->Show(true);
}

void MenuWindow::OnAdNotReadyWidget() { Toggle(adNotReadyWidget.Get()); }

void MenuWindow::OnKeyAdded(int32_t amount) {
  if (amount <= 0 || !UserDBManager::user) return;
  // Stored at once, so quitting during the flight loses nothing; the counter waits for the key.
  if (hintAnimation) _keysInFlight += amount;
  // _keysInFlight is raised before this call, so a counter refresh set off by the key change
  // already leaves the new keys out.
  UserDBManager::user->AddKey(amount);
  if (hintAnimation)
    hintAnimation->LaunchFlyKey(amount, [self = Ref<MenuWindow>(this)](int n) {
      // The flight can outlast the menu, so the callback holds a Ref and checks it instead of
      // keeping a bare this.
      if (self) self->AddKey(n);
    });
}

void MenuWindow::AddKey(int32_t amount) {
  // Held at 0 or above: a negative value would make the counter show more keys than are stored.
  _keysInFlight = std::max(0, _keysInFlight - amount);
  OnKeyChangeCount();
}

// ---- Events ----

void MenuWindow::DisableLevelWidget() { SetShown(levelListWidget.Get(), false); }

void MenuWindow::OnKeyChangeCount() {
  if (!keyCountText || !UserDBManager::user) return;
  // With 13 keys stored, 3 flying here and 2 flying from the daily reward, the counter shows 13 -
  // 3 - 2 = 8.
  int32_t keys = UserDBManager::user->Current()->keyCount.GetValue() - _keysInFlight;
  if (dailyRewardWidget) keys -= dailyRewardWidget->KeysInFlight();
  keyCountText->text = std::to_string(keys);
}

void MenuWindow::OnDailyRewardClose() {
  // Only the start's offer leads a new player into play, not the gift button's view of the
  // cycle; and not while the menu itself is closing, which takes the popup down with it.
  if (!gameObject()->activeInHierarchy() || !dailyRewardWidget || dailyRewardWidget->ShownFromMenu()) return;
  // An empty table means that no level has been won yet; a missing table starts nothing.
  if (UserDBManager::userCompleteLevel && UserDBManager::userCompleteLevel->Count() == 0) StartGame(false);
}

bool MenuWindow::OnMessage(const std::string& method, const std::string& argument) {
  // Any argument other than the exact text "false", an empty one included, plays the tap sound.
  if (method == "StartGame") return StartGame(argument != "false"), true;
  if (method == "OnKeyAdded") {
    // Text that is not a number gives 0 here, which OnKeyAdded ignores.
    OnKeyAdded(std::atoi(argument.c_str()));
    return true;
  }
  using Handler = void (MenuWindow::*)();
  static const std::pair<const char*, Handler> handlers[] = {
      {"OnButtonShowLevelsClicked", &MenuWindow::OnButtonShowLevelsClicked},
      {"OnButtonSettings", &MenuWindow::OnButtonSettings},
      {"OnButtonShowIQLevelsClicked", &MenuWindow::OnButtonShowIQLevelsClicked},
      {"OnButtonDailyReward", &MenuWindow::OnButtonDailyReward},
      {"OnAdNotReadyWidget", &MenuWindow::OnAdNotReadyWidget},
  };
  // Names not in the table go on to the base window, whose answer tells the sender whether the
  // call was handled.
  return CallHandler(this, handlers, method) || BaseWindow::OnMessage(method, argument);
}

// ---- Companions ----

std::vector<Text*> MenuData::Texts() const {
  // Holds one label at most and is empty without a key object; the pointers are borrowed from the
  // scene.
  std::vector<Text*> out;
  if (keys)
    if (auto* t = keys->GetComponentInChildren<Text>(true)) out.push_back(t);
  return out;
}

void NewMenuSpriteChanger::Start() {
  if (!image) return;
  // The sprite is set before the size is read, because the native size is that of the picture now
  // on the image.
  image->sprite = oldSprite;
  const Vec2 size = image->NativeSize();
  if (auto* rt = image->gameObject()->GetComponent<RectTransform>()) rt->sizeDelta = size;
}

}  // namespace df
