/*
 * Runs the daily key reward from offer to payout. Show fills the day buttons and decides whether a
 * claim is open; the plain button and the finished video both end in OnGetReward, which pays,
 * advances the cycle and may launch a flying key. _claimOpen is the gate between them, and
 * _rewardWatched tells the payout to double. AddKey follows the animation only, and OnDisable
 * reports the closing.
 */
#include "ui/menu/DailyRewardWidget.h"

#include <algorithm>
#include <string>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "gameplay/AdsManager.h"
#include "gameplay/GameSettings.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"
#include "ui/menu/DailyButton.h"

namespace df {

DF_REGISTER_COMPONENT(DailyRewardWidget);

namespace {
UserRecord* Player() { return UserDBManager::user ? UserDBManager::user->Current() : nullptr; }
}  // namespace

void DailyRewardWidget::Describe(Fields<DailyRewardWidget>& f) {
  f("dailyButtons", &DailyRewardWidget::dailyButtons)("buttonWatchAd", &DailyRewardWidget::buttonWatchAd)(
      "buttonGetReward", &DailyRewardWidget::buttonGetReward)("buttonClose", &DailyRewardWidget::buttonClose)(
      "hintAnimation", &DailyRewardWidget::hintAnimation)("disableAfterAnimation", &DailyRewardWidget::disableAfterAnimation)(
      "fullScreen", &DailyRewardWidget::fullScreen)("hintIcon", &DailyRewardWidget::hintIcon);
}

// Only equality of the dates blocks the offer, so a last date that lies after today also counts as
// due.
bool DailyRewardWidget::OfferDue(DateTime last, DateTime today) {
  return last <= DateTime::MinValue() || last.Date() != today.Date();
}

// With length 7, index 2 gives 3 and 6 wraps to 0. C++ remainders keep the sign, so -3 first gives
// -2 and the correction turns it into 5.
int32_t DailyRewardWidget::NextIndex(int32_t idx, int32_t length) {
  if (length <= 0) return idx;
  const int32_t next = (idx + 1) % length;
  return next < 0 ? next + length : next;
}

void DailyRewardWidget::Show(bool fromMenu) {
  _fromMenu = fromMenu;
  SetShown(buttonWatchAd.Get(), !fromMenu);
  SetShown(buttonGetReward.Get(), !fromMenu);
  SetShown(buttonClose.Get(), fromMenu);
  // The days are filled before the checks below, so they are up to date even when Show returns
  // early.
  for (size_t i = 0; i < dailyButtons.size(); ++i)
    if (dailyButtons[i]) dailyButtons[i]->Init(static_cast<int32_t>(i), fromMenu);
  UserRecord* player = Player();
  if (!player) {
    Log::Error("DailyRewardWidget: no player record; no reward is offered");
    _claimOpen = false;
    return;
  }
  // Already taken today: the claim is shut, and the object is left active or inactive as it was.
  if (!OfferDue(player->lastDailyShowTime, DateTime::Today())) {
    _claimOpen = false;
    return;
  }
  gameObject()->SetActive(true);
  // Forgets a video watched for an earlier offer, which would otherwise double this one.
  _rewardWatched = false;
  _claimOpen = !fromMenu;
}

void DailyRewardWidget::OnButtonWatchAdClicked() {
  if (!_claimOpen) return;
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  if (AdsManager::Instance)
    AdsManager::Instance->ShowVideo(true, VIDEO_SOURCE, [self = Ref<DailyRewardWidget>(this)] {
      // The widget may be destroyed while the video plays, hence the Ref and this test.
      if (self) self->OnAdsWatched();
    }, false);
}

void DailyRewardWidget::OnAdsWatched() {
  if (!_claimOpen) {
    Log::Info("DailyRewardWidget: the video's reward came after today's claim; nothing more is paid");
    return;
  }
  // Must be set before OnGetReward, which reads it for the factor. No tap sound is asked for,
  // since the press on the video button played it.
  _rewardWatched = true;
  OnGetReward(false);
}

void DailyRewardWidget::OnGetReward(bool sound) {
  if (!_claimOpen) return;
  if (sound) ScreenFeedback::PlaySound(ScreenSound::TapButton);
  // Shut before anything is paid, so a repeated call returns at the first line. It stays shut even
  // if there turns out to be no player.
  _claimOpen = false;
  UserRecord* player = Player();
  if (!player) return;
  const std::vector<int32_t> none;
  const auto& rewards = GameSettings::Instance() ? GameSettings::Instance()->dailyRewards : none;
  const int32_t length = static_cast<int32_t>(rewards.size());
  int32_t amount = 0;
  // The day to pay is the first button whose active mark shows, as Init left it, not the stored
  // index. A table entry of 10 pays 10, or 20 after a video.
  for (size_t i = 0; i < dailyButtons.size(); ++i) {
    if (!dailyButtons[i] || !Shown(dailyButtons[i]->active.Get())) continue;
    if (i < rewards.size()) amount = rewards[i] * (_rewardWatched ? 2 : 1);
    else Log::Error("DailyRewardWidget: day " + std::to_string(i + 1) + " has no entry in dailyRewards; no keys");
    break;
  }
  if (length == 0) Log::Error("DailyRewardWidget: dailyRewards is empty; the cycle stays where it is");
  // Date and index change before the buttons are refilled, because Init reads the new index from
  // the record.
  player->lastDailyShowTime = DateTime::Today();
  player->dailyRewardIndex = SafeInt(NextIndex(player->dailyRewardIndex.GetValue(), length));
  Log::Info("Daily reward " + std::to_string(amount) + " keys");
  // The days now show the claim as the view-only popup does: today's marked, the next locked.
  for (size_t i = 0; i < dailyButtons.size(); ++i)
    if (dailyButtons[i]) dailyButtons[i]->Init(static_cast<int32_t>(i), true);
  // One save holds the keys, the date and the next day.
  if (amount > 0) {
    // Counted only when an animation exists, since nothing else would call AddKey to count the
    // keys down again.
    _keysInFlight += hintAnimation ? amount : 0;
    UserDBManager::user->AddKey(amount);
  } else {
    player->Save();
  }
  const bool flying = amount > 0 && hintAnimation;
  if (flying)
    hintAnimation->LaunchFlyKey(amount, [self = Ref<DailyRewardWidget>(this)](int n) {
      if (self) self->AddKey(n);
    });
  // Stays open only if a key is flying and disableAfterAnimation is set; AddKey then closes it.
  // With no flight that call would not come, so the popup closes here.
  if (!disableAfterAnimation || !flying) gameObject()->SetActive(false);
}

void DailyRewardWidget::AddKey(int32_t count) {
  // The floor at zero keeps a landing larger than the remaining count from making it negative.
  _keysInFlight = std::max(0, _keysInFlight - count);
  // The keys are stored already: the counters only catch up with the landed key.
  if (UserDBManager::user) UserDBManager::user->onChangeKeyCount.Invoke();
  if (disableAfterAnimation) gameObject()->SetActive(false);
}

void DailyRewardWidget::OnButtonCloseClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  gameObject()->SetActive(false);
}

void DailyRewardWidget::OnEnable() {
  if (fullScreen) SetShown(hintIcon.Get(), true);
}

// Claim, landed key and close button all close by deactivating the object, so the event is raised
// here once for each of these ways.
void DailyRewardWidget::OnDisable() {
  if (fullScreen) SetShown(hintIcon.Get(), false);
  OnWidgetClose.Invoke();
}

bool DailyRewardWidget::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnButtonWatchAdClicked") return OnButtonWatchAdClicked(), true;
  // The bound button asks for the tap sound, unlike the claim that follows a video.
  if (method == "OnGetReward") return OnGetReward(true), true;
  if (method == "OnButtonCloseClicked") return OnButtonCloseClicked(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
