#pragma once
// The process-wide localisation service: the supported languages and their codes, the current
// language's table, the English fallback table, look-ups, and the language-changed event.
//
//   LocaleService::Instance().GetString("level_number")   // a format: fill it with Format()
//
// Tables are the text assets "Localization/text_" + code (see LocaleTable.h for the format).
// The service is created on first use and picks its language then (see Instance()); the first
// use must come after the player table exists. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "localisation/LocaleData.h"
#include "localisation/LocaleTable.h"

namespace df {

class Text;

class LocaleService {
 public:
  static constexpr const char* DefaultLanguage = "English";
  /// Asset path of a language table without its code.
  static constexpr const char* TEXT_ASSET_PREFIX = "Localization/text_";

  using LanguageList = std::vector<std::pair<std::string, std::string>>;  // name -> code, in table order
  using TextProducer = std::function<std::string()>;
  /// Where the start-up rule reads the player's language; "" when there is none.
  using RecordLanguageSource = std::function<std::string()>;

  /// The single instance. The first call builds it: loads the English fallback, sets the
  /// player's language (or the system language when the record has none), then the run's
  /// language (--language) or else the build's forced one (LocaleSettings), if any; the later
  /// table keeps the first language's texts for keys it lacks.
  static LocaleService& Instance();
  /// The instance if it was built already, else null (never builds it).
  static LocaleService* ExistingInstance() { return _instance; }
  /// Destroys the instance, so the next Instance() builds a fresh one (tests).
  static void ResetInstance();
  /// Replaces how the start-up rule reads the player's language (tests; null = the player record).
  static void SetRecordLanguageSource(RecordLanguageSource source);

  ~LocaleService();
  LocaleService(const LocaleService&) = delete;
  LocaleService& operator=(const LocaleService&) = delete;

  /// The current table's text; "[Error=" + key + "]" when the table lacks the key; the English
  /// text when the entry is there but blank and English has the key.
  std::string GetString(const std::string& localeId) const;
  /// GetString split at every delimiter; empty pieces are kept.
  std::vector<std::string> GetStringArray(const std::string& localeId, char delimiter) const;
  /// Loads a language's table over the current one (keys it lacks keep their texts), raises
  /// onLanguageChanged, re-runs the text producers, then calls `callback`. An unknown name or
  /// a missing asset falls back to English. Returns (CurrentLanguage, code). The choice is not
  /// written to the player record.
  Pair<std::string, std::string> SetLanguage(const std::string& lang, const std::function<void()>& callback = {});
  /// Called once the player database is up. A service built before that (the loading scene's
  /// labels come first) could not read the player's language; it sets it now, unless the run's
  /// or the build's forced language decided the start.
  void OnPlayerRecordReady();
  /// A run-time override of one entry; the next table that has the key replaces it.
  void SetString(const std::string& localeId, const std::string& value);
  bool IsContainsLocale(const std::string& localeId) const;
  /// The code of a supported language name; none for any other name.
  std::optional<std::string> GetLanguageCode(const std::string& lang) const;
  /// Whether `lang` names one of the 18 supported languages (without building the service).
  static bool IsSupportedName(const std::string& lang);
  /// The supported name a command line means: a name or a code, in any letter case
  /// ("japanese", "JA", "es_la"); empty when it matches none.
  static std::string SupportedNameFor(const std::string& nameOrCode);
  /// The 18 supported languages, name -> code, in table order (the language button's cycle).
  static const LanguageList& LanguageTable();
  /// Registers a label whose text is built by `func`; sets it at once and after every
  /// language change, until the label is destroyed.
  void AddLocalizedFieldAction(Text* textField, TextProducer func);
  /// Re-runs every producer in registration order, dropping those whose label is gone.
  void RunLocalizedFieldAction();
  /// Logs every distinct character of the current table's texts once (for font character sets).
  void PrintCharList() const;
  /// The distinct characters PrintCharList logs, in order of first appearance.
  std::string CharList() const;

  LanguageList& SupportedLanguages() { return _supportedLanguages; }
  const LanguageList& SupportedLanguages() const { return _supportedLanguages; }
  const std::string& CurrentLanguage() const { return _currentLanguage; }
  void SetCurrentLanguage(std::string lang) { _currentLanguage = std::move(lang); }
  std::vector<Pair<Ref<Text>, TextProducer>>& LocalizedFieldAction() { return _localizedFieldAction; }

  /// The current language's table and the English one (read-only views).
  const LocaleTable& Locales() const { return _locales; }
  const LocaleTable& DefaultLocales() const { return defaultLocales; }

  /// Raised after each language change.
  Event<> onLanguageChanged;
  /// Counts language changes, so a label that was hidden during one can tell it missed it.
  uint64_t LanguageChanges() const { return _languageChanges; }

 private:
  LocaleService();
  uint64_t _languageChanges = 0;
  bool _readRecord = false;  // the start rule saw the player record (or a test's stand-in)
  void SetDefaultLanguage();
  /// Reads and parses one text asset; false (logged with the path) when it is malformed.
  static bool LoadEntries(const std::string& path, std::vector<LocaleData>& out);
  std::string StartLanguage();

  static LocaleService* _instance;

  LocaleTable _locales;
  LocaleTable defaultLocales;
  LanguageList _supportedLanguages;
  std::string _currentLanguage;
  std::vector<Pair<Ref<Text>, TextProducer>> _localizedFieldAction;
};

}  // namespace df
