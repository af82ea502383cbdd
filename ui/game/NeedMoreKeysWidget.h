#pragma once
// The get-more-keys popup: a watch-video button that runs the action given to the last Show,
// and a close button. Button calls bound in the scene: "OnButtonWatchAdClicked",
// "OnButtonCloseClicked".
#include <functional>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class NeedMoreKeysWidget : public Component {
 public:
  /// Stores the action and shows the popup.
  void Show(std::function<void()> onWatchAdAction);
  /// Tap sound, hide, then the stored action (kept for the next press).
  void OnButtonWatchAdClicked();
  /// Tap sound, hide; the action stays stored.
  void OnButtonCloseClicked();

  bool OnMessage(const std::string& method, const std::string& argument) override;
  static void Describe(Fields<NeedMoreKeysWidget>&) {}

 private:
  std::function<void()> _onWatchAdAction;
};

}  // namespace df
