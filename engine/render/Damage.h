#pragma once
// Which parts of the target changed between two frames' draw lists, so a backend redraws only
// those (a still screen costs nothing but building and comparing the list). Commands are matched
// across the two lists by content (equal keys draw equal pixels); a command found in only one
// list adds its bounds to the damage, and so does a matched one that changed its place in the
// drawing order relative to the others (what it overlaps may now be above or below it). A
// command next to one that changed is not damaged: its own pixels are the same.
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace df {

/// Rectangles to redraw. One that overlaps or nearly touches another joins it while a single
/// pass over their union is no dearer than a pass over each; far-apart ones stay apart.
class RectSet {
 public:
  /// At most this many rectangles; beyond it the pair whose union adds the least is merged.
  static constexpr size_t MAX_RECTS = 8;
  /// What a pass over the list costs by itself, as area (world units squared).
  static constexpr float MERGE_SLACK = 4096.f;

  void Clear() { _rects.clear(); }
  void Add(Rect r);
  const std::vector<Rect>& Rects() const { return _rects; }

 private:
  std::vector<Rect> _rects;
};

class Damage {
 public:
  /// The world rectangles to redraw so the target shows `now`; empty when nothing changed.
  /// The first call, and the first after Invalidate, returns `everything`.
  const std::vector<Rect>& Compute(const DrawList& now, Rect everything);
  /// Place (among the drawing commands, clip commands not counted) of the first command of the
  /// last computed list that is new or moved; the list's length when none is.
  uint32_t FirstChange() const { return _first; }
  /// Redraw everything next time (a resize, a lost target).
  void Invalidate() { _valid = false; }

 private:
  struct Entry {
    uint64_t key;
    uint32_t order;  // place in its list (clip commands not counted)
    Rect bounds;
  };
  struct Pair {
    uint32_t now, last;
  };
  void Match();
  std::vector<Entry> _last, _now;            // in drawing order
  std::vector<Entry> _oldMiddle, _newMiddle;  // what Match sorts by key
  std::vector<Pair> _pairs;
  std::vector<uint32_t> _tails, _prev;
  std::vector<uint8_t> _kept;
  std::vector<Rect> _bounds;  // this frame's, by place
  RectSet _rects;
  uint32_t _first = 0;
  bool _valid = false;
};

}  // namespace df
