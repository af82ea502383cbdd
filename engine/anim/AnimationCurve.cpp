/*
 * Builds curves of keyframes, evaluates them and reads them from JSON. The constructor sorts the
 * keys and AddKey inserts in place, so _keys stays ordered by time, which the binary search in
 * Evaluate depends on. The JSON reader gathers keys in a local list and replaces the target only
 * when each one is good, so a failed read leaves the old curve as it was.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace df {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) { Sort(); }

void AnimationCurve::Sort() {
  // Stable, so keys with equal times keep their given order and can form a jump. With values 0 and
  // 5 both at time 1 and a later key at 2, Evaluate(1) gives 5, while times just before 1 approach
  // 0.
  std::stable_sort(_keys.begin(), _keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope is then 0.
  float slope = t1 == t0 ? 0.f : (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

int AnimationCurve::AddKey(Keyframe k) {
  // Goes after keys of the same time, matching the stable sort: adding time 1 to 0, 1, 1, 2
  // returns index 3.
  auto it = std::upper_bound(_keys.begin(), _keys.end(), k.time, [](float t, const Keyframe& key) { return t < key.time; });
  it = _keys.insert(it, k);
  return static_cast<int>(it - _keys.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0.f;
  // This test and the next leave only times strictly between the first and last key, so the search
  // below finds a right key that has a left neighbour.
  if (_keys.size() == 1 || time <= _keys.front().time) return _keys.front().value;
  if (time >= _keys.back().time) return _keys.back().value;
  // The segment whose right key is the first one after `time`.
  auto right = std::upper_bound(_keys.begin(), _keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *right;
  const Keyframe& k0 = *(right - 1);
  const float dt = k1.time - k0.time;
  if (dt <= 0.f) return k1.value;
  // Must come before the blend: at s = 0 the weight h10 is 0, and 0 times infinity is NaN.
  if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
  const float s = (time - k0.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  // Hermite weights for s from 0 to 1; dt turns slopes per unit of time into slopes per segment.
  // For flat keys (0, 0) and (2, 10) at time 0.5, s is 0.25, h01 is 0.15625 and the result is
  // 1.5625.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

namespace {
// An absent optional key leaves out at its default and counts as success; an absent required key
// is reported and fails.
bool ReadNumber(const Json& j, const char* key, float& out, bool required, LoadContext& ctx, const std::string& where) {
  if (!j.contains(key)) {
    if (required) ctx.Error(where, std::string("missing \"") + key + "\"");
    return !required;
  }
  const Json& v = j[key];
  if (v.is_number()) {
    out = v.get<float>();
    return true;
  }
  if (v.is_string()) {
    // JSON has no infinity; a step tangent is written as text.
    auto s = v.get<std::string>();
    if (s == "Infinity" || s == "-Infinity") {
      out = (s[0] == '-' ? -1.f : 1.f) * std::numeric_limits<float>::infinity();
      return true;
    }
  }
  ctx.Error(where, std::string("\"") + key + "\" must be a number");
  return false;
}
}  // namespace

bool FieldCodec<AnimationCurve>::Read(const Json& j, AnimationCurve& out, LoadContext& ctx, const std::string& field) {
  if (!j.is_array()) return ctx.Error(field, "expected an array of keys"), false;
  std::vector<Keyframe> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    std::string where = field + "[" + std::to_string(i) + "]";
    const Json& kj = j[i];
    if (!kj.is_object()) return ctx.Error(where, "expected a key {\"time\", \"value\", ...}"), false;
    Keyframe k;
    // Stops at the first bad number, so one error is reported and the read ends.
    if (!ReadNumber(kj, "time", k.time, true, ctx, where) || !ReadNumber(kj, "value", k.value, true, ctx, where) ||
        !ReadNumber(kj, "inTangent", k.inTangent, false, ctx, where) ||
        !ReadNumber(kj, "outTangent", k.outTangent, false, ctx, where))
      return false;
    // ReadNumber accepts "Infinity" under each key, but only tangents may be infinite, so time and
    // value are checked here.
    if (std::isinf(k.time) || std::isinf(k.value)) return ctx.Error(where, "time and value must be finite"), false;
    keys.push_back(k);
  }
  out = AnimationCurve(std::move(keys));
  return true;
}

}  // namespace df
