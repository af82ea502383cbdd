#include "platform/SystemLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace df {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ISO 639 codes (two- and three-letter where both occur) to the platform's language names.
// Chinese is handled apart because the region or script picks the variant.
constexpr std::pair<std::string_view, std::string_view> LANGUAGES[] = {
    {"af", "Afrikaans"},  {"ar", "Arabic"},     {"eu", "Basque"},       {"be", "Belarusian"},
    {"bg", "Bulgarian"},  {"ca", "Catalan"},    {"cs", "Czech"},        {"da", "Danish"},
    {"nl", "Dutch"},      {"en", "English"},    {"et", "Estonian"},     {"fo", "Faroese"},
    {"fi", "Finnish"},    {"fr", "French"},     {"de", "German"},       {"el", "Greek"},
    {"he", "Hebrew"},     {"iw", "Hebrew"},     {"hu", "Hungarian"},    {"is", "Icelandic"},
    {"id", "Indonesian"}, {"in", "Indonesian"}, {"it", "Italian"},      {"ja", "Japanese"},
    {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},   {"nb", "Norwegian"},
    {"nn", "Norwegian"},  {"no", "Norwegian"},  {"pl", "Polish"},       {"pt", "Portuguese"},
    {"ro", "Romanian"},   {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
    {"bs", "SerboCroatian"}, {"sh", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
    {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},         {"tr", "Turkish"},
    {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"hi", "Hindi"},
};

// "zh" alone and mainland/Singapore regions read Simplified; Taiwan, Hong Kong, Macau and an
// explicit Hant script read Traditional.
std::string_view ChineseVariant(const std::string& rest) {
  // `rest` holds the lower-cased parts after the language, separated by '_' or '-'.
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find_first_of("_-", start);
    if (end == std::string::npos) end = rest.size();
    std::string_view part(rest.data() + start, end - start);
    if (part == "hant" || part == "tw" || part == "hk" || part == "mo") return "ChineseTraditional";
    if (part == "hans") return "ChineseSimplified";
    start = end + 1;
  }
  return "ChineseSimplified";
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::string LocaleFromEnvironment(const EnvLookup& env) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = env(name);
    // An empty value counts as unset, as it does for the C library.
    if (v && !v->empty()) {
      locale = *v;
      break;
    }
  }
  std::string base = locale.substr(0, locale.find('.'));
  if (locale.empty() || base == "C" || base == "POSIX") return locale;
  // LANGUAGE is a colon-separated priority list ("de_AT:de:en"); its first entry wins.
  if (auto list = env("LANGUAGE")) {
    size_t start = 0;
    while (start <= list->size()) {
      size_t end = list->find(':', start);
      if (end == std::string::npos) end = list->size();
      if (end > start) return list->substr(start, end - start);
      start = end + 1;
    }
  }
  return locale;
}

std::string LanguageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; BCP 47 tags ("zh-Hant-TW") are accepted too.
  std::string_view core = locale.substr(0, locale.find_first_of(".@"));
  std::string lower = Lower(core);
  size_t sep = lower.find_first_of("_-");
  std::string lang = lower.substr(0, sep);
  std::string rest = sep == std::string::npos ? std::string() : lower.substr(sep + 1);

  if (lang == "zh" || lang == "zho" || lang == "chi") return std::string(ChineseVariant(rest));
  for (const auto& [code, name] : LANGUAGES) {
    if (lang == code) return std::string(name);
  }
  return "English";
}

}  // namespace df
