/*
 * Shares one recognizer through `instance` and matches finished strokes against its pattern list
 * in a single call. Recognize prepares the strokes, asks the matcher for its best pattern and
 * copies that into a result. Tuning values reach the matcher only through SetPatterns, which
 * builds a new one from Def.
 */
#include "engine/gesture/GestureRecognizer.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(GestureRecognizer);

GestureRecognizer* GestureRecognizer::instance = nullptr;

void GestureRecognizer::Describe(Fields<GestureRecognizer>& f) {
  f("shapeTolerance", &GestureRecognizer::shapeTolerance)("offsetAllowance", &GestureRecognizer::offsetAllowance)(
      "sizeAllowance", &GestureRecognizer::sizeAllowance)("rotationAllowance", &GestureRecognizer::rotationAllowance)(
      "multiStrokeTimeout", &GestureRecognizer::multiStrokeTimeout);
}

void GestureRecognizer::Awake() {
  if (!instance) instance = this;
}

void GestureRecognizer::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GestureRecognizer::SetPatterns(std::vector<GesturePattern> patterns) {
  // Assigning a new matcher also discards the old pattern list, so this has to come before the
  // patterns are handed over.
  _matcher = GestureMatcher(Def());
  _matcher.SetPatterns(std::move(patterns));
  ++_generation;
}

GestureResult GestureRecognizer::Recognize(std::span<const std::vector<Vec2>> strokes, float scoreToAccept) const {
  std::vector<PreparedStroke> prepared;
  prepared.reserve(strokes.size());
  for (const auto& s : strokes) prepared.push_back(GestureMatcher::Prepare(s));
  const GestureMatcher::Match best = _matcher.Best(prepared, scoreToAccept);
  // A negative index means no pattern, and must be ruled out before the cast to size_t below.
  if (best.patternIndex < 0 || best.score < scoreToAccept) return GestureResult::Empty();
  GestureResult r;
  r.recognized = true;
  r.id = _matcher.Patterns()[static_cast<size_t>(best.patternIndex)].id;
  r.score = best.score;
  r.patternIndex = best.patternIndex;
  return r;
}

}  // namespace df
