/*
 * Shows one level button and handles its tap. SetData stores the level number, gathers the
 * player's facts and applies the look computed by LookOf; a tap gathers the facts again and lets
 * TapRule decide. The facts are not kept between calls, so each decision uses the current record
 * and preference.
 */
#include "ui/menu/LevelCollectionItem.h"

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "localisation/LocaleService.h"
#include "persistence/DateTimeExtensions.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"
#include "ui/menu/LevelListWidget.h"

namespace df {

DF_REGISTER_COMPONENT(LevelCollectionItem);

void LevelCollectionItem::Describe(Fields<LevelCollectionItem>& f) {
  f("levelNumberText", &LevelCollectionItem::levelNumberText)("levelNumberTextSmall", &LevelCollectionItem::levelNumberTextSmall)(
      "timerText", &LevelCollectionItem::timerText)("levelComplete", &LevelCollectionItem::levelComplete)(
      "activeObject", &LevelCollectionItem::activeObject)("deActiveObject", &LevelCollectionItem::deActiveObject)(
      "current", &LevelCollectionItem::current)("error", &LevelCollectionItem::error)(
      "errorText", &LevelCollectionItem::errorText)("levelIconImage", &LevelCollectionItem::levelIconImage)(
      "skipped", &LevelCollectionItem::skipped);
}

// Without a player record both counts stay 0, which leaves level 1 as the only reachable one while
// the play order has levels.
LevelListFacts LevelCollectionItem::CurrentFacts() {
  LevelListFacts f;
  f.levelCount = GameController::LevelCount();
  if (auto* user = UserDBManager::user)
    if (UserRecord* r = user->Current()) {
      f.completeCount = r->levelCompleteCount.GetValue();
      f.lastLoaded = r->lastLoadedLevel.GetValue();
    }
  f.reached = Prefs::GetInt("LevelCounts", 1);
  return f;
}

void LevelCollectionItem::SetData(const LevelCollectionData* d) {
  // Null data hides the whole content of an unused place in a row. With data the children are
  // switched on first, and the calls below then hide single parts, so this must stay ahead of
  // them.
  for (auto& ch : gameObject()->children()) SetShown(ch.get(), d != nullptr);
  if (!d) return;
  _level = d->levelNumber;
  const LevelListFacts facts = CurrentFacts();
  const LevelButtonLook look = LookOf(*d, facts);
  // The button past the last level has no number to print, no time and no asset, so it gets a
  // caption and skips the icon lookup.
  if (look.comingSoon) {
    if (levelNumberText) levelNumberText->text = LocaleService::Instance().GetString(COMING_SOON_KEY);
    SetShown(levelNumberText, true);
    SetShown(levelNumberTextSmall, false);
    SetShown(levelIconImage, false);
  } else {
    const std::string number = std::to_string(_level);
    if (levelNumberText) levelNumberText->text = number;
    if (levelNumberTextSmall) levelNumberTextSmall->text = number;
    // Rounded to whole seconds: 61.6 becomes 62.
    if (timerText)
      timerText->text = DateTimeExtensions::TimeSpanToString(static_cast<int32_t>(std::lround(d->time)));
    if (levelIconImage) {
      // _level is a place in the play order, while the icon path is built from the asset number
      // found at that place.
      const std::string path = Format(ICON_PATH_FORMAT, GameController::LevelAssetNumber(_level));
      // A missing icon leaves the image without a texture.
      levelIconImage->texture = look.iconShown && Assets::PicturePath(path) ? path : std::string();
    }
    SetShown(levelIconImage, look.iconShown);
    SetShown(levelNumberText, look.numberShown);
  }
  // Runs for both kinds of button. Flags that LookOf left false hide their parts, which clears
  // what a recycled button showed for its previous level.
  SetShown(timerText, look.timerShown);
  SetShown(levelComplete.Get(), look.completeMark);
  SetShown(activeObject.Get(), look.open);
  SetShown(deActiveObject.Get(), look.locked);
  SetShown(current.Get(), look.current);
  SetShown(error.Get(), look.errorShown);
  SetShown(skipped.Get(), look.skipped);
  // Emptied when there is no error, so the text of an earlier level does not remain.
  if (errorText) errorText->text = d->error.empty() ? std::string() : LocaleService::Instance().GetString(d->error);
}

// The last loaded level can change while the list is hidden, so the current mark is worked out
// again on each enable. The other parts wait for the next SetData. A level of 0 means no data has
// been set yet.
void LevelCollectionItem::OnEnable() {
  if (_level <= 0) return;
  const LevelListFacts f = CurrentFacts();
  SetShown(current.Get(), _level <= f.completeCount + 1 && f.lastLoaded == _level);
}

// The rule is applied to facts read at the tap, which may be newer than those the button was drawn
// with.
void LevelCollectionItem::OnLoadLevelButtonClicked() {
  switch (TapRule(_level, CurrentFacts())) {
    case LevelTap::Silent:
      return;
    case LevelTap::Refuse:
      ScreenFeedback::PlaySound(ScreenSound::ErrorElement);
      return;
    case LevelTap::Load:
      // The list widget is an ancestor of this button or sits on the same object, so this object
      // is already inactive in the hierarchy when LoadLevel is called.
      CloseLevelListWidget();
      ScreenFeedback::PlaySound(ScreenSound::TapButton);
      // Passes the number in the play order, not the asset number. Once every level is done, the
      // button past the end passes L + 1.
      if (GameController::instance) GameController::instance->LoadLevel(_level);
      return;
  }
}

void LevelCollectionItem::CloseLevelListWidget() {
  // With no list widget above, nothing is closed and the load still goes ahead.
  if (auto* w = gameObject()->GetComponentInParent<LevelListWidget>()) w->gameObject()->SetActive(false);
}

bool LevelCollectionItem::OnMessage(const std::string& method, const std::string& argument) {
  // The comma expression runs the handler and reports the message as handled; other names go to
  // the base class.
  if (method == "OnLoadLevelButtonClicked") return OnLoadLevelButtonClicked(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
