/*
 * Fills the popup according to how many hints the level has already given, and raises that number
 * as hints are opened. Show charges and records the first hint, then decides which parts are
 * visible. OnButtonGetHint reaches OpenSecondHint directly or through the video's callback. Show
 * has to run first, because OpenSecondHint chooses between picture and text by the sprite that
 * Show left on the image.
 */
#include "ui/game/HintWidget.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/AdsManager.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"
#include "ui/game/KeyPrice.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"

namespace df {

DF_REGISTER_COMPONENT(HintWidget);

namespace {
// Key of the level's help records; 0 while there is no controller.
int32_t LevelAsset() { return GameController::instance ? GameController::instance->LevelIndex() : 0; }
}  // namespace

void HintWidget::Describe(Fields<HintWidget>& f) {
  f("costText", &HintWidget::costText)("hintText", &HintWidget::hintText)("hintText2", &HintWidget::hintText2)(
      "getHintButton", &HintWidget::getHintButton)("image", &HintWidget::image)("imageKey", &HintWidget::imageKey)(
      "number2", &HintWidget::number2);
}

void HintWidget::Show(int cost, const std::string& hint, const std::string& hint2, const std::string& sprite,
                      const std::string& sprite2) {
  SetShown(number2.Get(), !hint2.empty() || !sprite2.empty());
  auto* help = UserDBManager::userHelpLevel;
  int32_t h = help ? help->GetHelp(LevelAsset()) : 0;
  if (h == 0) {
    // The first hint is never refused: a player without the keys keeps them and still gets it.
    if (auto* user = UserDBManager::user) user->RemoveKey(cost);
    if (help) help->AddHelp(LevelAsset());
    // The keys charged as a negative number; a free hint shows "0", not "-0".
    if (costText) costText->text = std::to_string(-static_cast<int64_t>(cost));
    SetShown(imageKey, true);
    // The visibility tests below must see the hint just recorded, so the local count follows the
    // table.
    h = 1;
  } else {
    // A hint that was already recorded costs nothing again, so neither a price nor the key icon is
    // shown.
    if (costText) costText->text.clear();
    SetShown(imageKey, false);
  }
  if (hintText) hintText->text = hint;
  if (hintText2) hintText2->text = hint2;
  if (getHintButton) {
    SetShown(hintText, true);
    // With h = 1 the second text stays hidden and the button is offered if hint2 has text. With h
    // = 2 the second hint was opened before, so it shows at once and the button goes; a picture
    // takes the place of the text.
    SetShown(hintText2, h > 1 && sprite2.empty());
    SetShown(getHintButton.Get(), h < 2 && !hint2.empty());
    if (image) {
      // Set even while the image stays hidden, since OpenSecondHint reads it later.
      image->sprite = sprite2;
      SetShown(image, h > 1 && !sprite2.empty());
    }
  } else if (image) {
    image->sprite = sprite;
    SetShown(image, !sprite.empty());
  }
  // Counts every opening of the popup, a repeated look at a recorded hint included.
  if (GameController::instance) GameController::instance->hintUsed += 1;
  gameObject()->SetActive(true);
}

void HintWidget::OnButtonGetHint() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  if (CanPayKeys(GameController::Settings().hintCostInKeys)) {
    OpenSecondHint();
  } else if (AdsManager::Instance) {
    // The popup may be destroyed while the video plays, so the callback checks its reference
    // before use.
    AdsManager::Instance->ShowVideo(true, "add_key_hint2", [self = Ref<HintWidget>(this)] {
      if (self) self->OpenSecondHint();
    }, false);
  }
}

void HintWidget::OpenSecondHint() {
  if (auto* user = UserDBManager::user) user->RemoveKey(GameController::Settings().hintCostInKeys);
  if (auto* help = UserDBManager::userHelpLevel) help->AddHelp(LevelAsset());
  SetShown(getHintButton.Get(), false);
  const bool picture = image && !image->sprite.empty();
  if (picture) SetShown(image, true);
  else SetShown(hintText2, true);
}

void HintWidget::OnButtonCloseClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  gameObject()->SetActive(false);
}

bool HintWidget::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnButtonGetHint") return OnButtonGetHint(), true;
  if (method == "OnButtonCloseClicked") return OnButtonCloseClicked(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
