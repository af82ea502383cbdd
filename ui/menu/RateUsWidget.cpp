/*
 * Runs the rating dialog around currentRate, a star index from 0 with -1 for no choice. OnEnable
 * marks the offer as used and clears the choice, OnStarClick lights the stars and unlocks the
 * confirm button, and OnRateUsClick reports and stores the rating before it hides the popup. The
 * store page opens from a routine on another host, one frame later.
 */
#include "ui/menu/RateUsWidget.h"

#include <charconv>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserTable.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "services/AnalyticsService.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"

namespace df {

DF_REGISTER_COMPONENT(RateUsWidget);

namespace {
UserRecord* Player() { return UserDBManager::user ? UserDBManager::user->Current() : nullptr; }
constexpr Color OFF_TINT{0.72f, 0.72f, 0.72f, 1};
void OpenStorePage() {
  const std::string url = RateUsWidget::StoreUrl();
  if (!Platform::Url().OpenURL(url)) Log::Error("RateUsWidget: could not open the store page " + url);
}
}  // namespace

// With 12 completed records this gives "after_12_levels".
std::string RateUsWidget::ShowReason() { return Format("after_{0}_levels", IQLevelPresenter::CompletedRecords()); }

std::string RateUsWidget::StoreUrl() { return STORE_URL_PREFIX + Platform::App().PackageId(); }

void RateUsWidget::OnEnable() {
  // Cleared and saved as soon as the dialog shows, so closing it without a rating uses up the
  // request too.
  if (UserRecord* p = Player()) {
    p->isShowRateDialog = false;
    p->Save();
  }
  currentRate = -1;
  // Puts out the stars and locks the button through the same path as a tap; a negative index plays
  // no sound.
  OnStarClick(-1);
}

void RateUsWidget::OnStarClick(int32_t starIndex) {
  if (starIndex >= 0) ScreenFeedback::PlaySound(ScreenSound::TapButton);
  if (buttonRate) {
    if (auto* b = buttonRate->GetComponent<Button>()) b->interactable = starIndex >= 0;
    // Greyed until a star is chosen.
    if (auto* look = buttonRate->GetComponent<Image>()) look->color = starIndex >= 0 ? Color{1, 1, 1, 1} : OFF_TINT;
  }
  currentRate = starIndex;
  // Index 2 lights stars 0, 1 and 2. The cast keeps the comparison signed; as an unsigned value,
  // -1 would light them all.
  for (size_t i = 0; i < stars.size(); ++i) SetShown(stars[i].Get(), starIndex >= static_cast<int32_t>(i));
}

void RateUsWidget::OnRateUsClick() {
  if (currentRate < 0) return;  // the button is off until a star is chosen
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  // Analytics gets the number of stars, index + 1, which leaves 0 free for OnExitClick.
  AnalyticsService::RateUs(ShowReason(), currentRate + 1);
  if (UserRecord* p = Player()) {
    p->isRateGame = true;
    p->Save();
  }
  // On the window manager: the popup is hidden below and would take the routine with it.
  Engine::LongLivedHost(this)->StartRoutine(Redirect(currentRate), "RateUsRedirect");
  gameObject()->SetActive(false);
}

Routine RateUsWidget::Redirect(int32_t rate) {
  // The wait lets the popup be hidden first. The routine is static and has its own copy of the
  // rate, so it needs nothing from the widget.
  co_await NextFrame();
  // The index counts from 0: 4 is the fifth star and opens the store, 3 is the fourth and does
  // not.
  if (rate > 3) OpenStorePage();
}

void RateUsWidget::RedirectToStore() { OpenStorePage(); }

void RateUsWidget::OnExitClick() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  AnalyticsService::RateUs(ShowReason(), 0);
  gameObject()->SetActive(false);
}

bool RateUsWidget::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnStarClick") {
    int32_t index = -1;
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), index);
    // The whole argument has to be a number: "3" passes, while "3x", " 3" and an empty text are
    // logged and still count as handled.
    if (ec != std::errc() || end != argument.data() + argument.size()) {
      Log::Error("RateUsWidget: OnStarClick needs a star index, got '" + argument + "'");
      return true;
    }
    OnStarClick(index);
    return true;
  }
  if (method == "OnRateUsClick") return OnRateUsClick(), true;
  if (method == "OnExitClick") return OnExitClick(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
