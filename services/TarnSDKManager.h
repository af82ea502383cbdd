#pragma once
// The bridge to the publisher's Java bridge class (the advertising library). It calls the
// class's static methods by name, throttles requests with three clocks, receives the library's
// callbacks as JSON messages and hands a reward to the callback that waits for it.
//
// Clocks, advanced every frame by the frame time: the interstitial cooldown (60 s), the rewarded
// debounce (2 s) and the full-screen cooldown (FullCdTime, 240 s by default). A flag clears in
// the frame its clock reaches the limit, so a request exactly that long after the last one goes
// through. The first full-screen video may go out FullCdTime after the bridge was created.
//
// Messages from the Java side arrive through the platform's bridge as AndroidCallGame or
// NativeCallGame on the scene object named Constants::JAVA_FUNCTION_GAME_OBJECT. A reward
// callback runs at most once: a repeated or forged "onReward" pays nothing more.
#include <functional>
#include <optional>
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "platform/JavaBridge.h"
#include "services/Singleton.h"

namespace df {

class TarnSDKManager : public SingletonComponent<TarnSDKManager> {
 public:
  /// One callback from the Java side, read by member name from its JSON text.
  struct Message {
    std::string function;  ///< "onAdFailed", "onReward", "onAdSuccess"; empty when absent
    std::string message;   ///< free text, not interpreted
    std::string position;  ///< the placement, not interpreted
    int callbackObj = 0;   ///< Constants::CALLBACK_OBJ_*, not interpreted

    /// Parses a message; none (with the reason) for text that is not a JSON object, is longer
    /// than MAX_MESSAGE_BYTES, or has a member of the wrong type. Unknown members are ignored;
    /// missing or null ones keep their defaults.
    static std::optional<Message> Parse(const std::string& json, std::string* error);
  };

  using Callback = std::function<void()>;

  /// Longer messages are refused unread.
  static constexpr size_t MAX_MESSAGE_BYTES = 16 * 1024;
  static constexpr double INTERSTITIAL_CD = 60.0;
  static constexpr double REWARD_CD = 2.0;
  /// Seconds the loading notice shows before a full-screen video, and the wait after it.
  static constexpr double LOAD_TIPS_SHOW = 1.0;
  static constexpr double LOAD_TIPS_AFTER = 3.0;

  /// The bridge, or null before its component was created. The first one stays: a later
  /// copy (its scene loaded again) removes itself.
  static TarnSDKManager* Instance() { return GetInstance(); }

  /// The Java class's name when it exists, none where there is no Java library.
  std::optional<std::string> androidClass;
  /// The last valid message received.
  std::optional<Message> message;
  /// Runs when the library reports a reward; cleared once it has run.
  static Callback RewardAction;
  /// Runs after every native message.
  static Callback musicResumeAction;

  // Clocks are doubles: summed over minutes of frames, a float drifts by frames.
  double current = INTERSTITIAL_CD;
  bool ShowInterstitialCd = false;
  double RewardAdcurrent = REWARD_CD;
  bool showRewardAdCd = false;
  /// The loading notice, looked up on demand ("LoadTips/BG").
  Ref<GameObject> AdTips;
  /// Full-screen cooldown length (scene).
  double FullCdTime = 240.0;
  /// A full-screen video may be requested.
  bool IsCd = false;
  double currentTime = 0.0;
  /// Whether the loading notice runs before a full-screen video (scene).
  bool IsShowLoadTips = false;
  /// True while that notice step runs.
  static bool isFullShowTime;

  // Requests.
  void ShowReward(const std::string& position, Callback AdRewardEvent, Callback musicResumeEvent);
  void ShowFullReward(const std::string& position, Callback musicResumeEvent, Callback musicPauseEvent);
  void ShowInterstitial(const std::string& position);
  void ShowBanner(const std::string& position);
  void GameQuit();
  void Permissions();
  void Login();
  void oppoMaster();
  void InitSDK() {}

  // Message entry points.
  void AndroidCallGame(const std::string& msg);
  void NativeCallGame(const std::string& msg);
  bool OnMessage(const std::string& method, const std::string& argument) override;

  // The clock steps, one at a time.
  void ShowInterstitialCdFunction();
  void ShowShowReward();
  void timeCd();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static void Describe(Fields<TarnSDKManager>& f);

 private:
  static Routine ShowFullAd(Ref<TarnSDKManager> self);
  /// Calls a static method of the Java class; nothing without one.
  void CallJava(const char* method, const JavaArgs& args = {});
  static void SetTipsShown(Ref<GameObject> tips, bool shown);
};

}  // namespace df
