#pragma once
// Writing a drawn pattern back into a level's JSON file: only the "lines" of the pattern with
// that id change; every other byte of the file (comments, layout, the other patterns) stays as
// the designer wrote it.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

/// Replaces the "lines" of the pattern `patternId` in the level text's `gesturePatterns`. False
/// with the reason (the text untouched) when the text is no level, has no such pattern, or the
/// result would not read back as the same level with the new lines.
bool ReplacePatternLines(std::string& levelJson, const std::string& patternId, const std::vector<GestureLine>& lines,
                         std::string* error);

/// The fewest points of `points` that keep the line within `tolerance` of it (Douglas-Peucker);
/// the first and last points always stay.
std::vector<Vec2> SimplifyLine(const std::vector<Vec2>& points, float tolerance);

/// `lines` as pattern JSON text, points rounded to four decimals: [{"points": [[x, y], ...], "closed": false}, ...]
std::string PatternLinesJson(const std::vector<GestureLine>& lines);

}  // namespace df
