#pragma once
// A skip confirmation popup: shows the cost on every label of costTexts and runs the skip action
// given to the last Show. No flow of the game window opens it today (its skip button goes
// straight to a video); it is kept ready for a priced skip. Button calls bound in the scene:
// "OnButtonSkipClicked", "OnButtonCloseClicked".
#include <functional>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace df {

class Text;

class SkipLevelWidget : public Component {
 public:
  std::vector<Ref<Text>> costTexts;

  void Show(int cost, std::function<void()> onSkipAction);
  void OnButtonSkipClicked();
  void OnButtonCloseClicked();

  bool OnMessage(const std::string& method, const std::string& argument) override;
  static void Describe(Fields<SkipLevelWidget>& f) { f("costTexts", &SkipLevelWidget::costTexts); }

 private:
  std::function<void()> _onSkipAction;
};

}  // namespace df
