#pragma once
// The publisher's advertising library on the desktop: a stand-in Java class behind the bridge.
//
//   "showRewardAd"  a full-screen "video" panel with a countdown and a close button. Watching
//                   to the end sends "onReward" then "onAdSuccess"; closing early "onAdFailed".
//   "fullRewardAd"  a full-screen panel that can be skipped after a moment; "onAdSuccess" when
//                   it ends or is skipped.
//   "exitGame"      asks whether to leave; yes quits. Asked again while the question shows, it
//                   goes away (the back key on a dialog). While a video shows, the video has the
//                   back key and nothing happens.
//   anything else   ("Login", "Permissions", "OppoMaster", banners, ...) is logged.
//
// Callbacks are JSON messages {"function", "message", "position", "callbackObj"} sent through
// the bridge's message queue to the game's bridge object, as the phone library sends them, so
// they arrive with the next frame. While a video shows the game has lost the focus and its audio
// holds (the music too), as on a phone when the advert's screen is in front. Panels are UI
// objects above every scene; scripted input presses their buttons by name like any other.
#include <memory>
#include <string>

#include "engine/assets/Fields.h"
#include "platform/JavaBridge.h"

namespace df {

/// Timings and texts of the stand-in, "Settings/DesktopAdLibrary".
struct DesktopAdLibrarySettings {
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/DesktopAdLibrary";

  /// Length of a rewarded video, seconds of game time.
  float rewardVideoSeconds = 5.f;
  /// Length of a full-screen video, and when its skip button appears.
  float fullVideoSeconds = 5.f;
  float fullSkipAfterSeconds = 2.f;
  /// The bridge method messages are sent to.
  std::string callbackMethod = "NativeCallGame";
  /// Texts; "{0}" is the whole seconds left.
  std::string adLabel = "广告";
  std::string rewardCountdown = "{0} 秒后获得奖励";
  std::string closeText = "关闭";
  std::string fullCountdown = "{0} 秒";
  std::string skipText = "跳过";
  std::string exitQuestion = "确定要离开游戏吗？";
  std::string exitYes = "离开";
  std::string exitNo = "继续玩";

  /// The asset, or these defaults (logged) when it is missing or unreadable.
  static DesktopAdLibrarySettings Load();
  static void Describe(Fields<DesktopAdLibrarySettings>& f);
};

class DesktopAdLibrary {
 public:
  // Names of the panels' objects (scripted input clicks these).
  static constexpr const char* REWARD_PANEL = "AdRewardPanel";
  static constexpr const char* FULL_PANEL = "AdFullPanel";
  static constexpr const char* CLOSE_BUTTON = "AdCloseButton";
  static constexpr const char* SKIP_BUTTON = "AdSkipButton";
  static constexpr const char* COUNTDOWN_TEXT = "AdCountdownText";
  static constexpr const char* EXIT_DIALOG = "ExitDialog";
  static constexpr const char* EXIT_YES_BUTTON = "ExitYesButton";
  static constexpr const char* EXIT_NO_BUTTON = "ExitNoButton";

  /// The stand-in class `className`; its messages go to scene object `callbackObject`.
  static std::shared_ptr<JavaClass> MakeClass(const std::string& className, const std::string& callbackObject,
                                              DesktopAdLibrarySettings settings);
  /// Registers the stand-in with JavaStandIns, so bridges made from now on (while stand-ins
  /// are enabled) have it; its settings are read when a bridge is made.
  static void RegisterStandIn(const std::string& className, const std::string& callbackObject);
};

}  // namespace df
