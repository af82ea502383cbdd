/*
 * Turns drawing calls into a flat list of commands, each shape carrying a clipped world area and a
 * content key. A drawing call rejects input that would show nothing, fills a command and lets
 * Finish apply the innermost clip and compute the key; a shape whose clipped bounds are empty is
 * not stored. Clip pushes and pops are commands too, mirrored by a stack that Finish reads, so a
 * clip must be pushed before the shapes it limits.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace df {
namespace {
// Eight bytes a step (every step a bijection of the state, so inputs that differ in one word
// never collide): a frame hashes every command, and particles hash their vertices.
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Word(uint64_t w) {
    // The multiplier is odd, so the product can be undone modulo 2^64; the shift then brings high
    // bits down, which multiplication alone cannot.
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void Bytes(const void* p, size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t w;
      std::memcpy(&w, b, 8);
      Word(w);
    }
    if (n > 0) {
      uint64_t w = 0;
      std::memcpy(&w, b, n);
      // One to seven bytes remain, so on a little-endian machine the top byte is free to hold
      // their count: DrawOp::Sprite (1) hashes as 0x0100000000000001.
      Word(w ^ (uint64_t{n} << 56));
    }
  }
  template <class T>
  void Add(const T& v) {
    // Hashes raw memory, so T must have no padding, whose bytes could differ between equal values.
    Bytes(&v, sizeof v);
  }
};
}  // namespace

Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Touching edges count as empty: spans 0..10 and 10..15 give x1 = x0 = 10.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Union(Rect a, Rect b) {
  // An empty rectangle is skipped, or its position would stretch the result.
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

void DrawList::Clear() {
  _commands.clear();
  _vertices.clear();
  _indices.clear();
  _clips.clear();
}

bool DrawList::CurrentClip(Rect* out) const {
  if (_clips.empty()) return false;
  *out = _clips.back();
  return true;
}

// Needs op, rect, uv, color, texture and the caller's key set first, and must run once per
// command, since it replaces that key with a hash that includes it. Array offsets stay out of the
// hash, so a shape keeps its key when geometry before it changes.
void DrawList::Finish(DrawCommand& c, Rect area) {
  c.clipped = CurrentClip(&c.clip);
  c.bounds = c.clipped ? Intersect(area, c.clip) : area;
  Hasher h;
  h.Add(c.op);
  h.Add(c.rect);
  h.Add(c.uv);
  h.Add(c.color);
  h.Add(c.texture.Packed());
  h.Add(c.key);
  h.Add(c.clipped);
  if (c.clipped) h.Add(c.clip);
  c.key = h.h;
}

void DrawList::AddRect(Rect world, Color color) {
  if (IsEmpty(world) || color.a <= 0) return;
  DrawCommand c;
  c.op = DrawOp::Rect;
  c.rect = world;
  c.color = color;
  Finish(c, world);
  if (!IsEmpty(c.bounds)) _commands.push_back(c);
}

void DrawList::AddSprite(TextureId texture, Rect world, Color tint, Rect uv) {
  AddTextured(DrawOp::Sprite, texture, world, tint, uv);
}

void DrawList::AddText(TextureId texture, Rect world, Color tint) {
  AddTextured(DrawOp::Text, texture, world, tint, {0, 0, 1, 1});
}

void DrawList::AddTextured(DrawOp op, TextureId texture, Rect world, Color tint, Rect uv) {
  if (!texture || IsEmpty(world) || tint.a <= 0) return;
  DrawCommand c;
  c.op = op;
  c.rect = world;
  c.uv = uv;
  c.color = tint;
  c.texture = texture;
  Finish(c, world);
  if (!IsEmpty(c.bounds)) _commands.push_back(c);
}

void DrawList::AddGeometry(std::span<const DrawVertex> vertices, std::span<const int> indices, uint64_t key,
                           TextureId texture, Color tint) {
  if (vertices.empty() || indices.size() < 3 || tint.a <= 0) return;
  float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
  for (const auto& v : vertices) {
    x0 = std::min(x0, v.position.x);
    x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y);
    y1 = std::max(y1, v.position.y);
  }
  if (key == 0) {
    Hasher h;
    h.Bytes(vertices.data(), vertices.size_bytes());
    h.Bytes(indices.data(), indices.size_bytes());
    key = h.h;
  }
  DrawCommand c;
  c.color = tint;
  c.texture = texture;
  c.key = key;
  c.rect = {x0, y0, x1 - x0, y1 - y0};
  AddTriangles(c, vertices, indices, false);
}

void DrawList::AddKeptGeometry(std::span<const DrawVertex> vertices, std::span<const int> indices, uint64_t key,
                               Rect bounds, Color tint) {
  if (vertices.empty() || indices.size() < 3 || tint.a <= 0) return;
  DrawCommand c;
  c.color = tint;
  c.key = key;
  c.rect = bounds;
  AddTriangles(c, vertices, indices, _referToKept);
}

void DrawList::AddTriangles(DrawCommand& c, std::span<const DrawVertex> vertices, std::span<const int> indices,
                            bool refer) {
  c.op = DrawOp::Geometry;
  c.vertexCount = static_cast<uint32_t>(vertices.size());
  c.indexCount = static_cast<uint32_t>(indices.size());
  Finish(c, c.rect);
  if (IsEmpty(c.bounds)) return;
  if (refer) {
    c.keptVertices = vertices.data();
    c.keptIndices = indices.data();
  } else {
    // Offsets are taken before the append. Indices are copied unchanged: after 100 stored
    // vertices, a triangle gets firstVertex 100 and keeps 0, 1, 2.
    c.firstVertex = static_cast<uint32_t>(_vertices.size());
    c.firstIndex = static_cast<uint32_t>(_indices.size());
    _vertices.insert(_vertices.end(), vertices.begin(), vertices.end());
    _indices.insert(_indices.end(), indices.begin(), indices.end());
  }
  _commands.push_back(c);
}

void DrawList::PushClip(Rect world) {
  // Pushed even when empty, so the matching PopClip removes this entry and not an enclosing one.
  Rect now = _clips.empty() ? world : Intersect(_clips.back(), world);
  DrawCommand c;
  c.op = DrawOp::PushClip;
  c.rect = now;
  _clips.push_back(now);
  _commands.push_back(c);
}

void DrawList::PopClip() {
  // An unmatched pop adds no command, so pops never outnumber pushes in the list.
  if (_clips.empty()) return;
  _clips.pop_back();
  DrawCommand c;
  c.op = DrawOp::PopClip;
  _commands.push_back(c);
}

}  // namespace df
