#pragma once
// The base: the list's first commands, those that have not changed for a while, drawn alone over
// the background into a texture of its own. A damaged region is copied from it and only the
// later commands are drawn over the copy, so a pencil moving over a detailed picture redraws
// the pencil, not the picture. Only the part of the canvas where frames change is kept (a
// stroke's neighbourhood, not the whole screen), grown with a margin when changes go beyond it.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/Damage.h"
#include "engine/render/DrawList.h"
#include "engine/sdl/SdlBackend.h"

namespace df::sdl {

class Executor;

class BaseLayer {
 public:
  /// Commands that stayed put this many frames join the base.
  static constexpr size_t BASE_FRAMES = 30;
  /// Margin (pixels) the base grows by beyond the changes that outgrew it.
  static constexpr int BASE_MARGIN = 160;

  BaseLayer() = default;
  ~BaseLayer() { Drop(); }
  BaseLayer(const BaseLayer&) = delete;
  BaseLayer& operator=(const BaseLayer&) = delete;

  /// What this frame asks of the drawing.
  struct Frame {
    const DrawList* list = nullptr;
    RenderView view;
    SDL_Rect canvas{};
    const std::vector<Rect>* damage = nullptr;  // world rectangles to redraw
    bool everything = false;                   // the whole canvas is redrawn
    uint32_t firstChange = 0;                  // Damage::FirstChange
    Color background;
  };

  /// Brings the base up to date for `frame` on `renderer` (leaving the render target at null);
  /// returns how many of the list's first drawing commands it holds, 0 when it holds none.
  uint32_t Update(SDL_Renderer* renderer, Executor& exec, const Frame& frame, FrameStats& stats);
  /// Whether the target area `area` can be copied from the base.
  bool Holds(SDL_Rect area) const;
  /// Copies the target area `area` from the base onto the renderer's current target.
  void CopyTo(SDL_Renderer* renderer, SDL_Rect area) const;
  /// Forgets what it holds and frees its texture (a lost target, a new renderer).
  void Drop();

 private:
  struct Entry {
    uint64_t key;
    Rect bounds;
  };
  bool Make(SDL_Renderer* renderer, SDL_Rect area);
  // `area` (target pixels) as pixels of the base.
  SDL_Rect Inside(SDL_Rect area) const;

  SDL_Texture* _texture = nullptr;
  SDL_Rect _area{};
  std::vector<Entry> _held;     // what the base holds, in order
  std::vector<Entry> _entries;  // this frame's drawing commands
  std::array<uint32_t, BASE_FRAMES> _firstChanges{};  // of recent frames
  size_t _frame = 0;
  RectSet _repair;
};

}  // namespace df::sdl
