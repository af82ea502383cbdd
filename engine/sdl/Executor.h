#pragma once
// Executes draw lists on one SDL renderer and owns the SDL copies of the cache's textures
// (engine/sdl only; the backend, its redraw check and RenderToImage each have one).
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/PixelImage.h"
#include "engine/sdl/SdlBackend.h"

namespace df::sdl {

class Executor {
 public:
  explicit Executor(SDL_Renderer* r);
  ~Executor() { Clear(); }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  /// Drops every SDL texture (a lost device).
  void Clear();
  /// Once per frame: drops the SDL copies of textures the cache no longer has, and scaled
  /// copies gone unused.
  void Sweep();

  /// Draws the drawing commands numbered [from, to) (clip commands not counted) that touch
  /// `area` (target pixels), over `fill` when it is not null. Clips pushed before `from` still
  /// apply.
  void Draw(const DrawList& list, const RenderView& view, SDL_Rect area, const Color* fill, FrameStats& stats,
            uint32_t from = 0, uint32_t to = UINT32_MAX);

  /// Whether command `i` is hidden, over `area` (world), by one of the next `count` drawing
  /// commands: an opaque, unclipped rectangle that holds all of it.
  static bool Covered(const std::vector<DrawCommand>& cmds, size_t i, uint32_t count, Rect area);

 private:
  /// A scaled copy unused this many frames is dropped (pictures at rest are drawn 1:1: scaled
  /// copies are for what is moving).
  static constexpr size_t SCALED_FRAMES = 2;
  /// Larger scaled copies are not kept: SDL scales those itself.
  static constexpr int MAX_SCALED = 4096;

  // A texture's part scaled to the size it is shown at.
  struct Scaled {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    int w = 0, h = 0;
    size_t used = 0;
  };
  struct Slot {
    SDL_Texture* texture = nullptr;
    uint32_t generation = 0;
    int w = 0, h = 0;  // the picture's size
    // The part of the picture the texture holds: its ink (what is not fully transparent) for
    // pictures drawn as rectangles, so that a picture's empty margins take no memory.
    SDL_Rect ink{};
    // One per size it is shown at: a raster serves every size of its bucket.
    std::vector<Scaled> scaled;
    // Within `ink`, bands of rows and the columns their ink spans (picture pixels): a 1:1 copy
    // blends these only, as blending a transparent pixel leaves the target as it was.
    std::vector<SDL_Rect> bands;
  };
  static void DropSlot(Slot& s);
  SDL_Texture* ScaledCopy(Slot& s, SDL_Rect src, int w, int h);
  // Scales `src` of a picture of which `from` holds the part `ink` (outside it: transparent).
  /// The bands `Slot::bands` holds for `img`; none when it is all transparent.
  static void InkBands(const PixelImage& img, std::vector<SDL_Rect>& bands);
  static void Stretch(const uint8_t* from, int pitch, SDL_Rect ink, SDL_Rect src, uint8_t* to, int toPitch, int w,
                      int h);
  // The SDL copy of a texture; `crop`: it may hold the picture's ink only (not for geometry,
  // whose coordinates span the whole picture).
  Slot* Texture(TextureId id, bool crop);
  SDL_Texture* WhiteTexel();
  void Execute(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip);
  void DrawTextured(const DrawCommand& c);
  void DrawGeometry(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip);

  SDL_FRect Px(Rect w) const;
  SDL_Rect PxOuter(Rect w) const;
  Rect World(SDL_Rect p) const;

  SDL_Renderer* _r;
  bool _software = false;
  size_t _frame = 0;
  RenderView _view;
  std::vector<Slot> _textures;
  SDL_Texture* _white = nullptr;  // 1 x 1, for translucent untextured triangles
  std::vector<SDL_Vertex> _verts;
  std::vector<int> _indices;
  std::vector<SDL_Rect> _clips;
};

/// The target pixels to redraw for a damaged world rectangle, within `canvas`.
SDL_Rect DamagePixels(Rect world, const RenderView& view, SDL_Rect canvas);

}  // namespace df::sdl
