#pragma once
// The adverts facade every screen calls: a rewarded video that calls back once the player has
// earned the reward, a full-screen video, and the banner and readiness queries. Only rewarded
// and full-screen videos reach the publisher's library (through TarnSDKManager); interstitial
// requests are accepted and do nothing, banners are never shown.
//
//   AdsManager::Instance->ShowVideo(true, "add_key_hint2", [self = Ref<HintWidget>(this)] {
//     if (self) self->OpenSecondHint();
//   }, false);
//
// Bind a screen's callback through a Ref: it may run after the screen is gone.
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace df {

class AdsManager : public Component {
 public:
  using Callback = std::function<void()>;

  /// The running facade; set when its component starts, null once it is destroyed.
  static AdsManager* Instance;

  /// With `rewarded`, asks the bridge for a rewarded video; `rewardCallback` runs at most once,
  /// when the library reports the reward. Otherwise nothing. Always false; `source` and
  /// `ignoreTimeout` are not used.
  bool ShowVideo(bool rewarded, const std::string& source, Callback rewardCallback, bool ignoreTimeout);
  /// Asks the bridge for a full-screen video (at most one per cooldown reaches the library).
  void ShowFullscreenVideo();
  /// Not known here: logged as an error, and true.
  bool IsRewardVideoReady();
  bool IsIntVideoReady();
  void ShowBanner() {}
  void HideBanner() {}

  /// The loader's background music on exactly when the player's music setting is on.
  static void musicCallback();
  /// The loader's background music off.
  static void musicPauseCallback();

  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool hasFocus) override;

 private:
  double _lastInterstitiaTime = 0;
  std::string _source;
  Callback _rewardCallback;
};

}  // namespace df
