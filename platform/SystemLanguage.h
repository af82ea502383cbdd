#pragma once
// The system language as a language name ("English", "German", "ChineseSimplified", ...),
// from a POSIX locale such as "de_DE.UTF-8".
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace df {

/// Reads one environment variable; none when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

/// The process environment (getenv).
EnvLookup ProcessEnvironment();

/// The locale that decides the message language, as gettext picks it: the first non-empty of
/// LC_ALL, LC_MESSAGES and LANG, overridden by the first entry of the LANGUAGE priority list
/// unless that locale is C/POSIX (which ignores LANGUAGE); empty when none is set.
std::string LocaleFromEnvironment(const EnvLookup& env);

/// The language name of a locale ("de_DE.UTF-8" -> "German", "zh_TW" -> "ChineseTraditional",
/// "pt-BR" -> "Portuguese"); "English" for "C", "POSIX", empty and unknown locales.
std::string LanguageFromLocale(std::string_view locale);

}  // namespace df
