#pragma once
// A curve of keyframes, evaluated as editors draw animation curves: cubic Hermite between two
// keys using the left key's out-tangent and the right key's in-tangent (slopes, value per unit of
// time); the first key's value before it and the last key's after it; a single key everywhere.
// An infinite tangent holds the left key's value up to the next key (a step).
//
// JSON: [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 0}, ...]; tangents default to 0
// and may be written "Infinity" / "-Infinity". Keys are kept sorted by time.
#include <vector>

#include "engine/assets/Fields.h"

namespace df {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  constexpr bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  /// A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// Flat at both ends, smooth in between.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  /// The curve's value at `time`; 0 for a curve without keys.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return _keys; }
  int length() const { return static_cast<int>(_keys.size()); }
  /// Adds a key in time order; returns its index.
  int AddKey(Keyframe k);

 private:
  void Sort();
  std::vector<Keyframe> _keys;
};

template <>
struct FieldCodec<AnimationCurve> {
  static bool Read(const Json& j, AnimationCurve& out, LoadContext& ctx, const std::string& field);
};

}  // namespace df
