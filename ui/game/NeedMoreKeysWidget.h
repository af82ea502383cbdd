#pragma once
// The get-more-keys popup: a watch-video button that runs the action given to the last Show,
// and a close button. Button calls bound in the scene: "OnButtonWatchAdClicked",
// "OnButtonCloseClicked".
//
// The same popup offers the video that pays a hint: ShowForHint gives it that offer's own title
// and picture (hintTitleId, hintSprite); Show puts back the keys look the scene authored.
#include <functional>
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace df {

class Image;
class LocalizedItem;

class NeedMoreKeysWidget : public Component {
 public:
  /// The popup's title label and picture (optional).
  Ref<LocalizedItem> title;
  Ref<Image> picture;
  /// Text key and picture of the hint-video offer.
  std::string hintTitleId;
  std::string hintSprite;

  /// Stores the action and shows the popup, offering keys.
  void Show(std::function<void()> onWatchAdAction);
  /// Stores the action and shows the popup, offering a hint for the video.
  void ShowForHint(std::function<void()> onWatchAdAction);
  /// Tap sound, hide, then the stored action (kept for the next press).
  void OnButtonWatchAdClicked();
  /// Tap sound, hide; the action stays stored.
  void OnButtonCloseClicked();
  /// The popup shows the hint offer (else the keys offer).
  bool OffersHint() const { return _offersHint; }

  bool OnMessage(const std::string& method, const std::string& argument) override;
  static void Describe(Fields<NeedMoreKeysWidget>& f);

 private:
  void Open(std::function<void()> action, bool hint);

  std::function<void()> _onWatchAdAction;
  std::string _keysTitleId;
  std::string _keysSprite;
  bool _keysLookKept = false;
  bool _offersHint = false;
};

}  // namespace df
