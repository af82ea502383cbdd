#include "localisation/LocalizedItem.h"

#include <algorithm>
#include <limits>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"

namespace df {

DF_REGISTER_COMPONENT(LocalizedItem);

void LocalizedItem::InitItem() {
  if (!textField) textField = gameObject()->GetComponent<Text>();
}

Text* LocalizedItem::Label() const { return textField.Get(); }

// An item without a key returns before the counter is stored, leaving its label's text alone. The
// fallback text covers an empty string only; a single space is shown as it is.
void LocalizedItem::ApplyLocalizedString() {
  if (stringId.empty()) return;
  _localisedAt = LocaleService::Instance().LanguageChanges();
  std::string t = LocaleService::Instance().GetString(stringId);
  if (t.empty()) t = "[localize this]";
  SetString(t);
}

void LocalizedItem::OnLanguageChanged() { ApplyLocalizedString(); }

void LocalizedItem::SetString(const std::string& text) {
  if (Text* label = textField.Get()) label->text = ApplyFormat(text);
  if (_hasLinkedSizes && gameObject()->activeInHierarchy()) StartRoutine(CheckLinkedItems());
}

std::string LocalizedItem::ApplyValues(const std::string& text) const {
  if (values.empty()) return text;
  std::vector<FormatArg> args(values.begin(), values.end());
  return FormatArgs(text, args);
}

// Values go in first, so format wraps the finished text: "Level {0}" with value "7" and format "-
// {0} -" gives "- Level 7 -".
std::string LocalizedItem::ApplyFormat(const std::string& text) const {
  std::string t = ApplyValues(text);
  if (!format.empty()) t = Format(format, t);
  return t;
}

float LocalizedItem::DesignedMaxSize() {
  Text* label = Label();
  if (!label) return _designedMax;
  // Anything but the group's own write is a new design (a font setting, an editor, a test).
  if (_designedMax < 0 || label->fontSizeMax != _groupMax) _designedMax = label->fontSizeMax;
  return _designedMax;
}

void LocalizedItem::UpdateLinkedSizeItems() {
  if (gameObject()->activeInHierarchy()) StartRoutine(CheckLinkedItems());
}

void LocalizedItem::SetUpLinkedSizes() {
  if (linkedFontSizeItems.empty()) return;
  _defaultLinkedSizes.clear();
  _hasLinkedSizes = true;
  auto add = [this](LocalizedItem* item) {
    if (!item) return;
    Text* label = item->Label();
    if (!label) return;
    // A label appears once per group, however often it is listed.
    for (auto& [known, size] : _defaultLinkedSizes)
      if (known.Get() == item) return;
    // A group set up again (each activation) must not start from the size it shrank to last time.
    _defaultLinkedSizes.emplace_back(Ref<LocalizedItem>(item), item->DesignedMaxSize());
  };
  add(this);
  for (auto& linked : linkedFontSizeItems) add(linked.Get());
  StartRoutine(CheckLinkedItems());
}

Routine LocalizedItem::CheckLinkedItems() {
  co_await NextFrame();
  if (linkedFontSizeItems.empty() || !_hasLinkedSizes) co_return;
  // Copied: a label's text may change the group while it is evened out.
  LinkedSizes group = _defaultLinkedSizes;
  for (auto& [item, maxSize] : group)
    if (LocalizedItem* i = item.Get(); i && i->Label()) i->Label()->fontSizeMax = maxSize;
  float smallest = std::numeric_limits<float>::max();
  for (auto& [item, maxSize] : group)
    if (LocalizedItem* i = item.Get(); i && i->Label()) smallest = std::min(smallest, i->Label()->ResolvedFontSize());
  for (auto& [item, maxSize] : group)
    if (LocalizedItem* i = item.Get(); i && i->Label()) {
      i->Label()->fontSizeMax = smallest;
      i->_groupMax = smallest;
    }
}

void LocalizedItem::Subscribe() {
  if (_subscribed) return;
  LocaleService::Instance().onLanguageChanged.Add(this, &LocalizedItem::OnLanguageChanged);
  _subscribed = true;
}

// Runs from both OnDisable and OnDestroy; the flag makes the second call do nothing.
// ExistingInstance is used so that teardown does not build a service just to leave it.
void LocalizedItem::Unsubscribe() {
  if (!_subscribed) return;
  _subscribed = false;
  if (LocaleService* service = LocaleService::ExistingInstance())
    service->onLanguageChanged.Remove(this, &LocalizedItem::OnLanguageChanged);
}

void LocalizedItem::Awake() {
  // Must come first, since the text below is written through the field it fills.
  InitItem();
  ApplyLocalizedString();
}

void LocalizedItem::OnEnable() {
  // A window hidden while the player switched language would otherwise come back in the old one.
  if (!stringId.empty() && _localisedAt != LocaleService::Instance().LanguageChanges()) ApplyLocalizedString();
  Subscribe();
  SetUpLinkedSizes();
}

void LocalizedItem::Start() { SetUpLinkedSizes(); }

void LocalizedItem::OnDisable() { Unsubscribe(); }

void LocalizedItem::OnDestroy() { Unsubscribe(); }

}  // namespace df
