#include "engine/render/StrokeMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace df {
namespace {
uint64_t NextStroke() {
  static uint64_t serial = 0;
  return ++serial;
}

// Distance from p to the segment a-b.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0.f;
  t = std::clamp(t, 0.f, 1.f);
  return (p - (a + ab * t)).Length();
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}

float Bend(Vec2 a, Vec2 b, Vec2 c) {
  Vec2 u = b - a, v = c - b;
  float lu = u.Length(), lv = v.Length();
  if (lu <= 0 || lv <= 0) return 0;
  float cos = (u.x * v.x + u.y * v.y) / (lu * lv);
  return std::acos(std::clamp(cos, -1.f, 1.f));
}
}  // namespace

void StrokeMesh::Clear() {
  _used = 0;
  _kept.clear();
  _points = 0;
  _anchor = 0;
  _complete = 0;
  _stroke = 0;
}

size_t StrokeMesh::VertexCount() const {
  size_t n = 0;
  for (size_t i = 0; i < _used; ++i) n += _chunks[i].vertices.size();
  return n;
}

void StrokeMesh::Build(Chunk& c, size_t index) {
  const std::span<const Vec2> pts = _kept;
  ++_builds;
  c.vertices.clear();
  c.indices.clear();
  // Room for the strip and a few discs up front: a growing chunk does not reallocate each point.
  c.vertices.reserve(2 * CHUNK + 2 + 4 * (DISC_SEGMENTS + 2));
  c.indices.reserve(6 * CHUNK + 4 * 3 * DISC_SEGMENTS);
  const float r = _thickness / 2;
  const size_t n = pts.size();
  const size_t first = index * CHUNK, last = std::min(n, first + CHUNK);  // points [first, last)
  auto vertex = [&](Vec2 p) {
    c.vertices.push_back({p, Color::White(), {0, 0}});
    return static_cast<int>(c.vertices.size() - 1);
  };
  auto disc = [&](Vec2 p) {
    int centre = vertex(p);
    for (int k = 0; k <= DISC_SEGMENTS; ++k) {
      float a = 2 * std::numbers::pi_v<float> * k / DISC_SEGMENTS;
      vertex({p.x + r * std::cos(a), p.y + r * std::sin(a)});
    }
    for (int k = 0; k < DISC_SEGMENTS; ++k) c.indices.insert(c.indices.end(), {centre, centre + 1 + k, centre + 2 + k});
  };
  auto unitNormal = [&](size_t a, size_t b) {
    Vec2 d = pts[b] - pts[a];
    float len = d.Length();
    return len > 0 ? Vec2{-d.y / len, d.x / len} : Vec2{};
  };
  // The two edge points at point p: mitred between its segments, so neighbouring quads share
  // their edge (no seams); sharp bends get a disc instead of a long spike.
  auto edges = [&](size_t p, int* left, int* right) {
    Vec2 in = p > 0 ? unitNormal(p - 1, p) : Vec2{}, out = p + 1 < n ? unitNormal(p, p + 1) : Vec2{};
    Vec2 m = in + out;
    float ml = m.Length();
    Vec2 off;
    if (ml < 1e-4f) off = (out.Length() > 0 ? out : in) * r;
    else {
      m = m / ml;
      Vec2 ref = out.Length() > 0 ? out : in;
      float cos = std::max(0.5f, m.x * ref.x + m.y * ref.y);  // at most twice the radius
      off = m * (r / cos);
    }
    *left = vertex(pts[p] + off);
    *right = vertex(pts[p] - off);
  };
  int l0 = 0, r0 = 0;
  edges(first, &l0, &r0);
  for (size_t p = first; p < last; ++p) {
    const bool end = p == 0 || p + 1 == n;
    if (end || (p + 1 < n && Bend(pts[p - 1], pts[p], pts[p + 1]) > JOIN_ANGLE)) disc(pts[p]);
    if (p + 1 >= n) continue;
    int l1 = 0, r1 = 0;
    edges(p + 1, &l1, &r1);
    c.indices.insert(c.indices.end(), {l0, r0, r1, l0, r1, l1});
    l0 = l1;
    r0 = r1;
  }
  Rect& b = c.bounds;
  b = {};
  if (!c.vertices.empty()) {
    float x0 = c.vertices[0].position.x, x1 = x0, y0 = c.vertices[0].position.y, y1 = y0;
    for (const DrawVertex& v : c.vertices) {
      x0 = std::min(x0, v.position.x);
      x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y);
      y1 = std::max(y1, v.position.y);
    }
    b = {x0, y0, x1 - x0, y1 - y0};
  }
  // Identity on screen: this stroke, this chunk, this build (a rebuilt chunk may have the same
  // number of points, its last one moved).
  c.key = Mix(Mix(Mix(0, _stroke), index), _builds);
}

// Takes point i of the stroke: it replaces the tip while the points since the last kept one
// stay within TOLERANCE of the straight piece to it; else the tip is kept and i is the new tip.
void StrokeMesh::Take(std::span<const Vec2> pts, size_t i) {
  if (_kept.size() < 2) {
    if (_kept.size() == 1) _anchor = i - 1;
    _kept.push_back(pts[i]);
    return;
  }
  const Vec2 a = _kept[_kept.size() - 2];
  bool straight = i - _anchor <= MAX_RUN;
  for (size_t k = _anchor + 1; straight && k < i; ++k) straight = DistanceToSegment(pts[k], a, pts[i]) <= TOLERANCE;
  if (straight) {
    _kept.back() = pts[i];
  } else {
    _anchor = i - 1;
    _kept.push_back(pts[i]);
  }
}

void StrokeMesh::Update(std::span<const Vec2> pts, float thickness) {
  if (pts.empty()) {
    Clear();
    return;
  }
  if (pts.size() < _points || thickness != _thickness || !(pts[0] == _first) || _stroke == 0) {
    Clear();
    _stroke = NextStroke();
    _thickness = thickness;
    _first = pts[0];
  }
  if (pts.size() == _points) return;
  for (size_t i = _points; i < pts.size(); ++i) Take(pts, i);
  _points = pts.size();
  const size_t n = _kept.size();
  const size_t chunks = (n + CHUNK - 1) / CHUNK;
  if (_chunks.size() < chunks) _chunks.resize(chunks);
  _used = chunks;
  // Final chunks stay as they are; the one that held the old end (its cap) and later ones are redone.
  for (size_t i = _complete; i < chunks; ++i) Build(_chunks[i], i);
  // A chunk is final once its last segment and the bend at that segment's end are known: chunk
  // i reads kept points up to CHUNK * i + CHUNK + 1, and only the tip (the last) may still move.
  _complete = n >= 3 ? (n - 3) / CHUNK : 0;
}

void StrokeMesh::AddTo(DrawList& list, Color color) const {
  for (size_t i = 0; i < _used; ++i) {
    const Chunk& c = _chunks[i];
    if (!c.indices.empty()) list.AddKeptGeometry(c.vertices, c.indices, c.key, c.bounds, color);
  }
}

}  // namespace df
