/*
 * Converts the JSON values that need more than a type check: number tuples, colours, "@id" names
 * and prefab paths. The codecs in the header call these functions, which log a mismatch through
 * the LoadContext and report failure, leaving the caller's value as it was.
 */
#include "engine/assets/Fields.h"

#include <cstdio>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"

namespace df {

bool ReadFloats(const Json& j, float* out, int minCount, int maxCount, LoadContext& ctx, const std::string& field) {
  if (j.is_array()) {
    int n = static_cast<int>(j.size());
    if (n < minCount || n > maxCount) {
      ctx.Error(field, "expected " + std::to_string(minCount) + (minCount == maxCount ? "" : "-" + std::to_string(maxCount)) +
                           " numbers");
      return false;
    }
    // Values are collected here first, so a bad element halfway leaves out untouched. The buffer
    // limits maxCount to 8.
    float tmp[8];
    for (int i = 0; i < n; ++i) {
      if (!j[i].is_number()) return ctx.Error(field, "expected numbers"), false;
      tmp[i] = j[i].get<float>();
    }
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
  }
  if (j.is_object() && maxCount <= 3) {
    static const char* keys[] = {"x", "y", "z"};
    // Starts from the current values, so an optional key that is absent keeps what the caller put
    // in out; out[2] is read only when the caller has a third slot.
    float tmp[3] = {out[0], out[1], maxCount > 2 ? out[2] : 0};
    for (int i = 0; i < maxCount; ++i) {
      if (!j.contains(keys[i])) {
        if (i < minCount) return ctx.Error(field, std::string("missing \"") + keys[i] + "\""), false;
        continue;
      }
      if (!j[keys[i]].is_number()) return ctx.Error(field, "expected numbers"), false;
      tmp[i] = j[keys[i]].get<float>();
    }
    for (int i = 0; i < maxCount; ++i) out[i] = tmp[i];
    return true;
  }
  ctx.Error(field, "expected an array of numbers");
  return false;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, LoadContext& ctx, const std::string& field) {
  if (j.is_string()) {
    // "#RRGGBB" or "#RRGGBBAA"
    auto s = j.get<std::string>();
    unsigned v[4] = {0, 0, 0, 255};
    if (s.size() == 7 || s.size() == 9) {
      bool ok = s[0] == '#';
      for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i]));
      if (ok) {
        int n = static_cast<int>((s.size() - 1) / 2);
        // "#FF8000" has 7 characters, so n is 3 and v becomes 255, 128, 0 with alpha left at 255:
        // about (1, 0.5, 0, 1).
        for (int i = 0; i < n; ++i) v[i] = static_cast<unsigned>(std::stoul(s.substr(1 + 2 * i, 2), nullptr, 16));
        out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
        return true;
      }
    }
    ctx.Error(field, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    return false;
  }
  // Alpha starts at 1, not out.a, so a three-number array gives an opaque colour.
  float v[4] = {out.r, out.g, out.b, 1.f};
  if (!ReadFloats(j, v, 3, 4, ctx, field)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

Object* ResolveId(LoadContext& ctx, const std::string& id, const std::string& field) {
  auto it = ctx.ids.find(id);
  if (it == ctx.ids.end()) {
    ctx.Error(field, "names a missing '@id' '" + id + "'");
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<const Prefab> LoadPrefabField(const Json& j, LoadContext& ctx, const std::string& field, bool& ok) {
  // ok tells a valid null, which clears the field, from a failure, which keeps its default; both
  // return null.
  ok = true;
  if (j.is_null()) return nullptr;
  if (!j.is_string()) {
    ok = false;
    ctx.Error(field, "expected a prefab asset path");
    return nullptr;
  }
  auto p = Assets::LoadPrefab(j.get<std::string>());
  if (!p) {
    ok = false;
    ctx.Error(field, "no prefab '" + j.get<std::string>() + "'");
  }
  return p;
}

}  // namespace df
