/*
 * Runs one popup with two looks, keys and hint. Both show calls go through Open, which stores the
 * action, applies the look and only then activates the object; the buttons hide it again, and the
 * watch button also runs the stored action.
 */
#include "ui/game/NeedMoreKeysWidget.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "localisation/LocalizedItem.h"
#include "ui/game/ScreenFeedback.h"

namespace df {

DF_REGISTER_COMPONENT(NeedMoreKeysWidget);

void NeedMoreKeysWidget::Describe(Fields<NeedMoreKeysWidget>& f) {
  f("title", &NeedMoreKeysWidget::title)("picture", &NeedMoreKeysWidget::picture)(
      "hintTitleId", &NeedMoreKeysWidget::hintTitleId)("hintSprite", &NeedMoreKeysWidget::hintSprite);
}

void NeedMoreKeysWidget::Show(std::function<void()> onWatchAdAction) { Open(std::move(onWatchAdAction), false); }

void NeedMoreKeysWidget::ShowForHint(std::function<void()> onWatchAdAction) { Open(std::move(onWatchAdAction), true); }

void NeedMoreKeysWidget::Open(std::function<void()> action, bool hint) {
  // Must run before the title or picture is changed below: the look is read only on the first
  // opening, when it is still the scene's own. Reading it later could store a hint look as the
  // keys look.
  if (!_keysLookKept) {
    // The scene authors the keys offer; it is what Show puts back after a hint offer.
    _keysLookKept = true;
    if (title) _keysTitleId = title->stringId;
    if (picture) _keysSprite = picture->sprite;
  }
  _onWatchAdAction = std::move(action);
  _offersHint = hint;
  // An empty hint key or sprite falls back to the keys one, separately for title and picture.
  const std::string& titleId = hint && !hintTitleId.empty() ? hintTitleId : _keysTitleId;
  const std::string& sprite = hint && !hintSprite.empty() ? hintSprite : _keysSprite;
  if (title && title->stringId != titleId) {
    title->stringId = titleId;
    title->ApplyLocalizedString();
  }
  if (picture && picture->sprite != sprite) picture->sprite = sprite;
  gameObject()->SetActive(true);
}

void NeedMoreKeysWidget::OnButtonWatchAdClicked() {
  ScreenFeedback::PlaySound(ScreenSound::TapButton);
  // Hidden before the action runs, so that an action which shows this popup again leaves it open.
  gameObject()->SetActive(false);
  if (_onWatchAdAction) {
    // Show assigns a new function to the member, which would destroy the one being executed; the
    // copy keeps it alive until it returns.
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
