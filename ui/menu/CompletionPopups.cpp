/*
 * Reacts to a won level by choosing at most one offer, a rank-up popup or the rate-us dialog, and
 * opens it once the next-level button is ready. Start takes the record count as a baseline,
 * OnLevelComplete compares against it, and the routine does the waiting and the opening.
 */
#include "ui/menu/CompletionPopups.h"

#include <string>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "gameplay/GameController.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "ui/game/GameWindow.h"
#include "ui/game/IQLevelPopup.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/menu/RateUsWidget.h"

namespace df {

DF_REGISTER_COMPONENT(CompletionPopups);

// The minimum date means never offered. With after = 5, four records are too few and five are
// enough.
bool CompletionPopups::RateUsDue(const UserRecord& player, int32_t completed, int32_t after) {
  return !player.isRateGame && player.showRateUsDateTime <= DateTime::MinValue() && completed >= after;
}

void CompletionPopups::Start() {
  // Records that exist already must not look like gains at the first win.
  _lastCount = IQLevelPresenter::CompletedRecords();
  if (auto* c = GameController::instance) _winEvents = c->onLevelComplete.Add(this, &CompletionPopups::OnLevelComplete);
}

void CompletionPopups::OnLevelComplete() {
  const int32_t count = IQLevelPresenter::CompletedRecords();
  const int32_t before = _lastCount;
  _lastCount = count;
  Offer offer = Offer::None;
  // A win that adds no record cannot raise the rank, though it may still bring the rate-us offer.
  if (presenter && count > before) {
    const auto& ranks = presenter->LevelData();
    if (IQLevelPresenter::RankFor(ranks, count) > IQLevelPresenter::RankFor(ranks, before)) offer = Offer::RankUp;
  }
  UserRecord* player = UserDBManager::user ? UserDBManager::user->Current() : nullptr;
  if (offer == Offer::None && player && RateUsDue(*player, count, rateUsAfterLevels)) offer = Offer::RateUs;
  // On an inactive object the offer is dropped. Rate-us stays unmarked and can come at a later
  // win, but a rank-up does not, as _lastCount has moved on.
  if (offer != Offer::None && gameObject()->activeInHierarchy())
    StartRoutine(OfferWhenReady(Ref<CompletionPopups>(this), offer), "CompletionPopups");
}

Routine CompletionPopups::OfferWhenReady(Ref<CompletionPopups> self, Offer offer) {
  // After the celebration, once the next-level button is up; a level loaded first cancels it.
  co_await NextFrame();
  // The component may be destroyed between frames, so self is tested again after each wait.
  while (self && self->gameWindow && !self->gameWindow->NextLevelReady()) {
    if (!self->gameWindow->CompletionStep() && !self->gameWindow->NextLevelReady()) co_return;
    co_await NextFrame();
  }
  if (!self) co_return;
  if (offer == Offer::RankUp && self->iqLevelPopup && self->presenter) {
    self->iqLevelPopup->ChangeResultData(*self->presenter);
    Log::Info("IQ rank up " + std::to_string(self->iqLevelPopup->CurrentLevelIdx() + 1));
    IQLevelPopup* popup = self->iqLevelPopup.Get();
    popup->StartRoutine(IQLevelPopup::ShowPopup(Ref<IQLevelPopup>(popup)), "ShowPopup");
  } else if (offer == Offer::RateUs && self->rateUsWidget) {
    // The offer is marked on the record current now, which is fetched again after the wait.
    if (UserRecord* p = UserDBManager::user ? UserDBManager::user->Current() : nullptr) {
      // Offered once: the date marks it before the dialog opens.
      p->isShowRateDialog = true;
      p->showRateUsDateTime = DateTime::Now();
      p->Save();
    }
    Log::Info("Rate us offered");
    self->rateUsWidget->gameObject()->SetActive(true);
  }
}

}  // namespace df
