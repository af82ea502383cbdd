#pragma once
// How a build chooses its language: a language forced at every start (or none), and whether the
// settings window offers the language button. From "Settings/LocaleSettings"; without the file
// the shipped rule holds (Simplified Chinese forced, no button), and an unreadable one is logged
// as an error and keeps that rule too.
//
// With no forced language the start takes the player record's language, else the system's,
// and a choice made with the language button is stored in the record. A one-run override
// (the --language option) wins over both.
#include <memory>
#include <string>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"

namespace df {

class LocaleSettings : public ConfigAsset<LocaleSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/LocaleSettings";

  /// The language every start ends in; empty (or null in the file): none.
  std::string forcedLanguage = "ChineseSimplified";
  /// Whether the settings window shows its language button.
  bool showLanguageButton = false;

  /// The cached settings, or the shipped rule when the file is missing or unreadable (logged).
  /// A forced language that is not a supported name is logged and treated as none.
  static const LocaleSettings& Instance();

  /// A language for this run only (the --language option; empty: none). Kept until cleared or
  /// the world is reset; read when the locale service is built.
  static void SetRunLanguage(std::string name);
  static const std::string& RunLanguage();

  static void Describe(Fields<LocaleSettings>& f);
};

}  // namespace df
