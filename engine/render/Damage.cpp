#include "engine/render/Damage.h"

#include <algorithm>

namespace df {
namespace {
float Area(Rect r) { return IsEmpty(r) ? 0.f : r.width * r.height; }

// What drawing the union costs beyond drawing both.
float MergeCost(Rect a, Rect b) { return Area(Union(a, b)) - Area(a) - Area(b); }

bool ByKey(const auto& a, const auto& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; }

// assign() allocates exactly what it is asked for: a list one command longer each frame would
// reallocate every frame. Doubling keeps that to a few times per stroke.
template <class T>
void Fill(std::vector<T>& v, size_t n, T value) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
  v.assign(n, value);
}
template <class T, class It>
void Copy(std::vector<T>& v, It from, It to) {
  const auto n = static_cast<size_t>(to - from);
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
  v.assign(from, to);
}
}  // namespace

void RectSet::Add(Rect r) {
  if (IsEmpty(r)) return;
  // Merge with a rectangle when one pass over both is no dearer than two (again and again, as
  // merging grows it); far-apart changes stay apart.
  for (size_t i = 0; i < _rects.size(); ++i) {
    if (MergeCost(_rects[i], r) <= MERGE_SLACK) {
      r = Union(r, _rects[i]);
      _rects.erase(_rects.begin() + static_cast<long>(i));
      i = static_cast<size_t>(-1);
    }
  }
  _rects.push_back(r);
  while (_rects.size() > MAX_RECTS) {
    size_t bi = 0, bj = 1;
    float best = MergeCost(_rects[0], _rects[1]);
    for (size_t i = 0; i < _rects.size(); ++i)
      for (size_t j = i + 1; j < _rects.size(); ++j)
        if (float cost = MergeCost(_rects[i], _rects[j]); cost < best) {
          best = cost;
          bi = i;
          bj = j;
        }
    _rects[bi] = Union(_rects[bi], _rects[bj]);
    _rects.erase(_rects.begin() + static_cast<long>(bj));
  }
}

// The commands both lists begin and end with, key for key, are paired where they stand (a
// frame where a line grows changes a few commands near its end: only those are sorted). The
// rest are paired by key (the n-th of a key with the n-th); the ones without a partner are
// damaged, then the largest set of pairs that kept their relative order is kept; the others
// moved in the drawing order and are damaged too.
void Damage::Match() {
  const size_t nl = _last.size(), nn = _now.size();
  size_t head = 0, tail = 0;
  while (head < nl && head < nn && _last[head].key == _now[head].key) ++head;
  while (tail < nl - head && tail < nn - head && _last[nl - 1 - tail].key == _now[nn - 1 - tail].key) ++tail;
  Copy(_oldMiddle, _last.begin() + static_cast<long>(head), _last.end() - static_cast<long>(tail));
  Copy(_newMiddle, _now.begin() + static_cast<long>(head), _now.end() - static_cast<long>(tail));
  std::sort(_oldMiddle.begin(), _oldMiddle.end(), [](const Entry& a, const Entry& b) { return ByKey(a, b); });
  std::sort(_newMiddle.begin(), _newMiddle.end(), [](const Entry& a, const Entry& b) { return ByKey(a, b); });
  const std::vector<Entry>& was = _oldMiddle;
  const std::vector<Entry>& is = _newMiddle;
  _pairs.clear();
  size_t i = 0, j = 0;
  while (i < was.size() || j < is.size()) {
    if (j == is.size() || (i < was.size() && was[i].key < is[j].key)) {
      _rects.Add(was[i++].bounds);
    } else if (i == was.size() || is[j].key < was[i].key) {
      _first = std::min(_first, is[j].order);
      _rects.Add(is[j++].bounds);
    } else {
      _pairs.push_back({is[j].order, was[i].order});
      ++i, ++j;
    }
  }
  std::sort(_pairs.begin(), _pairs.end(), [](const Pair& a, const Pair& b) { return a.now < b.now; });
  // Longest increasing run of old places, in new order (patience sorting).
  _tails.clear();
  Fill(_prev, _pairs.size(), UINT32_MAX);
  for (uint32_t k = 0; k < _pairs.size(); ++k) {
    auto at = std::lower_bound(_tails.begin(), _tails.end(), _pairs[k].last,
                               [&](uint32_t t, uint32_t v) { return _pairs[t].last < v; });
    if (at != _tails.begin()) _prev[k] = *(at - 1);
    if (at == _tails.end()) _tails.push_back(k);
    else *at = k;
  }
  Fill(_kept, _pairs.size(), uint8_t{0});
  for (uint32_t k = _tails.empty() ? UINT32_MAX : _tails.back(); k != UINT32_MAX; k = _prev[k]) _kept[k] = 1;
  for (uint32_t k = 0; k < _pairs.size(); ++k)
    if (!_kept[k]) {
      _first = std::min(_first, _pairs[k].now);
      _rects.Add(_bounds[_pairs[k].now]);
    }
}

const std::vector<Rect>& Damage::Compute(const DrawList& now, Rect everything) {
  _now.clear();
  _bounds.clear();
  for (const DrawCommand& c : now.Commands()) {
    if (c.op == DrawOp::PushClip || c.op == DrawOp::PopClip) continue;
    _now.push_back({c.key, static_cast<uint32_t>(_bounds.size()), c.bounds});
    _bounds.push_back(c.bounds);
  }
  _rects.Clear();
  _first = static_cast<uint32_t>(_bounds.size());
  if (!_valid) {
    _valid = true;
    _first = 0;
    _rects.Add(everything);
  } else {
    Match();
  }
  std::swap(_last, _now);
  return _rects.Rects();
}

}  // namespace df
