#pragma once
// Where a gesture trigger lays its dotted hint markers: along each line of its pattern, with a
// marker on every line end and corner and evenly spaced markers between them, no gap wider
// than the largest allowed distance. Pure geometry, so the layout can be tested and measured.
#include <cstddef>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

/// A point of a line while markers are laid out.
struct GesturePoint {
  Vec2 point;
  /// A line end or a corner: markers always sit on key points.
  bool key = false;
  /// Length of the polyline from the line's first point to this one.
  float totalLength = 0;

  GesturePoint() = default;
  explicit GesturePoint(Vec2 p) : point(p) {}
  GesturePoint(Vec2 p, bool keyState) : point(p), key(keyState) {}
};

namespace hint_layout {
/// Resampling step of a line's segments, unit-square lengths.
inline constexpr float SEGMENT_STEP = 0.00015f;
/// Resampling step of the edge that closes a closed line.
inline constexpr float CLOSING_STEP = 0.0005f;
/// A point is a corner when its two neighbours make an angle below this, in degrees.
inline constexpr float CORNER_ANGLE = 120.f;
/// Resampled steps of one segment never exceed this: a segment inside the unit square needs at
/// most about 9,430, so only a point far outside it (bad level data) is cut short.
inline constexpr float MAX_SEGMENT_STEPS = 100000.f;
/// Intervals of one stretch never exceed this, whatever the spacing setting says.
inline constexpr float MAX_STRETCH_MARKERS = 100000.f;
/// Spaced markers of one pattern: each is a scene object of its own, so a tiny spacing on a long
/// pattern widens the spacing instead of laying thousands.
inline constexpr float MAX_SPACED_MARKERS = 300.f;
}  // namespace hint_layout

/// The angle between two vectors in degrees, 0..180; 0 when either has no length.
float AngleBetween(Vec2 u, Vec2 v);

/// One line resampled in pattern space with its key points marked (steps 1 to 4 of the layout).
std::vector<GesturePoint> ResampleLine(const GestureLine& line);

/// The point at `length` along points[startIndex..endIndex] (by totalLength); (0, 0) when no
/// point reaches that length.
Vec2 GetPoint(const std::vector<GesturePoint>& points, size_t startIndex, size_t endIndex, float length);

/// Marker positions in the trigger's local space for a pattern drawn on a rectangle of `size`.
/// `resultScale` turns local lengths into the level root's units, in which `maxPointDist` is
/// the largest gap between neighbouring markers.
std::vector<Vec2> LayoutHintPoints(const GesturePattern& pattern, Vec2 size, float resultScale, float maxPointDist);

}  // namespace df
