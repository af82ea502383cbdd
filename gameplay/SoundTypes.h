#pragma once
// The game's sound effects, by the moment that plays them. Values are stored in assets.
#include <cstdint>

#include "engine/assets/Fields.h"

namespace df {

enum class SoundTypes : int32_t {
  TapButton = 0,        // every accepted button press
  FillElement = 1,
  WarningElement = 2,
  LineFill = 3,
  ErrorElement = 4,     // a wrong stroke, a refused level-list choice
  HintFillElement = 5,
  Victory = 6,          // the level is won
  ZeroLife = 7,
  SwipeWindow = 8,      // a settings switch changes state
  HintPopup = 9,
  PreComplete = 10,     // the pre-complete panel pops in
};

template <>
struct EnumNames<SoundTypes> {
  static constexpr const char* const values[] = {"TapButton",    "FillElement",     "WarningElement", "LineFill",
                                                 "ErrorElement", "HintFillElement", "Victory",        "ZeroLife",
                                                 "SwipeWindow",  "HintPopup",       "PreComplete"};
  static constexpr const char* const* names = values;
  static constexpr int count = 11;
};

/// "TapButton", ...; the number for a value without a name.
const char* SoundTypeName(SoundTypes type);

}  // namespace df
