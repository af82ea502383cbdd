#include "engine/gesture/GestureSession.h"

#include <algorithm>

namespace df {

GestureOutcome GestureSession::StrokeStarted(double now) {
  GestureOutcome out = Poll(now);
  _inStroke = true;
  return out;
}

GestureOutcome GestureSession::StrokeEnded(const GestureStroke& stroke, const GestureMatcher& matcher,
                                           uint64_t generation, float scoreToAccept) {
  _inStroke = false;
  _waiting = false;
  if (generation != _generation || (!_strokes.empty() && stroke.startTime - _lastEnd > multiStrokeTimeout)) {
    _strokes.clear();
    _generation = generation;
  }
  _strokes.push_back(GestureMatcher::Prepare(stroke.points));
  _lastEnd = stroke.endTime;
  const size_t keep = std::max<size_t>(1, matcher.MaxLineCount());
  if (_strokes.size() > keep) _strokes.erase(_strokes.begin(), _strokes.end() - keep);

  GestureOutcome out;
  const GestureMatcher::Match best = matcher.Best(_strokes, scoreToAccept);
  if (best.patternIndex >= 0 && best.score >= scoreToAccept) {
    out.kind = GestureOutcome::Kind::Recognized;
    out.result.recognized = true;
    out.result.id = matcher.Patterns()[best.patternIndex].id;
    out.result.score = best.score;
    out.result.patternIndex = best.patternIndex;
    _strokes.clear();
    return out;
  }

  // Wait when the latest strokes could be the first lines of a longer shape. If no such run of
  // strokes exists, no later stroke can complete a shape with them, so they are dropped.
  const std::span<const PreparedStroke> all(_strokes);
  for (size_t i = 0; i < matcher.Patterns().size() && !_waiting; ++i) {
    const size_t k = matcher.Patterns()[i].lines.size();
    for (size_t m = 1; m < k && m <= all.size() && !_waiting; ++m)
      if (matcher.PartialScore(i, all.last(m), scoreToAccept) >= scoreToAccept) _waiting = true;
  }
  if (_waiting) return out;
  _strokes.clear();
  out.kind = GestureOutcome::Kind::Empty;
  return out;
}

GestureOutcome GestureSession::Poll(double now) {
  GestureOutcome out;
  if (_waiting && !_inStroke && now - _lastEnd >= multiStrokeTimeout) {
    _waiting = false;
    _strokes.clear();
    out.kind = GestureOutcome::Kind::Empty;
  }
  return out;
}

void GestureSession::Clear() {
  _strokes.clear();
  _waiting = false;
  _inStroke = false;
}

}  // namespace df
