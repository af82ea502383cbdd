#pragma once
// The publisher bridge's names. Deployment settings (placement ids, the analytics id and
// channel, the Java bridge class, the scene object the Java side sends its messages to) come
// from "Settings/Constants"; the method and callback names are the fixed protocol.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"

namespace df {

class Constants : public ConfigAsset<Constants> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/Constants";

  /// The cached settings; loaded on first use. A missing or unreadable asset is logged and
  /// leaves every setting empty, which the bridge treats as "no Java library".
  static const Constants& Instance();

  // Deployment settings.
  /// Analytics application id: 32 upper-case hexadecimal characters.
  std::string TD_APPID;
  /// Analytics channel name, 4 characters.
  std::string TD_CHANNEL;
  /// Advert placement ids: 32 lower-case hexadecimal characters each.
  std::string BANNER_AD_POSTION;
  std::string INTERSTITIAL_AD_POSTION_SOUND;
  std::string INTERTSTIAL_AD_POSTION_HOME;
  std::string INTERTSTITAL_AD_POSTION_AGIAN;
  std::string FULL_AD_POSTION_PAUSE;
  std::string FULLVIDEOL_AD_POSTION_FAILED;
  std::string FULLVIDEO_AD_POSTION_SUCCESS;
  std::string REWARDS_AD_POSTION_NEXTLEVEL;
  /// Fully qualified name of the publisher's Java bridge class.
  std::string JAVA_CLASS;
  /// Name of the scene object the Java side addresses its messages to (the bridge's object).
  std::string JAVA_FUNCTION_GAME_OBJECT;

  // The protocol: callbacks from Java, methods called on Java.
  static constexpr const char* JAVA_CALLBAK_FUNCTION_ON_AD_FAILED = "onAdFailed";
  static constexpr const char* JAVA_CALLBAK_FUNCTION_ON_AD_SUCCESS = "onAdSuccess";
  static constexpr const char* JAVA_CALLBAK_FUNCTION_ON_AD_REWARD = "onReward";
  static constexpr const char* JAVA_FUNCTION_INIT_SDK = "initSDK";
  static constexpr const char* JAVA_FUNCTION_LOGIN = "login";
  static constexpr const char* JAVA_FUNCTION_EXIT_GAME = "exitGame";
  static constexpr const char* JAVA_FUNCTION_SHOW_BANNER = "showBannerAd";
  static constexpr const char* JAVA_FUNCTION_SHOW_INTERSTITIAL = "showInterstitialAd";
  static constexpr const char* JAVA_FUNCTION_SHOW_REWARD = "showRewardAd";
  static constexpr const char* JAVA_FUNCTION_SHOW_FULLREWARD = "fullRewardAd";
  static constexpr const char* JAVA_FUNCTION_ON_JAVA_CALL_BACK = "OnJavaCallback";

  /// Kinds of caller named in a message's callbackObj.
  static constexpr int CALLBACK_OBJ_BANNER = 0;
  static constexpr int CALLBACK_OBJ_INTERSTITIAL = 1;
  static constexpr int CALLBACK_OBJ_REWARD = 2;
  static constexpr int CALLBACK_OBJ_SPLASH = 3;
  static constexpr int CALLBACK_OBJ_PERMISSION = 4;
  static constexpr int CALLBACK_OBJ_GAMECENTER = 5;

  /// What is wrong with the settings' forms, one line per setting; empty when all is well.
  std::vector<std::string> Problems() const;

  static void Describe(Fields<Constants>& f);
};

}  // namespace df
