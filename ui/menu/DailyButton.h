#pragma once
// One day of the daily reward: its caption and key amount, and the looks of the day to claim
// (or, in the view-only popup, the day just claimed), a used day and a locked day.
#include <cstdint>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace df {

class GameObject;

class DailyButton : public Component {
 public:
  std::vector<Ref<Text>> dayText;
  std::vector<Ref<Text>> rewardText;
  Ref<GameObject> active;
  Ref<GameObject> passive;
  Ref<GameObject> locked;
  Ref<Button> button;

  /// Which looks day `day` shows when the next day to claim is `idx`.
  struct Look {
    bool active = false;
    bool passive = false;
    bool locked = false;
    bool interactable = false;
    bool operator==(const Look&) const = default;
  };
  static Look LookFor(int32_t day, int32_t idx, bool fromMenu);

  /// Fills the captions from the reward table and the looks from the player's record.
  void Init(int32_t day, bool fromMenu);
  int32_t Day() const { return _day; }

  static void Describe(Fields<DailyButton>& f) {
    f("dayText", &DailyButton::dayText)("rewardText", &DailyButton::rewardText)("active", &DailyButton::active)(
        "passive", &DailyButton::passive)("locked", &DailyButton::locked)("button", &DailyButton::button);
  }

 private:
  int32_t _day = 0;
};

}  // namespace df
