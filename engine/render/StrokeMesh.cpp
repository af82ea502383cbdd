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

float Bend(Vec2 a, Vec2 b, Vec2 c) {
  Vec2 u = b - a, v = c - b;
  float lu = u.Length(), lv = v.Length();
  if (lu <= 0 || lv <= 0) return 0;
  float cos = (u.x * v.x + u.y * v.y) / (lu * lv);
  return std::acos(std::clamp(cos, -1.f, 1.f));
}
}  // namespace

void StrokeMesh::Clear() {
  _chunks.clear();
  _points = 0;
  _complete = 0;
  _stroke = 0;
}

size_t StrokeMesh::VertexCount() const {
  size_t n = 0;
  for (const auto& c : _chunks) n += c.vertices.size();
  return n;
}

void StrokeMesh::Build(Chunk& c, size_t index, std::span<const Vec2> pts) {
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
  // Identity on screen: this stroke, this chunk, and the points its shape depends on.
  const uint64_t used = std::min(n, first + CHUNK + 2) - first;
  c.key = (_stroke * 0x9E3779B97F4A7C15ull) ^ (uint64_t{index} << 20) ^ used;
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
  _points = pts.size();
  const size_t chunks = (_points + CHUNK - 1) / CHUNK;
  if (_chunks.size() < chunks) _chunks.resize(chunks);
  // Final chunks stay as they are; the one that held the old end (its cap) and later ones are redone.
  for (size_t i = _complete; i < chunks; ++i) Build(_chunks[i], i, pts);
  // A chunk is final once its last segment and the bend at that segment's end are known.
  _complete = _points >= 2 ? (_points - 2) / CHUNK : 0;
}

void StrokeMesh::AddTo(DrawList& list, Color color) const {
  for (const auto& c : _chunks)
    if (!c.indices.empty()) list.AddGeometry(c.vertices, c.indices, c.key, {}, color);
}

}  // namespace df
