/*
 * Shows a price and holds the action to run on confirmation. Show must come first, as it fills the
 * labels and stores the action before activating the popup; either button hides it, and neither
 * checks or takes the cost.
 */
#include "ui/game/SkipLevelWidget.h"

#include <string>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(SkipLevelWidget);

void SkipLevelWidget::Show(int cost, std::function<void()> onSkipAction) {
  _onSkipAction = std::move(onSkipAction);
  for (auto& t : costTexts)
    if (t) t->text = std::to_string(cost);
  gameObject()->SetActive(true);
}

void SkipLevelWidget::OnButtonSkipClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  // Hiding comes first, so an action that calls Show again leaves the popup open.
  gameObject()->SetActive(false);
  if (_onSkipAction) {
    // Run from a copy, because a Show inside the action replaces the stored function while it is
    // executing.
    auto action = _onSkipAction;
    action();
  }
}

void SkipLevelWidget::OnButtonCloseClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  gameObject()->SetActive(false);
}

bool SkipLevelWidget::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnButtonSkipClicked") return OnButtonSkipClicked(), true;
  if (method == "OnButtonCloseClicked") return OnButtonCloseClicked(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
