#pragma once
// Pixel rectangles and colours for the SDL side of the renderer (engine/sdl only).
#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace df::sdl {

inline Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

inline SDL_Rect Union(SDL_Rect a, SDL_Rect b) {
  SDL_Rect out{};
  SDL_UnionRect(&a, &b, &out);
  return out;
}

inline bool Contains(SDL_Rect outer, SDL_Rect inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

/// a inside b; empty (at a's corner) when they do not meet.
inline SDL_Rect Clamp(SDL_Rect a, SDL_Rect b) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&a, &b, &out)) return {a.x, a.y, 0, 0};
  return out;
}

// A pixel coordinate as an int: an object far off (at 1e308, so inf once in pixels) lands far
// outside the canvas instead of overflowing the conversion.
inline int PixelOf(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9f, 1e9f));
}

}  // namespace df::sdl
