/*
 * Shows the player's current rank and runs the popup that presents it. ChangeResultData writes the
 * rank's pictures and texts, while ShowPopup opens the popup and waits frame by frame until
 * _popUpEnabled is cleared. DisablePopup clears that flag on a tap, and OnEnable clears it when
 * the panel comes back. While the popup is open the rank mark, its image and number, is hidden.
 */
#include "ui/game/IQLevelPopup.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"

namespace df {

DF_REGISTER_COMPONENT(IQLevelPopup);

namespace {
void ShowRankMark(IQLevelPopup& p, bool shown) {
  SetShown(p.iqLevelImage, shown);
  SetShown(p.iqLevelNumber, shown);
}
void PlayParticles(GameObject* g) {
  if (!g) return;
  if (auto* ps = g->GetComponent<ParticleSystem>()) {
    // Stopped before it is played, so an effect still running from an earlier popup starts over.
    ps->Stop(false, true);
    ps->Play(false);
  }
  for (auto& ch : g->children()) PlayParticles(ch.get());
}
}  // namespace

void IQLevelPopup::OnEnable() {
  ShowRankMark(*this, false);
  // A popup cut short by its panel closing does not come back with the next win's panel.
  SetShown(popUp.Get(), false);
  _popUpEnabled = false;
}

void IQLevelPopup::ChangeResultData(const IQLevelPresenter& presenter) {
  const auto& ranks = presenter.LevelData();
  if (ranks.empty()) return;  // logged by the presenter
  // Used as an index into the ranks without a check, so the presenter has to return one within the
  // list.
  _currentLevelIdx = presenter.GetPlayerIQLevel();
  const IQLevelData& r = ranks[static_cast<size_t>(_currentLevelIdx)];
  const auto& locale = LocaleService::Instance();
  if (iqLevelImage) iqLevelImage->sprite = r.levelSprite;
  if (popUpImage) popUpImage->sprite = r.levelSprite;
  const std::string number = Format(locale.GetString(r.levelNumberText), r.levelIdx + 1);
  if (iqLevelNumber) iqLevelNumber->text = number;
  if (popUpNewLevelNumber) popUpNewLevelNumber->text = number;
  if (popUpLevelText) popUpLevelText->text = locale.GetString(r.levelName);
  if (nextLevelRequired) {
    // Stays empty at the last rank, which has no next one. Otherwise, with a next requirement of
    // 20 and 12 levels completed, it shows 20 - 12 - 1 = 7, as a rank is reached one completed
    // level before its requirement.
    nextLevelRequired->text.clear();
    if (static_cast<size_t>(_currentLevelIdx) + 1 < ranks.size())
      nextLevelRequired->text =
          Format(locale.GetString(presenter.LevelsToNextIQLevel()),
                 ranks[static_cast<size_t>(_currentLevelIdx) + 1].requirementLevelNumber - IQLevelPresenter::CompletedRecords() - 1);
  }
}

Routine IQLevelPopup::ShowPopup(Ref<IQLevelPopup> self) {
  SetShown(self->popUp.Get(), true);
  ShowRankMark(*self, false);
  SetShown(self->winnerParticleSystem.Get(), true);
  PlayParticles(self->winnerParticleSystem.Get());
  self->_popUpEnabled = true;
  while (self && self->_popUpEnabled) co_await NextFrame();
  // The popup's component may have been destroyed during the wait, so nothing of it is touched
  // before this test.
  if (!self) co_return;
  SetShown(self->popUp.Get(), false);
  ShowRankMark(*self, true);
}

void IQLevelPopup::DisablePopup() {
  // The sound belongs to closing an open popup; a repeated tap stays silent.
  if (_popUpEnabled) ScreenFeedback::PlaySound(ScreenSound::TapButton);
  _popUpEnabled = false;
}

bool IQLevelPopup::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "DisablePopup") return DisablePopup(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
