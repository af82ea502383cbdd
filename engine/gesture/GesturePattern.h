#pragma once
// Line patterns a level can recognise. Points are in the detector rectangle's unit space:
// (0, 0) is the lower-left corner, (1, 1) the upper-right, y grows upwards (as in world space).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace df {

/// One line of a pattern: an ordered polyline, optionally closed back to its first point.
struct GestureLine {
  std::vector<Vec2> points;  ///< unit space
  bool closed = false;

  bool operator==(const GestureLine&) const = default;
};

/// A shape the player may draw: a text id and one line per stroke the player makes. A line
/// shorter than a tap (one point, or points on top of each other) is a dot, drawn with a tap.
struct GesturePattern {
  std::string id;
  std::vector<GestureLine> lines;
  /// Match the shape wherever and however large it is drawn (all lines together, aspect kept),
  /// not only where its points lie.
  bool anywhere = false;

  bool operator==(const GesturePattern&) const = default;
};

/// Bounds of a pattern a level may carry: far beyond any shape a player draws, small enough that
/// hint markers, matching and the level checker stay cheap on hostile content.
/// How far outside the unit square a point may lie, in unit lengths.
inline constexpr float MAX_PATTERN_REACH = 1.f;
inline constexpr size_t MAX_PATTERN_LINES = 16;
/// Points over all lines of one pattern.
inline constexpr size_t MAX_PATTERN_POINTS = 256;

/// Reads one pattern: {"id": "roof", "lines": [{"points": [[x, y], ...], "closed": false}]}.
/// Points may also be written {"x": .., "y": ..}; "anywhere": true is optional. Malformed points
/// and lines without a usable point are skipped with an error naming `source`; false (and `out`
/// untouched) when the value is not an object or has no string id, or when the pattern breaks
/// one of the bounds above (refused whole, with an error).
bool GesturePatternFromJson(const nlohmann::json& value, std::string_view source, GesturePattern& out);

/// Reads an array of patterns, skipping the unusable ones with an error; empty when `value` is not
/// an array.
std::vector<GesturePattern> GesturePatternsFromJson(const nlohmann::json& value, std::string_view source);

/// `count` points (at least 2) evenly spaced along the line, from its first point to its last;
/// a closed line comes back to its first point. What a perfect player draws (autoplay, checks).
std::vector<Vec2> TraceLine(const GestureLine& line, int count = 32);

/// The JSON form read by GesturePatternFromJson (points as [x, y]).
nlohmann::json GesturePatternToJson(const GesturePattern& pattern);

}  // namespace df
