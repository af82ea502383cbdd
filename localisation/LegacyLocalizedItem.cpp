/*
 * Points label choice, access and writing at this class's own textField, because the base methods
 * name the base member, which stays unset here.
 */
#include "localisation/LegacyLocalizedItem.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace df {

DF_REGISTER_COMPONENT(LegacyLocalizedItem);

void LegacyLocalizedItem::InitItem() {
  if (!textField) textField = gameObject()->GetComponent<Text>();
}

Text* LegacyLocalizedItem::Label() const { return textField.Get(); }

void LegacyLocalizedItem::SetString(const std::string& text) {
  if (Text* label = textField.Get()) label->text = ApplyFormat(text);
}

}  // namespace df
