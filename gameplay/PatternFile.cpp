/*
 * Rewrites one pattern's "lines" inside a level's JSON text by splicing characters instead of
 * printing the whole document anew. A small scanner records where each value begins and ends,
 * ReplacePatternLines walks that tree to the wanted value, and the new text takes exactly its
 * range. The nlohmann parser then compares the result with the old document given the same edit,
 * and the caller's string is assigned only once they agree. SimplifyLine stands apart and thins a
 * list of points.
 */
#include "gameplay/PatternFile.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

namespace df {
namespace {

// Just enough of a JSON reader to know where each value lies in the text.
struct Node {
  // Offsets into the scanned text; they lose their meaning as soon as that text changes.
  size_t begin = 0, end = 0;  // the value's text, [begin, end)
  char kind = 0;              // '{', '[', '"', or 'v' for any other value
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> members;  // objects
  std::vector<std::unique_ptr<Node>> items;                            // arrays
  std::string text;                                                    // strings, decoded as far as ids need

  // The first of duplicate keys wins. A value that is no object has no members and answers null,
  // so callers may ask without checking the kind.
  const Node* Member(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return v.get();
    return nullptr;
  }
};

// Recursive descent over text it does not own, which must outlive it. Each successful read leaves
// _i just past what was read; a null from Value abandons the whole scan.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : _s(s) {}
  std::unique_ptr<Node> Value(int depth = 0) {
    // Levels are shallow; a deeper file is no level of ours.
    if (depth > 200) return nullptr;
    Space();
    if (_i >= _s.size()) return nullptr;
    auto n = std::make_unique<Node>();
    // Taken after leading space, while end is set before trailing space, so a replaced value keeps
    // the layout around it.
    n->begin = _i;
    const char c = _s[_i];
    if (c == '{') {
      n->kind = '{';
      ++_i;
      Space();
      if (Peek('}')) {
        ++_i;
      } else {
        for (;;) {
          Space();
          std::string key;
          if (!String(&key)) return nullptr;
          Space();
          if (!Peek(':')) return nullptr;
          ++_i;
          auto v = Value(depth + 1);
          if (!v) return nullptr;
          n->members.emplace_back(std::move(key), std::move(v));
          Space();
          // A comma demands another key, so a trailing comma in an object fails at String.
          if (Peek(',')) { ++_i; continue; }
          if (Peek('}')) { ++_i; break; }
          return nullptr;
        }
      }
    } else if (c == '[') {
      n->kind = '[';
      ++_i;
      Space();
      if (Peek(']')) {
        ++_i;
      } else {
        for (;;) {
          auto v = Value(depth + 1);
          if (!v) return nullptr;
          n->items.push_back(std::move(v));
          Space();
          if (Peek(',')) { ++_i; continue; }
          if (Peek(']')) { ++_i; break; }
          return nullptr;
        }
      }
    } else if (c == '"') {
      n->kind = '"';
      if (!String(&n->text)) return nullptr;
    } else {
      n->kind = 'v';
      while (_i < _s.size() && std::string_view(",}] \t\r\n").find(_s[_i]) == std::string_view::npos) ++_i;
      // An empty run means a value was expected but a delimiter came, as in "[1,]". Other runs are
      // not examined: 12abc passes here and is refused by the full parse later.
      if (_i == n->begin) return nullptr;
    }
    n->end = _i;
    return n;
  }
  bool AtEnd() {
    Space();
    return _i == _s.size();
  }

