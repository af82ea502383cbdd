#pragma once
// Which parts of the target changed between two frames' draw lists, so a backend redraws only
// those (a still screen costs nothing but building and comparing the list). A command counts as
// unchanged when the same content, drawn after the same predecessor, is in both lists; every
// other command adds its bounds, old and new, to the damage.
#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace df {

class Damage {
 public:
  /// At most this many rectangles come back; beyond it they are merged into one.
  static constexpr size_t MAX_RECTS = 8;

  /// The world rectangles to redraw so the target shows `now`; empty when nothing changed.
  /// The first call, and the first after Invalidate, returns `everything`.
  const std::vector<Rect>& Compute(const DrawList& now, Rect everything);
  /// Redraw everything next time (a resize, a lost target).
  void Invalidate() { _valid = false; }

 private:
  struct Entry {
    uint64_t key;
    uint64_t before;
    Rect bounds;
    bool operator<(const Entry& o) const { return key != o.key ? key < o.key : before < o.before; }
  };
  void AddDamage(Rect r);
  std::vector<Entry> _last, _now;
  std::vector<Rect> _rects;
  bool _valid = false;
};

}  // namespace df
