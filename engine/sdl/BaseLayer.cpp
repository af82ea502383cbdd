#include "engine/sdl/BaseLayer.h"

#include <algorithm>

#include "engine/sdl/Executor.h"
#include "engine/sdl/SdlRects.h"

namespace df::sdl {

void BaseLayer::Drop() {
  if (_texture) SDL_DestroyTexture(_texture);
  _texture = nullptr;
  _held.clear();
}

bool BaseLayer::Make(SDL_Renderer* renderer, SDL_Rect area) {
  Drop();
  _texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w, area.h);
  if (!_texture) return false;
  SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_NONE);
  _area = area;
  return true;
}

SDL_Rect BaseLayer::Inside(SDL_Rect area) const {
  area = Clamp(area, _area);
  return SDL_Rect{area.x - _area.x, area.y - _area.y, area.w, area.h};
}

bool BaseLayer::Holds(SDL_Rect area) const { return _texture && !_held.empty() && Contains(_area, area); }

void BaseLayer::CopyTo(SDL_Renderer* renderer, SDL_Rect area) const {
  const SDL_Rect from = Inside(area);
  SDL_RenderCopy(renderer, _texture, &from, &area);
}

uint32_t BaseLayer::Update(SDL_Renderer* renderer, Executor& exec, const Frame& f, FrameStats& stats) {
  const DrawList& list = *f.list;
  _entries.clear();
  for (const DrawCommand& c : list.Commands())
    if (c.op != DrawOp::PushClip && c.op != DrawOp::PopClip) _entries.push_back({c.key, c.bounds});
  const auto n = static_cast<uint32_t>(_entries.size());
  _firstChanges[_frame++ % _firstChanges.size()] = f.firstChange;
  // The base may reach as far as nothing changed for BASE_FRAMES frames.
  uint32_t want = _frame < _firstChanges.size() ? 0 : n;
  for (uint32_t first : _firstChanges) want = std::min(want, first);
  SDL_Rect dirty{};
  for (const Rect& world : *f.damage) {
    const SDL_Rect area = DamagePixels(world, f.view, f.canvas);
    if (area.w > 0 && area.h > 0) dirty = dirty.w > 0 ? Union(dirty, area) : area;
  }
  if (f.everything || want == 0) {
    _held.clear();  // nothing worth keeping; the texture stays for later
    want = 0;
  } else if (!_texture || !Contains(_area, dirty)) {
    // The margin goes around the new changes only: the sides they did not reach stay put, or
    // every regrowth would widen the base on all four sides.
    SDL_Rect grown = Clamp({dirty.x - BASE_MARGIN, dirty.y - BASE_MARGIN, dirty.w + 2 * BASE_MARGIN,
                            dirty.h + 2 * BASE_MARGIN},
                           f.canvas);
    if (_texture) grown = Union(_area, grown);
    if (dirty.w > 0) Make(renderer, grown);
  }
  if (!_texture) return 0;

  // The base draws with the view moved to its corner.
  RenderView baseView = f.view;
  baseView.offsetX -= static_cast<float>(_area.x);
  baseView.offsetY -= static_cast<float>(_area.y);
  const auto held = static_cast<uint32_t>(_held.size());
  uint32_t same = 0;
  while (same < held && same < n && _held[same].key == _entries[same].key) ++same;

  if (want == 0) {
    _held.clear();
  } else if (same < held) {
    // Commands in the base changed: take them out again, redrawing their places from the rest.
    want = std::min(want, same);
    _repair.Clear();
    for (uint32_t k = want; k < held; ++k) _repair.Add(_held[k].bounds);
    SDL_SetRenderTarget(renderer, _texture);
    if (want > 0)
      for (const Rect& world : _repair.Rects())
        exec.Draw(list, baseView, Inside(DamagePixels(world, f.view, f.canvas)), &f.background, stats, 0, want);
    _held.resize(want);
  } else if (want > held) {
    // Commands that stayed put join the base, drawn over what it holds.
    SDL_SetRenderTarget(renderer, _texture);
    exec.Draw(list, baseView, Inside(_area), held == 0 ? &f.background : nullptr, stats, held, want);
    // Grown by doubling (assign would allocate the exact size, every time it grows).
    if (_held.capacity() < want) _held.reserve(std::max<size_t>(want, 2 * _held.capacity()));
    _held.assign(_entries.begin(), _entries.begin() + want);
  } else {
    want = held;  // the base is still a true beginning of the list
  }
  SDL_SetRenderTarget(renderer, nullptr);
  return want;
}

}  // namespace df::sdl
