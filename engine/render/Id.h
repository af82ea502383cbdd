#pragma once
// Small generational handles for renderer resources (textures, text layouts, fonts). An id is a
// slot index plus the generation of the slot when the id was handed out; when the cache drops or
// replaces the entry the slot's generation moves on, so an old id is detected as stale instead
// of reading whatever took its place. A zero generation is the null id.
#include <cstdint>
#include <vector>

namespace df {

template <class Tag>
struct Id {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool IsNull() const { return generation == 0; }
  constexpr explicit operator bool() const { return generation != 0; }
  constexpr bool operator==(const Id&) const = default;
  /// Both parts in one number (hashing, comparing draw commands).
  constexpr uint64_t Packed() const { return (uint64_t{generation} << 32) | index; }
};

/// Slots of T addressed by Id<Tag>. Freed slots are reused with a new generation.
template <class T, class Tag>
class SlotPool {
 public:
  using Handle = Id<Tag>;

  Handle Add(T value) {
    uint32_t i;
    if (!_free.empty()) {
      i = _free.back();
      _free.pop_back();
    } else {
      i = static_cast<uint32_t>(_slots.size());
      _slots.push_back({});
    }
    Slot& s = _slots[i];
    s.value = std::move(value);
    s.live = true;
    ++_live;
    return {i, s.generation};
  }
  /// Null when the id is null or stale.
  T* Get(Handle h) {
    if (h.index >= _slots.size()) return nullptr;
    Slot& s = _slots[h.index];
    return s.live && s.generation == h.generation && h.generation != 0 ? &s.value : nullptr;
  }
  const T* Get(Handle h) const { return const_cast<SlotPool*>(this)->Get(h); }
  /// Frees the slot; the id (and every copy of it) goes stale.
  void Remove(Handle h) {
    if (!Get(h)) return;
    Slot& s = _slots[h.index];
    s.value = T{};
    s.live = false;
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(h.index);
    --_live;
  }
  size_t Size() const { return _live; }
  void Clear() {
    for (uint32_t i = 0; i < _slots.size(); ++i)
      if (_slots[i].live) Remove({i, _slots[i].generation});
  }
  /// Calls fn(handle, value) for every live slot.
  template <class Fn>
  void ForEach(Fn&& fn) {
    for (uint32_t i = 0; i < _slots.size(); ++i)
      if (_slots[i].live) fn(Handle{i, _slots[i].generation}, _slots[i].value);
  }

 private:
  struct Slot {
    T value{};
    uint32_t generation = 1;
    bool live = false;
  };
  std::vector<Slot> _slots;
  std::vector<uint32_t> _free;
  size_t _live = 0;
};

}  // namespace df
