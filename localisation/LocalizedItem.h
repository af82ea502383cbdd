#pragma once
// A label that localises itself: it shows the text of `stringId` in the current language,
// optionally filled with `values` ({0}, {1}, ...) and wrapped in `format` ({0} = the text), and
// again after every language change while its object is active. Labels listed in
// `linkedFontSizeItems` end with one common auto-size: the smallest any of them needs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace df {

class Text;

class LocalizedItem : public Component {
 public:
  /// Key of the label's text; empty: the label is not localised.
  std::string stringId;
  /// Optional outer format; the localised text is its {0}.
  std::string format;
  /// Optional arguments of the localised text ({0}, {1}, ...).
  std::vector<std::string> values;
  /// Other labels that share this label's font size.
  std::vector<Ref<LocalizedItem>> linkedFontSizeItems;
  /// The label written; the Text on the same object when not set.
  Ref<Text> textField;

  /// Run time: each linked label's designed maximum auto-size (this label first).
  using LinkedSizes = std::vector<std::pair<Ref<LocalizedItem>, float>>;
  const LinkedSizes* DefaultLinkedSizes() const { return _hasLinkedSizes ? &_defaultLinkedSizes : nullptr; }

  /// Picks the label when none is set.
  virtual void InitItem();
  /// The label this item writes (the one the linked font sizes work on); null when unset.
  virtual Text* Label() const;
  /// Looks `stringId` up and shows it ("[localize this]" for an empty text).
  void ApplyLocalizedString();
  void OnLanguageChanged();
  /// Shows `text` with values and format applied, then evens out the linked sizes.
  virtual void SetString(const std::string& text);
  /// `text` filled with `values`, then put into `format`. A malformed format shows unfilled.
  std::string ApplyFormat(const std::string& text) const;
  /// `text` filled with `values` when there are any.
  std::string ApplyValues(const std::string& text) const;
  /// The label's maximum auto-size as designed, not as a linked group last lowered it: the
  /// label's own value, unless that is still what a group set (then the one seen before).
  float DesignedMaxSize();
  /// Evens out the linked sizes again (after the caller changed a linked label's text).
  void UpdateLinkedSizeItems();
  /// One frame later: back to the stored maxima, then every label to the smallest resolved size.
  virtual Routine CheckLinkedItems();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Describe(Fields<LocalizedItem>& f) { DescribeCommon(f); f("textField", &LocalizedItem::textField); }

 protected:
  template <class Self>
  static void DescribeCommon(Fields<Self>& f) {
    f("stringId", &LocalizedItem::stringId);
    f("format", &LocalizedItem::format);
    f("values", &LocalizedItem::values);
    f("linkedFontSizeItems", &LocalizedItem::linkedFontSizeItems);
  }

 private:
  void SetUpLinkedSizes();
  void Subscribe();
  void Unsubscribe();

  bool _hasLinkedSizes = false;
  float _designedMax = -1;  // < 0: not seen yet
  float _groupMax = -1;     // what the last group evening-out wrote; < 0: none
  LinkedSizes _defaultLinkedSizes;
  bool _subscribed = false;
  uint64_t _localisedAt = 0;  // LocaleService::LanguageChanges() when the text was last set
};

}  // namespace df
