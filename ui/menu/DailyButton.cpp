/*
 * Fills one day button from the reward table and the player's record. Init writes the captions,
 * reads the index of the next day to claim and applies the looks that LookFor derives from it.
 */
#include "ui/menu/DailyButton.h"

#include <string>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/Shown.h"

namespace df {

DF_REGISTER_COMPONENT(DailyButton);

// Days count from 0. With idx = 2 the claiming popup shows day 1 as passive, day 2 as active and
// day 3 as locked; the view-only popup marks day 1 both active and passive and locks days 2 and 3.
DailyButton::Look DailyButton::LookFor(int32_t day, int32_t idx, bool fromMenu) {
  Look l;
  l.interactable = day == idx;
  l.passive = day < idx;
  // The view-only popup marks the day just taken; the claiming one the day to take.
  l.active = fromMenu ? day + 1 == idx : day == idx;
  l.locked = fromMenu ? day >= idx : day > idx;
  return l;
}

void DailyButton::Init(int32_t day, bool fromMenu) {
  _day = day;
  const std::string caption = Format(LocaleService::Instance().GetString("day_number"), day + 1);
  for (auto& t : dayText)
    if (t) t->text = caption;
  const auto* settings = GameSettings::Instance();
  // A day outside the table is logged and gets an empty amount; its looks are still set.
  const bool inTable = settings && day >= 0 && static_cast<size_t>(day) < settings->dailyRewards.size();
  if (!inTable) Log::Error("DailyButton: day " + std::to_string(day + 1) + " has no entry in dailyRewards");
  const std::string amount = inTable ? std::to_string(settings->dailyRewards[static_cast<size_t>(day)]) : std::string();
  for (auto& t : rewardText)
    if (t) t->text = amount;
  // Without a player record the first day counts as the next to claim.
  int32_t idx = 0;
  if (auto* user = UserDBManager::user)
    if (UserRecord* r = user->Current()) idx = r->dailyRewardIndex.GetValue();
  const Look l = LookFor(day, idx, fromMenu);
  if (button) button->interactable = l.interactable;
  SetShown(active.Get(), l.active);
  SetShown(passive.Get(), l.passive);
  SetShown(locked.Get(), l.locked);
}

}  // namespace df
