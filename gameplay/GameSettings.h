#pragma once
// The main configuration asset, "Settings/GameSettings": designers' tuning values, loaded on
// first use and kept for the process. Read-only at run time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"
#include "engine/core/Math.h"

namespace df {

class Prefab;
class Text;

/// Fonts of one style set (an asset of its own, referenced by path).
struct GameFontSetting {
  std::string fontAsset;      // regular font
  std::string material;       // material used with the regular style
  std::string fontBoldAsset;  // bold font; empty: the regular font serves bold too
  std::string materialBold;   // material used with the bold style
  bool bold = false;          // written to the text's style flag
  int32_t size = 0;
  int32_t boldSize = 0;
  int32_t autoSizeMin = 0;

  static void Describe(Fields<GameFontSetting>& f);
};

/// A language-specific font override.
struct CustomFontSetting {
  std::string lang;  // compared with LocaleService's current language name
  std::shared_ptr<GameFontSetting> gameFontSetting;

  static void Describe(Fields<CustomFontSetting>& f);
};

class GameSettings : public ConfigAsset<GameSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/GameSettings";

  int32_t deltaSwipeForWindows = 20;
  std::shared_ptr<GameFontSetting> mainGameFontSetting;
  std::vector<CustomFontSetting> customFontSettings;
  int64_t vibrationDuration = 100;
  int32_t vibrationAmplitude = 1;
  std::string emailAddress;
  std::string emailSubject;
  std::string emailBody;
  std::string privacyUrl;
  std::string agreementUrl;
  int32_t startHintCount = 3;
  float maxPointDist = 10;
  float interstitialDelay = 30;
  int32_t addKeyForReward = 1;
  float scoreToAccept = 0.7f;
  Color lineColor{0, 0, 0, 0};
  float lineThickness = 10;
  std::shared_ptr<const Prefab> hintTemplate;
  int32_t tutorialLevelCount = 2;
  float handSpeed = 2;
  std::vector<int32_t> levelOrders;
  int32_t skipCostInKeys = 2;
  int32_t hintCostInKeys = 1;
  int32_t keyCountOnStart = 2;
  std::vector<int32_t> dailyRewards;

  /// The first 0-based position of a level asset number in levelOrders, or -1.
  int32_t GetIndexByLevelNumber(int32_t levelNumber) const;

  /// Styles a label with the current language's font setting (the main one when the language
  /// has no override): font, sizes unless keepFontSize, style flag, material, line spacing 0.
  static void ApplyFontStyle(Text* text, bool bold, bool keepFontSize);
  /// The same with the language given (ApplyFontStyle passes LocaleService's current one).
  void ApplyFontStyle(Text& text, bool bold, bool keepFontSize, const std::string& language) const;

  static void Describe(Fields<GameSettings>& f);
};

/// A font setting field is an asset path ("Settings/Fonts/Main") or an inline object.
template <>
struct FieldCodec<std::shared_ptr<GameFontSetting>> {
  static bool Read(const Json& j, std::shared_ptr<GameFontSetting>& out, LoadContext& ctx, const std::string& field);
};

}  // namespace df
