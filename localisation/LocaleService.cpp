/*
 * Turns text keys into strings of the chosen language and pushes language changes out to labels.
 * Construction loads the English fallback, then the start language, then a forced one on top.
 * SetLanguage settles on a name and code, merges that table into _locales, raises the change
 * count, fires the event and then re-runs the registered producers. Look-ups read _locales and
 * turn to the fallback just for blank entries. The record source is kept outside the instance, so
 * it survives a rebuild.
 */
#include "localisation/LocaleService.h"

#include <cctype>
#include <unordered_set>

#include "engine/assets/Assets.h"
#include "engine/render/TextLayout.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "localisation/LocaleSettings.h"
#include "localisation/RecordLanguage.h"
#include "platform/Platform.h"
#include "engine/core/World.h"

namespace df {
namespace {

// Holds ownership, while _instance is the pointer callers get; the constructor sets that one
// before ownership begins.
std::unique_ptr<LocaleService>& Owned() {
  static std::unique_ptr<LocaleService> owned;
  return owned;
}

LocaleService::RecordLanguageSource& RecordSource() {
  static LocaleService::RecordLanguageSource source;
  return source;
}

}  // namespace

const LocaleService::LanguageList& LocaleService::LanguageTable() {
  // Table order is the settings window's language cycle. Codes are used verbatim in asset names.
  static const LocaleService::LanguageList table = {
      {"English", "EN"},          {"Russian", "RU"},           {"German", "DE"},
      {"Spanish", "ES-EU"},       {"French", "FR"},            {"Spanish(LATAM)", "ES_LA"},
      {"Portuguese", "PT-EU"},    {"Portuguese(BR)", "PT-BR"}, {"Korean", "KO"},
      {"Japanese", "JA"},         {"ChineseSimplified", "ZH-S"}, {"ChineseTraditional", "ZH-T"},
      {"Italian", "IT"},          {"Thai", "TH"},              {"Indonesian", "ID"},
      {"Vietnamese", "VI"},       {"Polish", "PL"},            {"Turkish", "TR"},
  };
  return table;
}

namespace {

// The language tag text shaping follows: Han variants and line breaking depend on it.
const char* TextLanguageTag(const std::string& code) {
  static const std::pair<const char*, const char*> tags[] = {
      {"EN", "en"}, {"RU", "ru"}, {"DE", "de"}, {"ES-EU", "es"}, {"FR", "fr"}, {"ES_LA", "es-419"},
      {"PT-EU", "pt"}, {"PT-BR", "pt-br"}, {"KO", "ko"}, {"JA", "ja"}, {"ZH-S", "zh-cn"}, {"ZH-T", "zh-tw"},
      {"IT", "it"}, {"TH", "th"}, {"ID", "id"}, {"VI", "vi"}, {"PL", "pl"}, {"TR", "tr"},
  };
  for (const auto& [c, tag] : tags)
    if (code == c) return tag;
  return "";
}

// Byte length of a character from its lead byte: 0xE3 gives 3, as 0xE3 >> 4 is 0xE. A stray
// continuation byte counts as 1, so a walk over malformed text still moves on.
size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

}  // namespace

LocaleService* LocaleService::_instance = nullptr;

LocaleService& LocaleService::Instance() {
  if (!_instance) {
    // The constructor publishes itself first, so handlers it triggers already see it.
    auto* created = new LocaleService();
    Owned().reset(created);
  }
  return *_instance;
}

void LocaleService::ResetInstance() {
  Owned().reset();
  _instance = nullptr;
}

void LocaleService::SetRecordLanguageSource(RecordLanguageSource source) { RecordSource() = std::move(source); }

LocaleService::LocaleService() {
  _instance = this;
  // Must precede the calls below: GetLanguageCode searches this list, and its result for English
  // is dereferenced directly.
  _supportedLanguages = LanguageTable();
  SetDefaultLanguage();
  SetLanguage(StartLanguage());
  // The start language above then only fills keys the later table lacks.
  const std::string& run = LocaleSettings::RunLanguage();
  const std::string& forced = run.empty() ? LocaleSettings::Instance().forcedLanguage : run;
  if (!forced.empty()) SetLanguage(forced);
  Log::Info("<color=yellow>LocaleService Run</color>");
}

LocaleService::~LocaleService() {
  if (_instance == this) _instance = nullptr;
}

std::string LocaleService::StartLanguage() {
  // Remembers whether a record could be read yet; if not, OnPlayerRecordReady catches up later.
  _readRecord = RecordSource() || PlayerRecordReady();
  std::string lang = RecordSource() ? RecordSource()() : PlayerRecordLanguage();
  if (lang.empty()) lang = Platform::App().SystemLanguage();
  return lang;
}

void LocaleService::OnPlayerRecordReady() {
  if (_readRecord) return;
  // Set even when a forced language ends the call below, so an instance catches up at most once.
  _readRecord = true;
  if (!LocaleSettings::RunLanguage().empty() || !LocaleSettings::Instance().forcedLanguage.empty()) return;
  const std::string lang = PlayerRecordLanguage();
  if (!lang.empty() && lang != _currentLanguage) SetLanguage(lang);
}

// Parses into the caller's scratch list, so a failure never reaches a live table.
bool LocaleService::LoadEntries(const std::string& path, std::vector<LocaleData>& out) {
  out.clear();
  auto doc = Assets::LoadJson(path);
  if (!doc) return false;  // LoadJson said why, with the path
  if (auto error = ParseLocaleEntries(*doc, out)) {
    Log::Error("Text asset '" + path + "' is malformed, tables left unchanged: " + *error);
    return false;
  }
  return true;
}

void LocaleService::SetDefaultLanguage() {
  std::string code = *GetLanguageCode(DefaultLanguage);
  std::vector<LocaleData> entries;
  if (LoadEntries(TEXT_ASSET_PREFIX + code, entries))
    for (auto& e : entries) defaultLocales.Set(e.LocaleId, std::move(e.Text));
  Log::Info(std::string("Default Language changed: ") + DefaultLanguage);
}

Pair<std::string, std::string> LocaleService::SetLanguage(const std::string& lang, const std::function<void()>& callback) {
  _currentLanguage = lang;
  std::string code;
  if (auto known = GetLanguageCode(lang)) {
    code = *known;
  } else {
    _currentLanguage = DefaultLanguage;
    code = *GetLanguageCode(DefaultLanguage);
  }
  // A supported language without a text asset becomes English in both name and code. This tests
  // existence alone; a table that fails to parse leaves _locales as it was.
  if (!Assets::Resolve(TEXT_ASSET_PREFIX + code, {".json"})) {
    _currentLanguage = DefaultLanguage;
    code = *GetLanguageCode(DefaultLanguage);
  }
  // Merged over the old table, never cleared: keys the new table lacks keep their texts.
  std::vector<LocaleData> entries;
  if (LoadEntries(TEXT_ASSET_PREFIX + code, entries))
    for (auto& e : entries) _locales.Set(e.LocaleId, std::move(e.Text));
  // Raised before the event, because labels store this count as they re-localise; raised
  // afterwards, it would make them look stale at their next OnEnable.
  ++_languageChanges;
  // Uses the code settled on above, so an unknown name shapes as English, and takes effect before
  // labels are rewritten.
  TextLayouts::SetLanguage(TextLanguageTag(code));
  onLanguageChanged.Invoke();
  Log::Info("Language changed: " + lang + ", result: " + _currentLanguage);
  RunLocalizedFieldAction();
  if (callback) callback();
  return {_currentLanguage, code};
}

std::string LocaleService::GetString(const std::string& localeId) const {
  // The marker is never blank, so a missing "level_number" comes back as "[Error=level_number]"
  // and skips the fallback. An entry of " " takes the English text, or stays " " when English
  // lacks the key too.
  std::string t = "[Error=" + localeId + "]";
  if (const std::string* found = _locales.Find(localeId)) t = *found;
  // English fills in only for entries present but blank; a missing key stays an error.
  if (IsBlankText(t))
    if (const std::string* english = defaultLocales.Find(localeId)) return *english;
  return t;
}

// With '|', "a||b" gives "a", "" and "b"; text without the delimiter, even empty text, gives one
// piece.
std::vector<std::string> LocaleService::GetStringArray(const std::string& localeId, char delimiter) const {
  std::string text = GetString(localeId);
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(delimiter, start);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

void LocaleService::SetString(const std::string& localeId, const std::string& value) { _locales.Set(localeId, value); }

bool LocaleService::IsContainsLocale(const std::string& localeId) const { return _locales.Contains(localeId); }

std::optional<std::string> LocaleService::GetLanguageCode(const std::string& lang) const {
  for (const auto& [name, code] : _supportedLanguages)
    if (name == lang) return code;
  return std::nullopt;
}

// Compares exactly, so "english" does not match. Being static, it can serve LocaleSettings while
// the service is still under construction.
bool LocaleService::IsSupportedName(const std::string& lang) {
  for (const auto& [name, code] : LanguageTable())
    if (name == lang) return true;
  return false;
}

std::string LocaleService::SupportedNameFor(const std::string& nameOrCode) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(nameOrCode);
  // Returns the table's own spelling: "es_la" matches the code ES_LA and yields "Spanish(LATAM)".
  for (const auto& [name, code] : LanguageTable())
    if (lower(name) == wanted || lower(code) == wanted) return name;
  return {};
}

void LocaleService::AddLocalizedFieldAction(Text* textField, TextProducer func) {
  // A null label is stored too, and the next run drops it.
  _localizedFieldAction.emplace_back(Ref<Text>(textField), func);
  if (textField && func) textField->text = func();
}

void LocaleService::RunLocalizedFieldAction() {
  // Walks by index, since a producer that registers a label can reallocate the list; labels added
  // that way are reached in the same pass.
  for (size_t i = 0; i < _localizedFieldAction.size();) {
    Text* label = _localizedFieldAction[i].First.Get();
    if (!label) {
      // The entry that moves into this place is handled next.
      _localizedFieldAction.erase(_localizedFieldAction.begin() + static_cast<long>(i));
      continue;
    }
    // Copied: a producer may register further labels while the list is walked.
    TextProducer func = _localizedFieldAction[i].Second;
    if (func) label->text = func();
    ++i;
  }
}

std::string LocaleService::CharList() const {
  std::string out;
  std::unordered_set<std::string> seen;
  for (const auto& e : _locales.Entries()) {
    const std::string& t = e.Text;
    for (size_t i = 0; i < t.size();) {
      // Clamped to the bytes left, for a sequence cut off at the end of a text.
      size_t len = std::min(Utf8Length(static_cast<unsigned char>(t[i])), t.size() - i);
      std::string ch = t.substr(i, len);
      if (seen.insert(ch).second) out += ch;
      i += len;
    }
  }
  return out;
}

void LocaleService::PrintCharList() const { Log::Info(CharList()); }

// Drops the service and any replaced record source, so the next Instance() starts from the player
// record again.
DF_WORLD_PART(LocaleService, WorldStage::Game) {
  LocaleService::ResetInstance();
  LocaleService::SetRecordLanguageSource(nullptr);
}

}  // namespace df
