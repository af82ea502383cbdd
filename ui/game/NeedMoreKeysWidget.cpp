#include "ui/game/NeedMoreKeysWidget.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(NeedMoreKeysWidget);

void NeedMoreKeysWidget::Show(std::function<void()> onWatchAdAction) {
  _onWatchAdAction = std::move(onWatchAdAction);
  gameObject()->SetActive(true);
}

void NeedMoreKeysWidget::OnButtonWatchAdClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  gameObject()->SetActive(false);
  if (_onWatchAdAction) {
    auto action = _onWatchAdAction;  // the action may Show this popup again
    action();
  }
}

void NeedMoreKeysWidget::OnButtonCloseClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  gameObject()->SetActive(false);
}

bool NeedMoreKeysWidget::OnMessage(const std::string& method, const std::string& argument) {
  if (method == "OnButtonWatchAdClicked") return OnButtonWatchAdClicked(), true;
  if (method == "OnButtonCloseClicked") return OnButtonCloseClicked(), true;
  return Component::OnMessage(method, argument);
}

}  // namespace df
