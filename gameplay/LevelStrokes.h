#pragma once
// Strokes drawn along a level's patterns, for the level checker, the end-to-end test and
// autoplay: pointer events frame by frame on a detector's rectangle.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gesture/GesturePattern.h"
#include "engine/input/Input.h"

namespace df {

class Camera;

/// `segments` + 1 points evenly spaced along a line (closed: around and back to its start).
std::vector<Vec2> PointsAlongLine(const GestureLine& line, int segments);

/// The line reordered so that drawing starts on a point inside the unit square (an open line may
/// be reversed, a closed one begun elsewhere); none when no usable point lies inside.
std::optional<GestureLine> LineStartingInside(const GestureLine& line);

/// Pointer events, one list per frame, that draw every line of `pattern` on a detector whose
/// world rectangle is `detectorRect`: a press, one move per frame along the line, a release;
/// `pauseFrames` empty frames between lines. A line is drawn from an end that lies inside the
/// rectangle (a stroke has to start there); closed lines return to their start.
std::vector<std::vector<PointerEvent>> PatternStrokeFrames(const GesturePattern& pattern, const Rect& detectorRect,
                                                           const Camera& camera, int framesPerLine = 24,
                                                           int pauseFrames = 3);

/// Queues each frame's events and runs `step` once per frame.
void FeedStrokeFrames(const std::vector<std::vector<PointerEvent>>& frames, const std::function<void()>& step);

}  // namespace df
