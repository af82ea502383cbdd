/*
 * Answers each settings read through the game's function pointer, or with a default while that is
 * null.
 */
#include "persistence/PlayerSettings.h"

namespace df::PlayerSettings {
namespace {
// Built on first use, so calls during static initialisation work too.
Source& S() {
  static Source s;
  return s;
}
}  // namespace

void SetSource(Source source) { S() = source; }

int32_t StartHintCount() { return S().startHintCount ? S().startHintCount() : 3; }

int32_t KeyCountOnStart() { return S().keyCountOnStart ? S().keyCountOnStart() : 2; }

int32_t GetIndexByLevelNumber(int32_t levelNumber) {
  return S().indexByLevelNumber ? S().indexByLevelNumber(levelNumber) : -1;
}

}  // namespace df::PlayerSettings
