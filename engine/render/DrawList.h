#pragma once
// The frame as a list of draw commands in draw order: what graphics produce and what a backend
// executes. Everything is in world units (canvas space, y up); the backend maps world to pixels
// with its view (the main camera, or a snapshot's frame). A component that draws implements
// IDrawable (Drawable.h) and appends commands here; it never calls the backend.
//
//   list.AddRect(worldRect, colour);                        // a plain filled rectangle
//   list.AddSprite(Textures::Sprite("Art/Cup", px), worldRect, tint);
//   list.AddText(layout.texture, worldRect, tint);          // a laid-out text (TextLayouts)
//   list.AddGeometry(vertices, indices, key);               // triangles, e.g. the player's line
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
  /// Geometry: its vertices and indices in the list's arrays.
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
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
  void PushClip(Rect world);
  void PopClip();

  const std::vector<DrawCommand>& Commands() const { return _commands; }
  const std::vector<DrawVertex>& Vertices() const { return _vertices; }
  const std::vector<int>& Indices() const { return _indices; }
  /// The clip in force now (for callers that skip work outside it); false when there is none.
  bool CurrentClip(Rect* out) const;

 private:
  void AddTextured(DrawOp op, TextureId texture, Rect world, Color tint, Rect uv);
  void Finish(DrawCommand& c, Rect area);
  std::vector<DrawCommand> _commands;
  std::vector<DrawVertex> _vertices;
  std::vector<int> _indices;
  std::vector<Rect> _clips;
};

/// Rectangle helpers in world units.
Rect Intersect(Rect a, Rect b);
Rect Union(Rect a, Rect b);
inline bool IsEmpty(Rect r) { return r.width <= 0 || r.height <= 0; }
inline bool Overlaps(Rect a, Rect b) { return !IsEmpty(Intersect(a, b)); }

}  // namespace df
