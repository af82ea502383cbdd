#pragma once
// The frame as a list of draw commands in draw order: what graphics produce and what a backend
// executes. Everything is in world units (canvas space, y up); the backend maps world to pixels
// with its view (the main camera, or a snapshot's frame). A component that draws implements
// IDrawable (Drawable.h) and appends commands here; it never calls the backend.
//
//   list.AddRect(worldRect, colour);                        // a plain filled rectangle
//   list.AddSprite(Textures::Sprite("Art/Cup", px), worldRect, tint);
//   list.AddText(layout.texture, worldRect, tint);          // a laid-out text (TextLayouts)
//   list.AddGeometry(vertices, indices, key);               // triangles (copied into the list)
//   list.AddKeptGeometry(vertices, indices, key, bounds);   // triangles their owner keeps (a line's parts)
//   list.PushClip(worldRect); ... list.PopClip();           // nested clips intersect
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Textures.h"

namespace df {

enum class DrawOp : uint8_t { Rect, Sprite, Text, Geometry, PushClip, PopClip };

/// A vertex of geometry: world position, colour (straight alpha) and texture coordinates.
struct DrawVertex {
  Vec2 position;
  Color color;
  Vec2 uv;
};

struct DrawCommand {
  DrawOp op = DrawOp::Rect;
  /// Rect, Sprite, Text: where it lands. PushClip: the clip asked for.
  Rect rect;
  /// Sprite: the part of the texture shown, 0..1 from the texture's top-left corner.
  Rect uv{0, 0, 1, 1};
  /// Fill colour (Rect) or tint (Sprite, Text; Geometry multiplies its vertex colours by it).
  Color color = Color::White();
  TextureId texture;
  /// Geometry: its vertices and indices, in the list's arrays from firstVertex / firstIndex, or
  /// where their owner keeps them (DrawList::AddKeptGeometry). Read them with VerticesOf / IndicesOf.
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  const DrawVertex* keptVertices = nullptr;
  const int* keptIndices = nullptr;
  /// What the command shows, condensed: equal keys draw equal pixels (with equal bounds).
  uint64_t key = 0;
  /// World area the command may touch, its clip applied; empty when it draws nothing.
  Rect bounds;
  /// The clip in force (world), when `clipped`.
  Rect clip;
  bool clipped = false;
};

class DrawList {
 public:
  void Clear();
  void AddRect(Rect world, Color color);
  /// A texture stretched over `world`; nothing when the id is null.
  void AddSprite(TextureId texture, Rect world, Color tint, Rect uv = {0, 0, 1, 1});
  void AddText(TextureId texture, Rect world, Color tint);
  /// Triangles over the given vertices (indices count from the first of them). `key` names the
  /// shape's content (it must change whenever a vertex does); 0 hashes the vertices.
  void AddGeometry(std::span<const DrawVertex> vertices, std::span<const int> indices, uint64_t key = 0,
                   TextureId texture = {}, Color tint = Color::White());
  /// Triangles their owner keeps unchanged under `key` (new vertices, new key), with their
  /// `bounds` worked out once: a frame then costs the same however many such pieces there are.
  /// A list that refers to kept geometry (ReferToKept) does not copy them.
  void AddKeptGeometry(std::span<const DrawVertex> vertices, std::span<const int> indices, uint64_t key, Rect bounds,
                       Color tint = Color::White());
  /// Whether AddKeptGeometry refers to the owner's vertices instead of copying them. Only for a
  /// list drawn before anything can change or free them: the backend's list of the frame (a
  /// list kept for later frames, an afterimage's, copies).
  void ReferToKept(bool refer) { _referToKept = refer; }
  void PushClip(Rect world);
  void PopClip();

  const std::vector<DrawCommand>& Commands() const { return _commands; }
  /// A geometry command's vertices and indices (indices count from its first vertex).
  std::span<const DrawVertex> VerticesOf(const DrawCommand& c) const {
    return {c.keptVertices ? c.keptVertices : _vertices.data() + c.firstVertex, c.vertexCount};
  }
  std::span<const int> IndicesOf(const DrawCommand& c) const {
    return {c.keptIndices ? c.keptIndices : _indices.data() + c.firstIndex, c.indexCount};
  }
  /// The clip in force now (for callers that skip work outside it); false when there is none.
  bool CurrentClip(Rect* out) const;

 private:
  void AddTextured(DrawOp op, TextureId texture, Rect world, Color tint, Rect uv);
  void Finish(DrawCommand& c, Rect area);
  void AddTriangles(DrawCommand& c, std::span<const DrawVertex> vertices, std::span<const int> indices, bool refer);
  std::vector<DrawCommand> _commands;
  std::vector<DrawVertex> _vertices;
  std::vector<int> _indices;
  std::vector<Rect> _clips;
  bool _referToKept = false;
};

/// Rectangle helpers in world units.
Rect Intersect(Rect a, Rect b);
Rect Union(Rect a, Rect b);
inline bool IsEmpty(Rect r) { return r.width <= 0 || r.height <= 0; }
inline bool Overlaps(Rect a, Rect b) { return !IsEmpty(Intersect(a, b)); }

}  // namespace df
