/*
 * Caches the build's language rule on first use and keeps the one-run override in a separate slot.
 * The locale service reads them while it is built, and a non-empty override wins over the forced
 * language.
 */
#include "localisation/LocaleSettings.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "localisation/LocaleService.h"

namespace df {
namespace {
std::string& RunLanguageSlot() {
  static std::string name;
  return name;
}
}  // namespace

void LocaleSettings::Describe(Fields<LocaleSettings>& f) {
  f("forcedLanguage", &LocaleSettings::forcedLanguage)("showLanguageButton", &LocaleSettings::showLanguageButton);
}

const LocaleSettings& LocaleSettings::Instance() {
  auto& slot = Slot();
  if (!slot) {
    // No file is the shipped rule as well (tools and tests with assets of their own).
    if (!Assets::Resolve(SETTINGS_ASSET_PATH, {".json"})) {
      // The member initialisers are the shipped rule, so a default object is enough; once cached,
      // the file is not looked for again.
      slot = std::make_shared<LocaleSettings>();
      return *slot;
    }
    slot = Assets::LoadObject<LocaleSettings>(SETTINGS_ASSET_PATH);
    if (!slot) {
      Log::Error(std::string("LocaleSettings: cannot read ") + SETTINGS_ASSET_PATH +
                 "; Simplified Chinese is forced and the language button hidden");
      slot = std::make_shared<LocaleSettings>();
    } else if (!slot->forcedLanguage.empty() && !LocaleService::IsSupportedName(slot->forcedLanguage)) {
      // The match is exact, so "japanese" or "JA" ends here too; showLanguageButton keeps the
      // file's value.
      Log::Error("LocaleSettings: forcedLanguage '" + slot->forcedLanguage +
                 "' is not a supported language; no language is forced");
      slot->forcedLanguage.clear();
    }
  }
  return *slot;
}

void LocaleSettings::SetRunLanguage(std::string name) { RunLanguageSlot() = std::move(name); }

const std::string& LocaleSettings::RunLanguage() { return RunLanguageSlot(); }

// Keeps one world's override from reaching the next.
DF_WORLD_PART(LocaleRunLanguage, WorldStage::Engine) { LocaleSettings::SetRunLanguage({}); }

}  // namespace df
