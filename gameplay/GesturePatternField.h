#pragma once
// Patterns written inline in level JSON: {"id": "roof", "lines": [{"points": [[x, y], ...],
// "closed": false}]}. A pattern that cannot be read is logged with the level, object and field.
#include "engine/assets/Fields.h"
#include "engine/gesture/GesturePattern.h"

namespace df {

template <>
struct FieldCodec<GesturePattern> {
  static bool Read(const Json& j, GesturePattern& out, LoadContext& ctx, const std::string& field) {
    if (GesturePatternFromJson(j, ctx.Where() + ", field '" + field + "'", out)) return true;
    ctx.Error(field, "expected a pattern {\"id\": \"...\", \"lines\": [...]}");
    return false;
  }
};

}  // namespace df
