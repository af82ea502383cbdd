#include "engine/gesture/GestureSession.h"

#include <algorithm>

namespace df {

GestureOutcome GestureSession::StrokeStarted(double now) {
  // Polled before `_inStroke` is set, since Poll reports nothing during a stroke.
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
    _hasPending = false;
    _generation = generation;
  }
  _strokes.push_back(GestureMatcher::Prepare(stroke.points));
  _lastEnd = stroke.endTime;
  const size_t keep = std::max<size_t>(1, matcher.MaxLineCount());
  if (_strokes.size() > keep) _strokes.erase(_strokes.begin(), _strokes.end() - keep);

  GestureOutcome out;
  const std::span<const PreparedStroke> all(_strokes);
  GestureMatcher::Match best = matcher.Best(_strokes, scoreToAccept);
  const bool recognised = best.patternIndex >= 0 && best.score >= scoreToAccept;
  const auto& patterns = matcher.Patterns();
  size_t lines = recognised ? patterns[static_cast<size_t>(best.patternIndex)].lines.size() : 0;
  if (recognised) {
    // The strokes drawn as a shape of more lines win over a shape made of the last of them.
    for (size_t i = 0; i < patterns.size(); ++i) {
      const size_t k = patterns[i].lines.size();
      if (k <= lines || k > all.size()) continue;
      const float s = matcher.Score(i, all);
      if (s >= scoreToAccept) best = {static_cast<int>(i), s}, lines = k;
    }
  }
  // Could the last strokes be the first lines of a shape of more lines than the one found?
  bool couldGrow = false;
  for (size_t i = 0; i < patterns.size() && !couldGrow; ++i) {
    const size_t k = patterns[i].lines.size();
    if (k <= lines) continue;
    for (size_t m = 1; m < k && m <= all.size() && !couldGrow; ++m)
      if (matcher.PartialScore(i, all.last(m), scoreToAccept) >= scoreToAccept) couldGrow = true;
  }
  if (recognised) {
    GestureResult r;
    r.recognized = true;
    r.id = patterns[static_cast<size_t>(best.patternIndex)].id;
    r.score = best.score;
    r.patternIndex = best.patternIndex;
    if (couldGrow) {
      // Not yet: the next stroke may make the longer shape; if none does, this one is reported.
      _pending = std::move(r);
      _hasPending = _waiting = true;
      return out;
    }
    out.kind = GestureOutcome::Kind::Recognized;
    out.result = std::move(r);
    _strokes.clear();
    _hasPending = false;
    return out;
  }
  if (_hasPending) {
    // The stroke after it made nothing more: the shape found before stands.
    out.kind = GestureOutcome::Kind::Recognized;
    out.result = std::move(_pending);
    _hasPending = false;
    _strokes.clear();
    return out;
  }

  // Wait when the latest strokes could be the first lines of a longer shape. If no such run of
  // strokes exists, no later stroke can complete a shape with them, so they are dropped.
  _waiting = couldGrow;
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
    if (_hasPending) {
      // No further line came: the shape its lines made is reported.
      out.kind = GestureOutcome::Kind::Recognized;
      out.result = std::move(_pending);
      _hasPending = false;
    }
  }
  return out;
}

void GestureSession::Clear() {
  _strokes.clear();
  _hasPending = false;
  _waiting = false;
  _inStroke = false;
}

}  // namespace df
