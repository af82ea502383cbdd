#pragma once
// What the completion panel offers once the next-level button is up: the rank-up popup when the
// win reached a new IQ rank, else, once, the rate-us dialog after a number of won levels.
#include <cstdint>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/ScopedConnection.h"

namespace df {

class GameObject;
class GameWindow;
class IQLevelPopup;
class IQLevelPresenter;
class RateUsWidget;
class UserRecord;

class CompletionPopups : public Component {
 public:
  Ref<GameWindow> gameWindow;
  Ref<IQLevelPresenter> presenter;
  Ref<IQLevelPopup> iqLevelPopup;
  Ref<RateUsWidget> rateUsWidget;
  /// Won levels (completed-level records) before the rate-us dialog is offered.
  int32_t rateUsAfterLevels = 5;

  /// The rate-us dialog is due with `completed` records: never offered, never rated.
  static bool RateUsDue(const UserRecord& player, int32_t completed, int32_t after);

  void Start() override;

  static void Describe(Fields<CompletionPopups>& f) {
    f("gameWindow", &CompletionPopups::gameWindow)("presenter", &CompletionPopups::presenter)(
        "iqLevelPopup", &CompletionPopups::iqLevelPopup)("rateUsWidget", &CompletionPopups::rateUsWidget)(
        "rateUsAfterLevels", &CompletionPopups::rateUsAfterLevels);
  }

 private:
  enum class Offer { None, RankUp, RateUs };
  void OnLevelComplete();
  static Routine OfferWhenReady(Ref<CompletionPopups> self, Offer offer);

  int32_t _lastCount = 0;
  ScopedConnection _winEvents;
};

}  // namespace df
