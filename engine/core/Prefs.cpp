/*
 * Keeps integer settings in an in-memory map and mirrors the map to one JSON file. Open fills it,
 * lookups touch memory only, and changes pass through Save, which rewrites the whole file.
 */
#include "engine/core/Prefs.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace df {
namespace {
struct PrefsState {
  std::string file;
  std::map<std::string, int32_t> values;
};
PrefsState& S() {
  // Allocated once and not deleted, so code running during static destruction can still reach it.
  static PrefsState* s = new PrefsState();
  return *s;
}
}  // namespace

void Prefs::Open(const std::string& filePath) {
  auto& s = S();
  s.file = filePath;
  s.values.clear();
  std::string error;
  auto text = files::Read(filePath, &error);
  if (!text) {
    if (!error.empty()) Log::Error("Preferences file is unreadable (" + error + "); starting with empty preferences");
    return;
  }
  try {
    auto j = nlohmann::json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The unsigned check must come before the signed reads: 18446744073709551615 read as int64_t
      // becomes -1 and would pass the range test. Testing for an integer first keeps get from
      // throwing on strings, so one bad entry does not discard the others.
      bool fits = it->is_number_integer() && !(it->is_number_unsigned() && it->get<uint64_t>() > INT32_MAX) &&
                  it->get<int64_t>() >= INT32_MIN && it->get<int64_t>() <= INT32_MAX;
      if (fits) s.values[it.key()] = static_cast<int32_t>(it->get<int64_t>());
      else Log::Error("Preferences: '" + it.key() + "' is not a 32-bit integer, ignored");
    }
  } catch (const std::exception& e) {
    Log::Error("Preferences file " + filePath + " is unreadable (" + e.what() + "); starting with empty preferences");
    s.values.clear();
  }
}

void Prefs::Close() {
  // With the name gone, a later Save returns before writing, so the file on disk keeps its
  // contents.
  S().file.clear();
  S().values.clear();
}

int32_t Prefs::GetInt(const std::string& key, int32_t defaultValue) {
  auto it = S().values.find(key);
  return it == S().values.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& key, int32_t value) {
  auto& v = S().values;
  auto it = v.find(key);
  // An unchanged value costs no disk write. The key must exist too: setting an absent key to 0
  // still stores it and makes HasKey true.
  if (it != v.end() && it->second == value) return;
  v[key] = value;
  Save();
}

bool Prefs::HasKey(const std::string& key) { return S().values.count(key) > 0; }

void Prefs::DeleteKey(const std::string& key) {
  if (S().values.erase(key)) Save();
}

void Prefs::DeleteAll() {
  S().values.clear();
  Save();
}

bool Prefs::Save() {
  auto& s = S();
  if (s.file.empty()) return true;  // memory only
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : s.values) j[k] = v;
  // Synced before it replaces the old file, so a power cut leaves one whole file or the other.
  std::string error;
  if (!files::WriteAtomic(s.file, j.dump(1) + "\n", &error)) {
    Log::Error("Preferences: " + error);
    return false;
  }
  return true;
}

DF_WORLD_PART(Prefs, WorldStage::Engine) { Prefs::Close(); }

}  // namespace df