 private:
  void Space() {
    while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r')) ++_i;
  }
  bool Peek(char c) const { return _i < _s.size() && _s[_i] == c; }
  bool String(std::string* out) {
    if (!Peek('"')) return false;
    ++_i;
    while (_i < _s.size() && _s[_i] != '"') {
      if (_s[_i] == '\\') {
        // The backslash and the character after it are consumed together, so an escaped quote does
        // not end the string.
        if (_i + 1 >= _s.size()) return false;
        out->push_back(_s[_i + 1]);  // escapes kept loosely: ids and keys here are plain
        _i += 2;
        continue;
      }
      out->push_back(_s[_i++]);
    }
    if (!Peek('"')) return false;
    ++_i;
    return true;
  }
  std::string_view _s;
  size_t _i = 0;
};

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Trailing zeros go but one decimal stays: 0.5 becomes "0.5000" and then "0.5", 1 becomes "1.0".
std::string Number(float v) {
  // Four decimals keep a point within a ten-thousandth of the area: far below a finger's error.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  // A tiny negative such as -0.00001 rounds to "-0.0000" and would otherwise leave a signed zero.
  if (s == "-0.0") s = "0.0";
  return s;
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // Coinciding ends, as in an outline that returns to its start, have no direction; t = 0 then
  // measures the distance to that point.
  float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.f;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const Vec2 q{a.x + ab.x * t - p.x, a.y + ab.y * t - p.y};
  return std::sqrt(q.x * q.x + q.y * q.y);
}

// Marks only points between first and last; the caller has to mark the two ends.
void Simplify(const std::vector<Vec2>& pts, size_t first, size_t last, float tolerance, std::vector<bool>& keep) {
  // Iterative: a long wobbly stroke must not recurse once per point.
  std::vector<std::pair<size_t, size_t>> stack{{first, last}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    float worst = -1;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
      const float d = DistanceToSegment(pts[i], pts[a], pts[b]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // For (0,0), (1,0.1), (2,0) the worst distance is 0.1: tolerance 0.05 keeps the middle point,
    // 0.2 drops it. Neighbouring points have nothing between them, so worst stays -1 and the
    // splitting ends.
    if (worst > tolerance) {
      keep[at] = true;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
}
}  // namespace

std::vector<Vec2> SimplifyLine(const std::vector<Vec2>& points, float tolerance) {
  if (points.size() < 3) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  Simplify(points, 0, points.size() - 1, tolerance, keep);
  std::vector<Vec2> out;
  for (size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

std::string PatternLinesJson(const std::vector<GestureLine>& lines) {
  std::string s = "[";
  for (size_t l = 0; l < lines.size(); ++l) {
    s += l ? ", " : " ";
    s += "{ \"points\": [";
    for (size_t i = 0; i < lines[l].points.size(); ++i) {
      if (i) s += ", ";
      s += "[" + Number(lines[l].points[i].x) + ", " + Number(lines[l].points[i].y) + "]";
    }
    s += std::string("], \"closed\": ") + (lines[l].closed ? "true" : "false") + " }";
  }
  s += lines.empty() ? "]" : " ]";
  return s;
}

bool ReplacePatternLines(std::string& levelJson, const std::string& patternId, const std::vector<GestureLine>& lines,
                         std::string* error) {
  if (lines.empty()) return Fail(error, "a pattern needs at least one line");
  Scanner scan(levelJson);
  auto root = scan.Value();
  if (!root || !scan.AtEnd() || root->kind != '{') return Fail(error, "the level file is not one JSON object");
  const Node* components = root->Member("components");
  const Node* target = nullptr;
  if (components && components->kind == '[')
    for (const auto& c : components->items) {
      const Node* type = c->Member("type");
      if (!type || type->text != "BaseLevel") continue;
      const Node* patterns = c->Member("gesturePatterns");
      if (!patterns || patterns->kind != '[') continue;
      for (const auto& p : patterns->items) {
        const Node* id = p->Member("id");
        // When several patterns share the id, the last match is the target. The comparison below
        // expects new lines in each of them, so the call then fails unless the others already hold
        // the same lines.
        if (id && id->kind == '"' && id->text == patternId) target = p->Member("lines");
      }
    }
  if (!target) return Fail(error, "the level has no pattern '" + patternId + "' with lines");

  std::string result = levelJson.substr(0, target->begin) + PatternLinesJson(lines) + levelJson.substr(target->end);
  // The new text must read as the old level with only those lines changed.
  using Json = nlohmann::json;
  // The false turns exceptions off: malformed text yields a discarded value, tested below.
  Json before = Json::parse(levelJson, nullptr, false);
  Json after = Json::parse(result, nullptr, false);
  if (before.is_discarded() || after.is_discarded()) return Fail(error, "the level file does not read as JSON");
  // The expected lines are parsed from the same rounded text that was spliced in, so exact
  // comparison of the numbers holds.
  Json expected = before;
  for (auto& c : expected["components"])
    if (c.value("type", "") == "BaseLevel" && c.contains("gesturePatterns"))
      for (auto& p : c["gesturePatterns"])
        if (p.value("id", "") == patternId) p["lines"] = Json::parse(PatternLinesJson(lines));
  if (expected != after) return Fail(error, "the rewritten file would change more than the pattern");
  levelJson = std::move(result);
  return true;
}

}  // namespace df
