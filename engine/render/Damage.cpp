#include "engine/render/Damage.h"

#include <algorithm>

namespace df {

void Damage::AddDamage(Rect r) {
  if (IsEmpty(r)) return;
  // Merge into an overlapping rectangle (again and again, as merging grows it).
  for (size_t i = 0; i < _rects.size(); ++i) {
    if (Overlaps(_rects[i], r)) {
      r = Union(r, _rects[i]);
      _rects.erase(_rects.begin() + static_cast<long>(i));
      i = static_cast<size_t>(-1);
    }
  }
  _rects.push_back(r);
  if (_rects.size() > MAX_RECTS) {
    Rect all = _rects[0];
    for (const Rect& x : _rects) all = Union(all, x);
    _rects.clear();
    _rects.push_back(all);
  }
}

const std::vector<Rect>& Damage::Compute(const DrawList& now, Rect everything) {
  _now.clear();
  uint64_t before = 0;
  for (const DrawCommand& c : now.Commands()) {
    if (c.op == DrawOp::PushClip || c.op == DrawOp::PopClip) continue;
    _now.push_back({c.key, before, c.bounds});
    before = c.key;
  }
  std::sort(_now.begin(), _now.end());
  _rects.clear();
  if (!_valid) {
    _valid = true;
    _rects.push_back(everything);
  } else {
    // Both lists are sorted: walk them together; whatever is in one only is damage.
    size_t i = 0, j = 0;
    while (i < _last.size() || j < _now.size()) {
      if (j == _now.size() || (i < _last.size() && _last[i] < _now[j])) AddDamage(_last[i++].bounds);
      else if (i == _last.size() || _now[j] < _last[i]) AddDamage(_now[j++].bounds);
      else ++i, ++j;
    }
  }
  std::swap(_last, _now);
  return _rects;
}

}  // namespace df
