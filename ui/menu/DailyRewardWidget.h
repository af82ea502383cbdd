#pragma once
// The daily reward popup: one button per day of a cyclic key table, today's keys taken as they
// are or doubled by a rewarded video. The claiming popup (Show(false)) comes once a local day;
// the view-only one (Show(true)) shows where the cycle stands.
//
// A claim happens once per offer: a second press, or a video reward that arrives after the
// claim, pays nothing. The keys, the date and the next day are saved together at the claim;
// the flying key only animates, so quitting during its flight loses nothing.
//
// Button calls bound in the scene: "OnButtonWatchAdClicked", "OnGetReward", "OnButtonCloseClicked".
#include <cstdint>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "persistence/DateTime.h"

namespace df {

class DailyButton;
class GameObject;
class GameWindowAnimation;

class DailyRewardWidget : public Component {
 public:
  static constexpr const char* VIDEO_SOURCE = "daily_reward_x2";

  std::vector<Ref<DailyButton>> dailyButtons;
  Ref<GameObject> buttonWatchAd;
  Ref<GameObject> buttonGetReward;
  Ref<GameObject> buttonClose;
  Ref<GameWindowAnimation> hintAnimation;
  /// Stay open until the flying key has landed (else close at the claim).
  bool disableAfterAnimation = false;
  /// Show hintIcon while open.
  bool fullScreen = false;
  Ref<GameObject> hintIcon;
  /// Raised each time the popup closes.
  Event<> OnWidgetClose;

  /// Whether a reward last taken on `last` (the minimum date: never) is offered `today`: on any
  /// other local date, the whole date compared.
  static bool OfferDue(DateTime last, DateTime today);
  /// The next day of a cycle of `length` days; `idx` itself (the caller logs) for an empty one.
  static int32_t NextIndex(int32_t idx, int32_t length);

  /// Prepares the popup and shows it unless today's reward was taken already.
  void Show(bool fromMenu);
  void OnButtonWatchAdClicked();
  /// Takes today's keys (doubled after a watched video); refused once this offer was claimed.
  void OnGetReward(bool sound);
  /// The video's reward: the claim, doubled.
  void OnAdsWatched();
  /// End of the flying key: the counters catch up; closes the popup with disableAfterAnimation.
  void AddKey(int32_t count);
  void OnButtonCloseClicked();

  /// The last Show was the view-only one.
  bool ShownFromMenu() const { return _fromMenu; }
  /// Today's reward may still be claimed in this popup.
  bool ClaimOpen() const { return _claimOpen; }
  /// Keys claimed whose flying key has not landed yet.
  int32_t KeysInFlight() const { return _keysInFlight; }

  void OnEnable() override;
  void OnDisable() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<DailyRewardWidget>& f);

 private:
  bool _rewardWatched = false;
  bool _claimOpen = false;
  bool _fromMenu = false;
  int32_t _keysInFlight = 0;
};

}  // namespace df
