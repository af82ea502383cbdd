/*
 * Binds the fields of the settings types to their JSON names, reads a font setting given by path
 * or inline, and applies the style for a language to a label. During static initialisation it also
 * hands PlayerSettings three callbacks that look up the settings instance each time they are
 * called. Styling runs from the static ApplyFontStyle, which finds the instance and the current
 * language, to the const overload, which picks one font setting and writes it to the text.
 */
#include "gameplay/GameSettings.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleService.h"
#include "persistence/PlayerSettings.h"

namespace df {
namespace {
// The player tables sit below gameplay: they read these values through their own hook.
const bool handedToPlayerTables = [] {
  // The lambda runs once, when this constant is initialised. The callbacks capture nothing and ask
  // for the instance on each call, so no settings pointer is kept.
  PlayerSettings::SetSource({
      [] {
        auto* s = GameSettings::Instance();
        // The fallbacks 3 and 2 in these callbacks repeat the defaults of startHintCount and
        // keyCountOnStart, so change them together.
        return s ? s->startHintCount : 3;
      },
      [] {
        auto* s = GameSettings::Instance();
        return s ? s->keyCountOnStart : 2;
      },
      [](int32_t levelNumber) {
        auto* s = GameSettings::Instance();
        return s ? s->GetIndexByLevelNumber(levelNumber) : -1;
      },
  });
  return true;
}();
}  // namespace

void GameFontSetting::Describe(Fields<GameFontSetting>& f) {
  f("fontAsset", &GameFontSetting::fontAsset)("material", &GameFontSetting::material)(
      "fontBoldAsset", &GameFontSetting::fontBoldAsset)("materialBold", &GameFontSetting::materialBold)(
      "bold", &GameFontSetting::bold)("size", &GameFontSetting::size)("boldSize", &GameFontSetting::boldSize)(
      "autoSizeMin", &GameFontSetting::autoSizeMin);
}

void CustomFontSetting::Describe(Fields<CustomFontSetting>& f) {
  f("lang", &CustomFontSetting::lang)("gameFontSetting", &CustomFontSetting::gameFontSetting);
}

// Null clears the field, a string loads a setting of its own, and an object is read in place. On
// failure the error goes to ctx and out keeps what it held.
bool FieldCodec<std::shared_ptr<GameFontSetting>>::Read(const Json& j, std::shared_ptr<GameFontSetting>& out,
                                                        LoadContext& ctx, const std::string& field) {
  if (j.is_null()) {
    out.reset();
    return true;
  }
  if (j.is_string()) {
    auto loaded = Assets::LoadObject<GameFontSetting>(j.get<std::string>());
    if (!loaded) {
      ctx.Error(field, "no font setting '" + j.get<std::string>() + "'");
      return false;
    }
    out = std::move(loaded);
    return true;
  }
  if (j.is_object()) {
    auto fs = std::make_shared<GameFontSetting>();
    ApplyFields(*fs, j, ctx);
    out = std::move(fs);
    return true;
  }
  ctx.Error(field, "expected a font setting path or object");
  return false;
}

void GameSettings::Describe(Fields<GameSettings>& f) {
  f("deltaSwipeForWindows", &GameSettings::deltaSwipeForWindows)("mainGameFontSetting", &GameSettings::mainGameFontSetting)(
      "customFontSettings", &GameSettings::customFontSettings)("vibrationDuration", &GameSettings::vibrationDuration)(
      "vibrationAmplitude", &GameSettings::vibrationAmplitude)("emailAddress", &GameSettings::emailAddress)(
      "emailSubject", &GameSettings::emailSubject)("emailBody", &GameSettings::emailBody)(
      "privacyUrl", &GameSettings::privacyUrl)("agreementUrl", &GameSettings::agreementUrl)(
      "startHintCount", &GameSettings::startHintCount)("maxPointDist", &GameSettings::maxPointDist)(
      "interstitialDelay", &GameSettings::interstitialDelay)("addKeyForReward", &GameSettings::addKeyForReward)(
      "scoreToAccept", &GameSettings::scoreToAccept)("lineColor", &GameSettings::lineColor)(
      "lineThickness", &GameSettings::lineThickness)("hintTemplate", &GameSettings::hintTemplate)(
      "tutorialLevelCount", &GameSettings::tutorialLevelCount)("handSpeed", &GameSettings::handSpeed)(
      "levelOrders", &GameSettings::levelOrders)("skipCostInKeys", &GameSettings::skipCostInKeys)(
      "hintCostInKeys", &GameSettings::hintCostInKeys)("keyCountOnStart", &GameSettings::keyCountOnStart)(
      "dailyRewards", &GameSettings::dailyRewards);
}


// With levelOrders {5, 3, 5}, level 5 gives 0, level 3 gives 1 and level 7 gives -1.
int32_t GameSettings::GetIndexByLevelNumber(int32_t levelNumber) const {
  for (size_t i = 0; i < levelOrders.size(); ++i)
    if (levelOrders[i] == levelNumber) return static_cast<int32_t>(i);
  return -1;
}

void GameSettings::ApplyFontStyle(Text* text, bool bold, bool keepFontSize) {
  if (!text) return;
  auto* settings = Instance();
  if (!settings) {
    Log::Error("ApplyFontStyle: GameSettings missing");
    return;
  }
  settings->ApplyFontStyle(*text, bold, keepFontSize, LocaleService::Instance().CurrentLanguage());
}

void GameSettings::ApplyFontStyle(Text& text, bool bold, bool keepFontSize, const std::string& language) const {
  // The main setting is the starting choice, and the first entry whose lang matches replaces it.
  const GameFontSetting* f = mainGameFontSetting.get();
  for (const auto& custom : customFontSettings)
    if (custom.lang == language) {
      f = custom.gameFontSetting.get();
      break;
    }
  if (!f) {
    Log::Error("ApplyFontStyle: no font setting for language '" + language + "'");
    return;
  }
  // Only the font falls back when no bold one is named; size and material below follow the bold
  // argument alone.
  text.font = bold && !f->fontBoldAsset.empty() ? f->fontBoldAsset : f->fontAsset;
  if (!keepFontSize) {
    const auto size = static_cast<float>(bold ? f->boldSize : f->size);
    text.fontSize = size;
    // The upper size limit equals the size itself: size 40 with autoSizeMin 18 gives the range 18
    // to 40.
    text.fontSizeMax = size;
    text.fontSizeMin = static_cast<float>(f->autoSizeMin);
  }
  // The style flag comes from the font setting, not from the bold argument.
  text.fontStyle = f->bold ? FontStyle::Bold : FontStyle::Normal;
  text.material = bold ? f->materialBold : f->material;
  text.lineSpacing = 0;
}

}  // namespace df
