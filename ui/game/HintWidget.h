#pragma once
// A hint popup with a text or picture hint. The first hint of a level is charged once (the hint
// table remembers it across restarts); a two-stage popup (one with getHintButton) can then
// open a second hint for keys, or for a rewarded video when the player has too few.
// Button calls bound in the scene: "OnButtonGetHint", "OnButtonCloseClicked".
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace df {

class GameObject;
class Image;
class Text;

class HintWidget : public Component {
 public:
  Ref<Text> costText;
  Ref<Text> hintText;
  Ref<Text> hintText2;
  Ref<GameObject> getHintButton;
  Ref<Image> image;
  Ref<Image> imageKey;
  Ref<GameObject> number2;

  /// Fills and opens the popup. Pictures are sprite asset paths; empty: none.
  void Show(int cost, const std::string& hint, const std::string& hint2, const std::string& sprite,
            const std::string& sprite2);
  void OnButtonGetHint();
  void OnButtonCloseClicked();
  /// Charges (when the player can pay) and records the second hint and reveals it.
  void OpenSecondHint();

  bool OnMessage(const std::string& method, const std::string& argument) override;
  static void Describe(Fields<HintWidget>& f);
};

}  // namespace df
