/*
 * Turns JSON into gesture patterns and back, and lays evenly spaced points along a pattern line.
 * Reading goes from the array to a pattern, then its lines, points and numbers; faults in a point
 * or a line drop just that piece, while a missing id or a broken bound drops the whole pattern.
 * Errors are logged along the way, and the caller learns of a refused pattern from a false result.
 * No state is kept between calls.
 */
#include "engine/gesture/GesturePattern.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace df {
namespace {

using nlohmann::json;

// Checked as a double before narrowing, so infinities and NaN are turned away and `out` keeps its
// old value.
bool ReadNumber(const json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d)) return false;
  out = static_cast<float>(d);
  return true;
}

// An array must hold exactly two entries, so [x, y, z] is refused. If y fails, `out.x` may already
// be written, so callers must drop the point on false.
bool ReadPoint(const json& v, Vec2& out) {
  if (v.is_array() && v.size() == 2) return ReadNumber(v[0], out.x) && ReadNumber(v[1], out.y);
  if (v.is_object() && v.contains("x") && v.contains("y")) return ReadNumber(v["x"], out.x) && ReadNumber(v["y"], out.y);
  return false;
}

// Builds the prefix of the log messages, leaving out empty parts: id "roof" from source "a" gives
// "Gesture pattern 'roof' (a)".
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
  // Filled locally and moved to `out` on success, so a refusal further down leaves the caller's
  // pattern as it was.
  GesturePattern pattern;
  pattern.id = idIt->get<std::string>();
  const std::string where = Where(source, pattern.id);

  auto linesIt = value.find("lines");
  if (linesIt == value.end() || !linesIt->is_array()) {
    // Kept without lines so triggers naming it still find it; it can never be recognised.
    Log::Error(where + ": missing array \"lines\"; the pattern has no lines");
    // Returns before "anywhere" is read, so that flag stays false here.
    out = std::move(pattern);
    return true;
  }
  if (auto a = value.find("anywhere"); a != value.end()) {
    if (a->is_boolean())
      pattern.anywhere = a->get<bool>();
    else
      Log::Error(where + ": \"anywhere\" is not a bool; the shape is matched in place");
  }
  for (size_t li = 0; li < linesIt->size(); ++li) {
    const json& lj = (*linesIt)[li];
    // The index counts entries of the JSON array, skipped ones included, so it matches the source
    // rather than `pattern.lines`.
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
    if (line.points.empty()) {
      Log::Error(lineWhere + ": no usable point; skipped");
      continue;
    }
    pattern.lines.push_back(std::move(line));
  }
  // Counted after unusable lines were dropped: 17 entries with one of them empty still pass the
  // limit of 16.
  if (pattern.lines.size() > MAX_PATTERN_LINES) {
    Log::Error(where + ": " + std::to_string(pattern.lines.size()) + " lines, more than " +
               std::to_string(MAX_PATTERN_LINES) + "; refused");
    return false;
  }
  size_t points = 0;
  for (const GestureLine& line : pattern.lines) {
    points += line.points.size();
    for (Vec2 p : line.points) {
      // With a reach of 1, both coordinates may run from -1 to 2, ends included.
      if (p.x < -MAX_PATTERN_REACH || p.x > 1 + MAX_PATTERN_REACH || p.y < -MAX_PATTERN_REACH ||
          p.y > 1 + MAX_PATTERN_REACH) {
        Log::Error(where + ": point [" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                   "] lies too far outside the unit square (more than " + std::to_string(MAX_PATTERN_REACH) +
                   "); refused");
        return false;
      }
    }
  }
  if (points > MAX_PATTERN_POINTS) {
    Log::Error(where + ": " + std::to_string(points) + " points, more than " + std::to_string(MAX_PATTERN_POINTS) +
               "; refused");
    return false;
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
  // Order is kept and ids are not compared, so patterns sharing an id all stay in the list.
  for (const json& v : value) {
    GesturePattern p;
    if (GesturePatternFromJson(v, source, p)) out.push_back(std::move(p));
  }
  return out;
}

// Walks the line by arc length: `cum` holds the distance to each point, and sample k is placed at
// its share of the total. For (0,0), (1,0), (1,1) and a count of 5, `cum` is 0, 1, 2; sample 3
// sits at 1.5, halfway along the second segment, giving (1, 0.5).
std::vector<Vec2> TraceLine(const GestureLine& line, int count) {
  std::vector<Vec2> path = line.points;
  if (path.empty()) return {};
  if (line.closed) path.push_back(path.front());
  // At least two samples, or the division by count - 1 below would be by zero.
  count = std::max(count, 2);
  std::vector<float> cum(path.size(), 0.f);
  for (size_t i = 1; i < path.size(); ++i) cum[i] = cum[i - 1] + Vec2::Distance(path[i - 1], path[i]);
  std::vector<Vec2> out;
  out.reserve(static_cast<size_t>(count));
  // Never reset, since `s` grows with k; the whole trace is one pass over the segments.
  size_t seg = 1;
  for (int k = 0; k < count; ++k) {
    const float s = cum.back() * static_cast<float>(k) / static_cast<float>(count - 1);
    while (seg + 1 < path.size() && cum[seg] < s) ++seg;
    // An open line of one point has no segment to index, so the point is repeated `count` times.
    if (path.size() < 2) {
      out.push_back(path.front());
      continue;
    }
    const float len = cum[seg] - cum[seg - 1];
    // Points on top of each other make a segment of length zero; taking its end avoids dividing by
    // zero.
    out.push_back(Vec2::Lerp(path[seg - 1], path[seg], len > 0 ? std::clamp((s - cum[seg - 1]) / len, 0.f, 1.f) : 1.f));
  }
  out.back() = path.back();  // exactly on the end, whatever the rounding
  return out;
}

json GesturePatternToJson(const GesturePattern& pattern) {
  json lines = json::array();
  for (const GestureLine& line : pattern.lines) {
    json pts = json::array();
    // Two numbers in braces become a JSON array, while the pairs led by a string below become an
    // object.
    for (Vec2 p : line.points) pts.push_back({p.x, p.y});
    lines.push_back({{"points", std::move(pts)}, {"closed", line.closed}});
  }
  json out = {{"id", pattern.id}, {"lines", std::move(lines)}};
  // Written only when true, as the reader takes a missing flag for false.
  if (pattern.anywhere) out["anywhere"] = true;
  return out;
}

}  // namespace df
