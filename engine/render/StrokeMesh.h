#pragma once
// The triangles of a drawn line: a strip of quads mitred at every point, round discs at the ends
// and at sharp bends (round caps and joins). Points closer together than the eye can tell apart
// are thinned first: a point is dropped while every point it stands for lies within TOLERANCE of
// the straight piece that replaces them (a slow finger sends many nearly collinear points, and
// each costs triangles). Built incrementally in chunks of CHUNK kept points: a chunk whose points
// are all final is never rebuilt and keeps its draw key, so a growing stroke costs the same each
// frame and only its newest chunk counts as changed on screen. The chunks are kept geometry
// (DrawList::AddKeptGeometry): a frame refers to them, it does not copy them. Their buffers
// outlive a stroke, so the next one grows into them without allocating.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/DrawList.h"

namespace df {

class StrokeMesh {
 public:
  static constexpr size_t CHUNK = 32;
  /// Discs are laid at bends sharper than this (radians); the mitred strip covers gentler ones.
  static constexpr float JOIN_ANGLE = 0.9f;
  static constexpr int DISC_SEGMENTS = 12;
  /// How far (world units) a dropped point may be from the line drawn in its place.
  static constexpr float TOLERANCE = 0.35f;
  /// At most this many points are dropped in a row (bounds the work per point on a long straight line).
  static constexpr size_t MAX_RUN = 48;

  /// Brings the mesh up to `points` (world units): the same stroke grown at its end, or a new
  /// one (then it starts over).
  void Update(std::span<const Vec2> points, float thickness);
  void Clear();
  /// Appends one geometry command per chunk. The list may refer to the chunks: they stay as
  /// they are until the next Update or Clear.
  void AddTo(DrawList& list, Color color) const;

  /// Points taken in (the stroke's length as given).
  size_t Points() const { return _points; }
  /// Points the mesh is built on, after thinning; the last is always the newest point given.
  const std::vector<Vec2>& Kept() const { return _kept; }
  size_t VertexCount() const;
  /// Chunks built so far, counting rebuilds (tests: a long stroke rebuilds only its tail).
  uint64_t ChunkBuilds() const { return _builds; }

 private:
  struct Chunk {
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
    uint64_t key = 0;
    Rect bounds;
  };
  void Build(Chunk& c, size_t index);
  void Take(std::span<const Vec2> points, size_t i);

  std::vector<Chunk> _chunks;  // the first _used are this stroke's; the rest keep their buffers
  size_t _used = 0;
  std::vector<Vec2> _kept;
  size_t _points = 0;
  size_t _anchor = 0;    // index (in the points given) of the kept point before the tip
  size_t _complete = 0;  // chunks that are final
  float _thickness = 0;
  Vec2 _first;
  uint64_t _stroke = 0;
  uint64_t _builds = 0;
};

}  // namespace df
