/*
 * Loads the publisher settings on first use, checks their form and hands out one shared object.
 * The accessor fills the base class's slot, then logs what the check finds; a bad value is
 * reported but still returned, so callers get it as it was read. The check looks at shape alone,
 * using two helpers for hexadecimal ids and Java class names, and collects its findings instead of
 * stopping at the first.
 */
#include "services/Constants.h"

#include <cctype>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace df {


namespace {
bool IsHex(const std::string& s, size_t length, bool upper) {
  if (s.size() != length) return false;
  // Unsigned, because std::isdigit is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (unsigned char c : s) {
    bool digit = std::isdigit(c) != 0;
    bool letter = upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f');
    if (!digit && !letter) return false;
  }
  return true;
}

// "com.example.Bridge": dot-separated Java identifiers, at least two of them.
bool IsJavaClassName(const std::string& s) {
  size_t parts = 0;
  size_t start = 0;
  // `<=` gives the position after a trailing dot one more pass: for "a." start reaches 2, equals
  // the size, and the empty part is refused. An empty string fails the same way; "a.b" ends with
  // start at 4 and two parts.
  while (start <= s.size()) {
    size_t dot = s.find('.', start);
    if (dot == std::string::npos) dot = s.size();
    if (dot == start) return false;
    unsigned char first = static_cast<unsigned char>(s[start]);
    if (!std::isalpha(first) && first != '_' && first != '$') return false;
    for (size_t i = start + 1; i < dot; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (!std::isalnum(c) && c != '_' && c != '$') return false;
    }
    ++parts;
    start = dot + 1;
  }
  return parts >= 2;
}
}  // namespace

const Constants& Constants::Instance() {
  auto& slot = Slot();
  if (!slot) {
    slot = Assets::LoadObject<Constants>(SETTINGS_ASSET_PATH);
    if (!slot) {
      Log::Error(std::string("Constants: cannot read ") + SETTINGS_ASSET_PATH + "; running without the publisher library");
      // Filled even on failure, so later calls find the slot set and neither read the asset nor
      // log again.
      slot = std::make_shared<Constants>();
    } else {
      for (const auto& p : slot->Problems()) Log::Error("Constants: " + p);
    }
  }
  return *slot;
}

std::vector<std::string> Constants::Problems() const {
  std::vector<std::string> out;
  if (!IsHex(TD_APPID, 32, true)) out.push_back("TD_APPID is not 32 upper-case hexadecimal characters");
  if (TD_CHANNEL.size() != 4) out.push_back("TD_CHANNEL is not 4 characters");
  const std::pair<const char*, const std::string*> placements[] = {
      {"BANNER_AD_POSTION", &BANNER_AD_POSTION},
      {"INTERSTITIAL_AD_POSTION_SOUND", &INTERSTITIAL_AD_POSTION_SOUND},
      {"INTERTSTIAL_AD_POSTION_HOME", &INTERTSTIAL_AD_POSTION_HOME},
      {"INTERTSTITAL_AD_POSTION_AGIAN", &INTERTSTITAL_AD_POSTION_AGIAN},
      {"FULL_AD_POSTION_PAUSE", &FULL_AD_POSTION_PAUSE},
      {"FULLVIDEOL_AD_POSTION_FAILED", &FULLVIDEOL_AD_POSTION_FAILED},
      {"FULLVIDEO_AD_POSTION_SUCCESS", &FULLVIDEO_AD_POSTION_SUCCESS},
      {"REWARDS_AD_POSTION_NEXTLEVEL", &REWARDS_AD_POSTION_NEXTLEVEL},
  };
  // Empty ids are reported too, since their length is 0, not 32.
  for (const auto& [name, value] : placements)
    if (!IsHex(*value, 32, false)) out.push_back(std::string(name) + " is not 32 lower-case hexadecimal characters");
  if (!IsJavaClassName(JAVA_CLASS)) out.push_back("JAVA_CLASS '" + JAVA_CLASS + "' is not a dotted Java class name");
  if (JAVA_FUNCTION_GAME_OBJECT.empty()) out.push_back("JAVA_FUNCTION_GAME_OBJECT names no scene object");
  return out;
}

// A new placement id needs its line here and a row in the table of Problems(), or its form goes
// unchecked.
void Constants::Describe(Fields<Constants>& f) {
  f("TD_APPID", &Constants::TD_APPID)("TD_CHANNEL", &Constants::TD_CHANNEL);
  f("BANNER_AD_POSTION", &Constants::BANNER_AD_POSTION);
  f("INTERSTITIAL_AD_POSTION_SOUND", &Constants::INTERSTITIAL_AD_POSTION_SOUND);
  f("INTERTSTIAL_AD_POSTION_HOME", &Constants::INTERTSTIAL_AD_POSTION_HOME);
  f("INTERTSTITAL_AD_POSTION_AGIAN", &Constants::INTERTSTITAL_AD_POSTION_AGIAN);
  f("FULL_AD_POSTION_PAUSE", &Constants::FULL_AD_POSTION_PAUSE);
  f("FULLVIDEOL_AD_POSTION_FAILED", &Constants::FULLVIDEOL_AD_POSTION_FAILED);
  f("FULLVIDEO_AD_POSTION_SUCCESS", &Constants::FULLVIDEO_AD_POSTION_SUCCESS);
  f("REWARDS_AD_POSTION_NEXTLEVEL", &Constants::REWARDS_AD_POSTION_NEXTLEVEL);
  f("JAVA_CLASS", &Constants::JAVA_CLASS)("JAVA_FUNCTION_GAME_OBJECT", &Constants::JAVA_FUNCTION_GAME_OBJECT);
}

}  // namespace df
