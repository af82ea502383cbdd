#pragma once
// The self-localising label for plain labels: the same look-up, values and format as
// LocalizedItem, written to its own label. A text change does not even out linked sizes by
// itself; a group that lists it still includes its label.
#include "localisation/LocalizedItem.h"

namespace df {

class LegacyLocalizedItem : public LocalizedItem {
 public:
  /// This item's own label (hides LocalizedItem::textField, which it leaves unset).
  Ref<Text> textField;

  void InitItem() override;
  Text* Label() const override;
  void SetString(const std::string& text) override;

  static void Describe(Fields<LegacyLocalizedItem>& f) {
    DescribeCommon(f);
    f("textField", &LegacyLocalizedItem::textField);
  }
};

}  // namespace df
