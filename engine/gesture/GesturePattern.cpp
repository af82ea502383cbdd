#include "engine/gesture/GesturePattern.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace df {
namespace {

using nlohmann::json;

bool ReadNumber(const json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d)) return false;
  out = static_cast<float>(d);
  return true;
}

bool ReadPoint(const json& v, Vec2& out) {
  if (v.is_array() && v.size() == 2) return ReadNumber(v[0], out.x) && ReadNumber(v[1], out.y);
  if (v.is_object() && v.contains("x") && v.contains("y")) return ReadNumber(v["x"], out.x) && ReadNumber(v["y"], out.y);
  return false;
}

std::string Where(std::string_view source, const std::string& id) {
  std::string s = "Gesture pattern";
  if (!id.empty()) s += " '" + id + "'";
  if (!source.empty()) s += " (" + std::string(source) + ")";
  return s;
}

}  // namespace

bool GesturePatternFromJson(const json& value, std::string_view source, GesturePattern& out) {
  if (!value.is_object()) {
    Log::Error(Where(source, {}) + ": expected an object, got " + std::string(value.type_name()) + "; skipped");
    return false;
  }
  auto idIt = value.find("id");
  if (idIt == value.end() || !idIt->is_string()) {
    Log::Error(Where(source, {}) + ": missing string \"id\"; skipped");
    return false;
  }
  GesturePattern pattern;
  pattern.id = idIt->get<std::string>();
  const std::string where = Where(source, pattern.id);

  auto linesIt = value.find("lines");
  if (linesIt == value.end() || !linesIt->is_array()) {
    // Kept without lines so triggers naming it still find it; it can never be recognised.
    Log::Error(where + ": missing array \"lines\"; the pattern has no lines");
    out = std::move(pattern);
    return true;
  }
  for (size_t li = 0; li < linesIt->size(); ++li) {
    const json& lj = (*linesIt)[li];
    const std::string lineWhere = where + ": line " + std::to_string(li);
    if (!lj.is_object()) {
      Log::Error(lineWhere + " is not an object; skipped");
      continue;
    }
    GestureLine line;
    if (auto c = lj.find("closed"); c != lj.end()) {
      if (c->is_boolean())
        line.closed = c->get<bool>();
      else
        Log::Error(lineWhere + ": \"closed\" is not a bool; treated as open");
    }
    auto pts = lj.find("points");
    if (pts == lj.end() || !pts->is_array()) {
      Log::Error(lineWhere + ": missing array \"points\"; skipped");
      continue;
    }
    for (size_t pi = 0; pi < pts->size(); ++pi) {
      Vec2 p;
      if (ReadPoint((*pts)[pi], p))
        line.points.push_back(p);
      else
        Log::Error(lineWhere + ": point " + std::to_string(pi) + " is not [x, y] with finite numbers; skipped");
    }
    if (line.points.size() < 2) {
      Log::Error(lineWhere + ": fewer than two usable points; skipped");
      continue;
    }
    pattern.lines.push_back(std::move(line));
  }
  if (pattern.lines.empty()) Log::Error(where + ": no usable lines; it can never be recognised");
  out = std::move(pattern);
  return true;
}

std::vector<GesturePattern> GesturePatternsFromJson(const json& value, std::string_view source) {
  std::vector<GesturePattern> out;
  if (!value.is_array()) {
    Log::Error("Gesture patterns (" + std::string(source) + "): expected an array, got " +
               std::string(value.type_name()));
    return out;
  }
  for (const json& v : value) {
    GesturePattern p;
    if (GesturePatternFromJson(v, source, p)) out.push_back(std::move(p));
  }
  return out;
}

json GesturePatternToJson(const GesturePattern& pattern) {
  json lines = json::array();
  for (const GestureLine& line : pattern.lines) {
    json pts = json::array();
    for (Vec2 p : line.points) pts.push_back({p.x, p.y});
    lines.push_back({{"points", std::move(pts)}, {"closed", line.closed}});
  }
  return {{"id", pattern.id}, {"lines", std::move(lines)}};
}

}  // namespace df
