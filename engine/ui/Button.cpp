#include "engine/ui/Button.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"

namespace df {

DF_REGISTER_COMPONENT(Button);

void Button::Click() {
  if (!IsInteractable()) return;
  // Copy: a bound handler may destroy or rebind this button.
  auto calls = onClickCalls;
  std::string owner = gameObject()->name;
  for (auto& c : calls) c.Invoke(owner);
  onClick.Invoke();
}

void Button::Describe(Fields<Button>& f) {
  Selectable::Describe(f);
  f("onClick", &Button::onClickCalls);
}

}  // namespace df
