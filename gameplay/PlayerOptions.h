#pragma once
// The player's comfort options, from the player record to the pieces that honour them: the
// line's thickness and colour (read by each level as it starts), reduced motion and the touch
// margin around buttons.
#include "engine/core/Math.h"

namespace df {

class GameSettings;
class UserRecord;

namespace PlayerOptions {

/// How much bolder the thick line is.
inline constexpr float THICK_LINE_FACTOR = 1.75f;
/// A strong blue that stays apart from the pictures' reds, greens and yellows for every kind of
/// colour vision.
inline constexpr Color COLOR_BLIND_LINE{0.f, 0.447f, 0.698f, 1.f};
/// World units a press may miss a button by with the larger touch margin.
inline constexpr float LARGE_TOUCH_MARGIN = 36.f;

/// Takes the record's options into effect now (motion, touch margin, the line of levels to come).
void Apply(const UserRecord& record);
/// The line a level draws with, given the game's settings and the options in effect.
float LineThickness(const GameSettings& settings);
Color LineColor(const GameSettings& settings);

}  // namespace PlayerOptions
}  // namespace df
