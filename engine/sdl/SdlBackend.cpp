#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Damage.h"
#include "engine/render/Textures.h"
#include "engine/ui/CanvasRenderer.h"

namespace df {
namespace {

Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

SDL_Rect Union(SDL_Rect a, SDL_Rect b) {
  SDL_Rect out{};
  SDL_UnionRect(&a, &b, &out);
  return out;
}

bool Contains(SDL_Rect outer, SDL_Rect inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect Clamp(SDL_Rect a, SDL_Rect b) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&a, &b, &out)) return {a.x, a.y, 0, 0};
  return out;
}

// Executes draw lists on one SDL renderer; owns the SDL copies of the cache's textures.
class Executor {
 public:
  explicit Executor(SDL_Renderer* r) : _r(r) {
    SDL_RendererInfo info{};
    _software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  ~Executor() { Clear(); }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  void Clear() {
    for (auto& t : _textures) {
      if (t.texture) SDL_DestroyTexture(t.texture);
      if (t.scaled.texture) SDL_DestroyTexture(t.scaled.texture);
    }
    _textures.clear();
  }

  // Drops the SDL copies of textures the cache no longer has, and scaled copies gone unused.
  void Sweep() {
    ++_frame;
    for (uint32_t i = 0; i < _textures.size(); ++i) {
      Slot& s = _textures[i];
      if (s.texture && !Textures::Alive(TextureId{i, s.generation})) {
        DropSlot(s);
      } else if (s.scaled.texture && _frame - s.scaled.used > SCALED_FRAMES) {
        SDL_DestroyTexture(s.scaled.texture);
        s.scaled = {};
      }
    }
  }

  SDL_FRect Px(Rect w) const {
    return {w.x * _view.scale + _view.offsetX, _view.offsetY - (w.y + w.height) * _view.scale, w.width * _view.scale,
            w.height * _view.scale};
  }
  SDL_Rect PxOuter(Rect w) const {
    SDL_FRect f = Px(w);
    int x0 = static_cast<int>(std::floor(f.x)), y0 = static_cast<int>(std::floor(f.y));
    int x1 = static_cast<int>(std::ceil(f.x + f.w)), y1 = static_cast<int>(std::ceil(f.y + f.h));
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect World(SDL_Rect p) const {
    float s = _view.scale;
    return {(p.x - _view.offsetX) / s, (_view.offsetY - (p.y + p.h)) / s, p.w / s, p.h / s};
  }

  // Draws the drawing commands numbered [from, to) (clip commands not counted) that touch `area`
  // (target pixels), over `fill` when it is not null. Clips pushed before `from` still apply.
  void Draw(const DrawList& list, const RenderView& view, SDL_Rect area, const Color* fill, FrameStats& stats,
            uint32_t from = 0, uint32_t to = UINT32_MAX) {
    _view = view;
    if (area.w <= 0 || area.h <= 0) return;
    const Rect worldArea = World(area);
    SDL_RenderSetClipRect(_r, &area);
    if (fill) {
      SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(_r, ToByte(fill->r), ToByte(fill->g), ToByte(fill->b), ToByte(fill->a));
      SDL_RenderFillRect(_r, &area);
    }
    _clips.clear();
    SDL_Rect clip = area;
    const auto& cmds = list.Commands();
    uint32_t place = 0;
    for (size_t i = 0; i < cmds.size() && place < to; ++i) {
      const DrawCommand& c = cmds[i];
      if (c.op == DrawOp::PushClip) {
        _clips.push_back(clip);
        clip = Clamp(area, PxOuter(c.rect));
        clip = Clamp(clip, _clips.back());
        if (clip.w > 0) SDL_RenderSetClipRect(_r, &clip);
        continue;
      }
      if (c.op == DrawOp::PopClip) {
        if (!_clips.empty()) {
          clip = _clips.back();
          _clips.pop_back();
        }
        if (clip.w > 0) SDL_RenderSetClipRect(_r, &clip);
        continue;
      }
      if (place++ < from) continue;
      if (clip.w <= 0 || clip.h <= 0 || !Overlaps(c.bounds, worldArea)) continue;
      if (Covered(cmds, i, to - place, Intersect(c.bounds, worldArea))) {
        ++stats.commandsCulled;
        continue;
      }
      ++stats.commandsDrawn;
      Execute(list, c, clip);
    }
    SDL_RenderSetClipRect(_r, nullptr);
  }

 private:
  /// A scaled copy unused this many frames is dropped.
  static constexpr size_t SCALED_FRAMES = 30;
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
    int w = 0, h = 0;
    Scaled scaled;
  };
  static void DropSlot(Slot& s) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.scaled.texture) SDL_DestroyTexture(s.scaled.texture);
    s = {};
  }

  // The software renderer scales a clipped copy from a source rectangle it rounds to whole
  // pixels, so what a region-only redraw shows of a scaled picture would depend on the region.
  // Scaling once to the full size and copying that 1:1 shows the same pixels whatever the clip.
  SDL_Texture* ScaledCopy(Slot& s, SDL_Rect src, int w, int h) {
    Scaled& sc = s.scaled;
    if (sc.texture && sc.w == w && sc.h == h && SDL_RectEquals(&sc.src, &src)) {
      sc.used = _frame;
      return sc.texture;
    }
    if (sc.texture && (sc.w != w || sc.h != h)) {
      SDL_DestroyTexture(sc.texture);
      sc = {};
    }
    if (!sc.texture) {
      sc.texture = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!sc.texture) {
        Log::Error(std::string("Cannot make a scaled texture: ") + SDL_GetError());
        return nullptr;
      }
      SDL_SetTextureBlendMode(sc.texture, SDL_BLENDMODE_BLEND);
      sc.w = w;
      sc.h = h;
    }
    // The software renderer's streaming textures are plain surfaces: locking the picture's own
    // texture hands out its pixels, so the cache need not keep a copy for scaling.
    void* pixels = nullptr;
    int pitch = 0;
    bool locked = SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) == 0;
    SDL_Surface* from =
        locked ? SDL_CreateRGBSurfaceWithFormatFrom(pixels, s.w, s.h, 32, pitch, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    SDL_Surface* to = nullptr;
    bool ok = from && SDL_LockTextureToSurface(sc.texture, nullptr, &to) == 0;
    if (ok) {
      ok = SDL_SoftStretchLinear(from, &src, to, nullptr) == 0;
      SDL_UnlockTexture(sc.texture);
    }
    if (from) SDL_FreeSurface(from);
    if (locked) SDL_UnlockTexture(s.texture);
    if (!ok) {
      Log::Error(std::string("Cannot scale a texture: ") + SDL_GetError());
      SDL_DestroyTexture(sc.texture);
      sc = {};
      return nullptr;
    }
    sc.src = src;
    sc.used = _frame;
    return sc.texture;
  }

  // Hidden under a later opaque, unclipped rectangle that holds all of it (among the next
  // `count` drawing commands: what is drawn in the same pass).
  static bool Covered(const std::vector<DrawCommand>& cmds, size_t i, uint32_t count, Rect area) {
    for (size_t j = i + 1; j < cmds.size() && count > 0; ++j) {
      const DrawCommand& o = cmds[j];
      if (o.op == DrawOp::PushClip || o.op == DrawOp::PopClip) continue;
      --count;
      if (o.op != DrawOp::Rect || o.color.a < 1.f || o.clipped) continue;
      const Rect& r = o.rect;
      if (area.x >= r.x && area.y >= r.y && area.x + area.width <= r.x + r.width && area.y + area.height <= r.y + r.height)
        return true;
    }
    return false;
  }

  Slot* Texture(TextureId id) {
    if (!Textures::Alive(id)) return nullptr;
    if (id.index >= _textures.size()) _textures.resize(id.index + 1);
    Slot& s = _textures[id.index];
    if (s.texture && s.generation == id.generation) return &s;
    const PixelImage* img = Textures::Pixels(id);
    if (!img || img->Empty()) return nullptr;
    DropSlot(s);
    // Software: streaming, so that scaled copies can read it back (see ScaledCopy).
    SDL_Texture* t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888,
                                       _software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, img->width,
                                       img->height);
    if (!t) {
      Log::Error(std::string("Cannot make a texture: ") + SDL_GetError());
      return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, img->pixels.data(), img->width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    s = {t, id.generation, img->width, img->height, {}};
    // This renderer now holds the picture; the cache can make it again if it is asked for.
    Textures::Release(id);
    return &s;
  }

  void Execute(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip) {
    switch (c.op) {
      case DrawOp::Rect: {
        Uint8 a = ToByte(c.color.a);
        SDL_SetRenderDrawBlendMode(_r, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(_r, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b), a);
        SDL_FRect f = Px(c.rect);
        // Whole pixels: neighbouring rectangles meet without gaps or double blending.
        SDL_Rect p{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)), 0, 0};
        p.w = static_cast<int>(std::lround(f.x + f.w)) - p.x;
        p.h = static_cast<int>(std::lround(f.y + f.h)) - p.y;
        SDL_RenderFillRect(_r, &p);
        break;
      }
      case DrawOp::Sprite:
      case DrawOp::Text: {
        Slot* s = Texture(c.texture);
        if (!s) break;
        SDL_SetTextureColorMod(s->texture, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
        SDL_SetTextureAlphaMod(s->texture, ToByte(c.color.a));
        SDL_Rect src{static_cast<int>(std::lround(c.uv.x * s->w)), static_cast<int>(std::lround(c.uv.y * s->h)),
                     static_cast<int>(std::lround(c.uv.width * s->w)), static_cast<int>(std::lround(c.uv.height * s->h))};
        if (src.w <= 0 || src.h <= 0) break;
        SDL_FRect f = Px(c.rect);
        // Snap to whole pixels when the size matches, so a picture rasterised for its place blits 1:1.
        if (std::abs(f.w - src.w) < 0.5f && std::abs(f.h - src.h) < 0.5f) {
          SDL_Rect d{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)), src.w, src.h};
          SDL_RenderCopy(_r, s->texture, &src, &d);
          break;
        }
        SDL_Rect d{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)), 0, 0};
        d.w = static_cast<int>(std::lround(f.x + f.w)) - d.x;
        d.h = static_cast<int>(std::lround(f.y + f.h)) - d.y;
        if (_software && d.w > 0 && d.h > 0 && d.w <= MAX_SCALED && d.h <= MAX_SCALED) {
          if (SDL_Texture* t = ScaledCopy(*s, src, d.w, d.h)) {
            SDL_SetTextureColorMod(t, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
            SDL_SetTextureAlphaMod(t, ToByte(c.color.a));
            SDL_RenderCopy(_r, t, nullptr, &d);
          }
        } else {
          SDL_RenderCopyF(_r, s->texture, &src, &f);
        }
        break;
      }
      case DrawOp::Geometry: {
        Slot* s = c.texture ? Texture(c.texture) : nullptr;
        _verts.resize(c.vertexCount);
        const DrawVertex* v = list.Vertices().data() + c.firstVertex;
        bool opaque = true;
        for (uint32_t k = 0; k < c.vertexCount; ++k) {
          const Color& col = v[k].color;
          _verts[k].position = {v[k].position.x * _view.scale + _view.offsetX, _view.offsetY - v[k].position.y * _view.scale};
          _verts[k].color = {ToByte(col.r * c.color.r), ToByte(col.g * c.color.g), ToByte(col.b * c.color.b),
                             ToByte(col.a * c.color.a)};
          _verts[k].tex_coord = {v[k].uv.x, v[k].uv.y};
          opaque = opaque && _verts[k].color.a == 255;
        }
        // Untextured triangles follow the draw blend mode; SDL's software path blends each one
        // through a temporary surface of its own, so opaque shapes (the player's line) must not
        // ask for blending.
        if (!s) SDL_SetRenderDrawBlendMode(_r, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // Only the triangles that reach the clip: a long line crossing a small damaged region
        // hands SDL a few of its thousands of triangles.
        const int* idx = list.Indices().data() + c.firstIndex;
        _indices.clear();
        const float x0 = static_cast<float>(clip.x), y0 = static_cast<float>(clip.y);
        const float x1 = x0 + static_cast<float>(clip.w), y1 = y0 + static_cast<float>(clip.h);
        for (uint32_t k = 0; k + 2 < c.indexCount; k += 3) {
          const SDL_FPoint& a = _verts[static_cast<size_t>(idx[k])].position;
          const SDL_FPoint& b = _verts[static_cast<size_t>(idx[k + 1])].position;
          const SDL_FPoint& d = _verts[static_cast<size_t>(idx[k + 2])].position;
          if (std::max({a.x, b.x, d.x}) < x0 || std::min({a.x, b.x, d.x}) > x1 || std::max({a.y, b.y, d.y}) < y0 ||
              std::min({a.y, b.y, d.y}) > y1)
            continue;
          _indices.insert(_indices.end(), idx + k, idx + k + 3);
        }
        if (_indices.empty()) break;
        SDL_RenderGeometry(_r, s ? s->texture : nullptr, _verts.data(), static_cast<int>(c.vertexCount), _indices.data(),
                           static_cast<int>(_indices.size()));
        break;
      }
      default: break;
    }
  }

  SDL_Renderer* _r;
  bool _software = false;
  size_t _frame = 0;
  RenderView _view;
  std::vector<Slot> _textures;
  std::vector<SDL_Vertex> _verts;
  std::vector<int> _indices;
  std::vector<SDL_Rect> _clips;
};

std::string DriversTried() {
  if (const char* env = SDL_getenv("SDL_VIDEODRIVER"); env && *env) return env;
  std::string all;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) all += std::string(all.empty() ? "" : ", ") + SDL_GetVideoDriver(i);
  return all.empty() ? "none" : all;
}

}  // namespace

RenderView RenderView::Fit(Rect world, int w, int h) {
  RenderView v;
  if (IsEmpty(world) || w <= 0 || h <= 0) return v;
  v.scale = std::min(w / world.width, h / world.height);
  v.offsetX = w / 2.f - world.Center().x * v.scale;
  v.offsetY = h / 2.f + world.Center().y * v.scale;
  return v;
}

namespace {
// Buffers at least this large get their own mapping (see Init).
constexpr int PICTURE_BUFFER_BYTES = 128 << 10;
}  // namespace

struct SdlBackend::Impl {
  /// Commands that stayed put this many frames join the base (below).
  static constexpr size_t BASE_FRAMES = 30;
  /// Margin (pixels) the base grows by beyond the changes that outgrew it.
  static constexpr int BASE_MARGIN = 160;

  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* target = nullptr;  // windowed: the canvas kept between frames
  std::unique_ptr<Executor> exec;
  Uint32 subsystems = 0;  // what Init started, for Shutdown
  bool vsync = false;
  Damage damage;
  DrawList list;
  int targetW = 0, targetH = 0;

  // The base: the list's first commands, those that have not changed for a while, drawn alone
  // over the background. A damaged region is copied from it and only the later commands are
  // drawn over the copy, so a pencil moving over a detailed picture redraws the pencil, not
  // the picture. Made on first use.
  struct Entry {
    uint64_t key;
    Rect bounds;
  };
  SDL_Texture* base = nullptr;
  // Only the part of the canvas where frames change is kept (a stroke's neighbourhood, not the
  // whole screen), grown with a margin when changes go beyond it.
  SDL_Rect baseArea{};
  std::vector<Entry> baseEntries;  // what the base holds, in order
  std::vector<Entry> entries;      // this frame's drawing commands
  std::array<uint32_t, BASE_FRAMES> firstChanges{};  // of recent frames
  size_t frame = 0;
  RectSet repair;

  // The full redraw that checkRedraws compares each frame with.
  SDL_Surface* checkSurface = nullptr;
  SDL_Renderer* checkRenderer = nullptr;
  std::unique_ptr<Executor> checkExec;
  void DropCheck() {
    checkExec.reset();
    if (checkRenderer) SDL_DestroyRenderer(checkRenderer);
    if (checkSurface) SDL_FreeSurface(checkSurface);
    checkRenderer = nullptr;
    checkSurface = nullptr;
  }

  void MakeTarget(int w, int h) {
    if (target) SDL_DestroyTexture(target);
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    targetW = w;
    targetH = h;
    DropBase();
    damage.Invalidate();
  }
  void DropBase() {
    if (base) SDL_DestroyTexture(base);
    base = nullptr;
    baseEntries.clear();
  }
  // A base over `area` (target pixels), empty.
  bool MakeBase(SDL_Rect area) {
    DropBase();
    base = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.w, area.h);
    if (!base) return false;
    SDL_SetTextureBlendMode(base, SDL_BLENDMODE_NONE);
    baseArea = area;
    return true;
  }
};

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) {}
SdlBackend::~SdlBackend() { Shutdown(); }

bool SdlBackend::IsOpen() const { return _impl->renderer != nullptr; }
bool SdlBackend::VSync() const { return _impl->vsync; }
void SdlBackend::Invalidate() { _impl->damage.Invalidate(); }

bool SdlBackend::Init(bool headless, std::string* error, int width, int height) {
  auto fail = [&](const std::string& what) {
    std::string msg = what + ": " + SDL_GetError();
    if (error) *error = msg;
    Log::Error(msg);
    Shutdown();
    return false;
  };
  Shutdown();
  _headless = headless;
  _quit = false;
#if defined(__GLIBC__)
  // Pictures come and go in large buffers (rasters, text, surfaces). glibc gives each its own
  // mapping only until the first is freed, then raises that bar and keeps later ones in a heap
  // that never shrinks; a fixed bar hands every freed picture back to the system.
  mallopt(M_MMAP_THRESHOLD, PICTURE_BUFFER_BYTES);
#endif
  // Mouse clicks must not come back as touches; touches that come back as mouse events are
  // dropped by the translator.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Headless needs no video driver at all: the software renderer draws on a plain surface.
  _impl->subsystems = headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(_impl->subsystems) != 0) {
    _impl->subsystems = 0;
    if (headless) return fail("cannot start SDL events");
    return fail("no usable display (SDL video driver tried: " + DriversTried() + ")");
  }

  int w = WINDOW_WIDTH, h = WINDOW_HEIGHT;
  std::string driver = headless ? "none" : SDL_GetCurrentVideoDriver();
  if (headless) {
    w = HEADLESS_WIDTH;
    h = HEADLESS_HEIGHT;
  }
  if (width > 0 && height > 0) {
    w = width;
    h = height;
  }
  if (headless) {
    // ARGB8888 is the format SDL's software blitters have fast paths for.
    _impl->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_impl->surface) return fail("cannot create the headless surface");
    _impl->renderer = SDL_CreateSoftwareRenderer(_impl->surface);
    if (!_impl->renderer) return fail("cannot create the software renderer");
  } else {
    // These drivers show nothing: a windowed run on them would play invisibly.
    if (driver == "dummy" || driver == "offscreen" || driver == "evdev") {
      SDL_SetError("it shows nothing; use --headless");
      return fail("no usable display (SDL video driver in use: " + driver + ")");
    }
    _impl->window = SDL_CreateWindow("DoodleFix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!_impl->window) return fail("cannot open the window (SDL video driver " + driver + ")");
    _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!_impl->renderer) _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!_impl->renderer) return fail("cannot create a renderer (SDL video driver " + driver + ")");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_impl->renderer, &info);
    // The software renderer claims vsync but presents at once: it needs pacing like no vsync.
    _impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    _impl->MakeTarget(w, h);
    Log::Info(std::string("Renderer ") + info.name + (_impl->vsync ? ", vsync" : ", no vsync"));
  }
  _impl->exec = std::make_unique<Executor>(_impl->renderer);
  _impl->damage.Invalidate();
  if (const char* check = SDL_getenv("DF_CHECK_REDRAW"); check && *check && *check != '0') checkRedraws = true;
  _translator.SetWindowSize(w, h);
  Input::Install();
  Log::Info(std::string("Video: ") + (headless ? "headless " : "window ") + std::to_string(w) + "x" + std::to_string(h) +
            (headless ? "" : ", SDL video driver " + driver));
  return true;
}

bool SdlBackend::PumpEvents() {
  if (!_impl->subsystems) return !_quit;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) _impl->damage.Invalidate();
    // Some drivers lose what render targets held (the kept canvas, the base), or every texture
    // with the device: redrawing only what changed would leave the rest of the screen empty.
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
      Log::Info(e.type == SDL_RENDER_DEVICE_RESET ? "Render device reset: drawing everything again"
                                                  : "Render targets reset: drawing everything again");
      if (e.type == SDL_RENDER_DEVICE_RESET && _impl->exec) _impl->exec->Clear();
      if (_impl->target) _impl->MakeTarget(_impl->targetW, _impl->targetH);
      _impl->DropBase();
      _impl->damage.Invalidate();
    }
    if (_translator.Translate(e) == SdlEventTranslator::Result::Quit) _quit = true;
  }
  if (_impl->window) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_impl->renderer, &w, &h);
    if (w != _impl->targetW || h != _impl->targetH) {
      _impl->MakeTarget(w, h);
      _translator.SetWindowSize(w, h);
    }
  }
  return !_quit;
}

void SdlBackend::Present() {
  if (!_impl->renderer) return;
  Textures::Trim();
  _impl->list.Clear();
  CanvasRenderer::CollectScreen(_impl->list, Camera::Main().Scale());
  Present(_impl->list);
}

void SdlBackend::Present(const DrawList& list) {
  SDL_Renderer* r = _impl->renderer;
  _stats = {};
  if (!r) return;
  const Camera& cam = Camera::Main();
  ScreenRect v = cam.Viewport();
  RenderView view;
  view.scale = cam.Scale();
  view.offsetX = v.x + Camera::REFERENCE_WIDTH / 2.f * view.scale;
  view.offsetY = v.y + Camera::REFERENCE_HEIGHT / 2.f * view.scale;
  const Rect canvasWorld{-Camera::REFERENCE_WIDTH / 2.f, -Camera::REFERENCE_HEIGHT / 2.f, Camera::REFERENCE_WIDTH,
                         Camera::REFERENCE_HEIGHT};
  SDL_Rect canvas{static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)),
                  static_cast<int>(std::lround(v.width)), static_cast<int>(std::lround(v.height))};

  Impl& m = *_impl;
  const auto& rects = m.damage.Compute(list, canvasWorld);
  if (rects.empty()) return;  // nothing changed: the target already shows this frame
  auto px = [&](Rect world) {
    SDL_FRect f{world.x * view.scale + view.offsetX, view.offsetY - (world.y + world.height) * view.scale,
                world.width * view.scale, world.height * view.scale};
    // A pixel of margin: scaled pictures touch the pixels their edges round into.
    SDL_Rect area{static_cast<int>(std::floor(f.x)) - 1, static_cast<int>(std::floor(f.y)) - 1,
                  static_cast<int>(std::ceil(f.w)) + 3, static_cast<int>(std::ceil(f.h)) + 3};
    return Clamp(area, canvas);
  };
  const bool everything = std::find(rects.begin(), rects.end(), canvasWorld) != rects.end();

  m.entries.clear();
  for (const DrawCommand& c : list.Commands())
    if (c.op != DrawOp::PushClip && c.op != DrawOp::PopClip) m.entries.push_back({c.key, c.bounds});
  const auto n = static_cast<uint32_t>(m.entries.size());
  m.firstChanges[m.frame++ % m.firstChanges.size()] = m.damage.FirstChange();
  // The base may reach as far as nothing changed for BASE_FRAMES frames.
  uint32_t want = m.frame < m.firstChanges.size() ? 0 : n;
  for (uint32_t f : m.firstChanges) want = std::min(want, f);
  SDL_Rect dirty{};
  for (const Rect& world : rects) {
    const SDL_Rect area = px(world);
    if (area.w > 0 && area.h > 0) dirty = dirty.w > 0 ? Union(dirty, area) : area;
  }
  if (everything || want == 0) {
    m.baseEntries.clear();  // nothing worth keeping; the texture stays for later
    want = 0;
  } else if (!m.base || !Contains(m.baseArea, dirty)) {
    // The margin goes around the new changes only: the sides they did not reach stay put, or
    // every regrowth would widen the base on all four sides.
    SDL_Rect grown = Clamp({dirty.x - Impl::BASE_MARGIN, dirty.y - Impl::BASE_MARGIN, dirty.w + 2 * Impl::BASE_MARGIN,
                            dirty.h + 2 * Impl::BASE_MARGIN},
                           canvas);
    if (m.base) grown = Union(m.baseArea, grown);
    if (dirty.w > 0) m.MakeBase(grown);
  }
  if (!m.base) want = 0;
  // The base draws with the view moved to its corner.
  RenderView baseView = view;
  baseView.offsetX -= static_cast<float>(m.baseArea.x);
  baseView.offsetY -= static_cast<float>(m.baseArea.y);
  auto inBase = [&](SDL_Rect area) {
    area = Clamp(area, m.baseArea);
    return SDL_Rect{area.x - m.baseArea.x, area.y - m.baseArea.y, area.w, area.h};
  };
  const auto held = static_cast<uint32_t>(m.baseEntries.size());
  uint32_t same = 0;
  while (same < held && same < n && m.baseEntries[same].key == m.entries[same].key) ++same;

  if (want == 0) {
    m.baseEntries.clear();
  } else if (same < held) {
    // Commands in the base changed: take them out again, redrawing their places from the rest.
    want = std::min(want, same);
    m.repair.Clear();
    for (uint32_t k = want; k < held; ++k) m.repair.Add(m.baseEntries[k].bounds);
    SDL_SetRenderTarget(r, m.base);
    if (want > 0)
      for (const Rect& world : m.repair.Rects())
        m.exec->Draw(list, baseView, inBase(px(world)), &background, _stats, 0, want);
    m.baseEntries.resize(want);
  } else if (want > held) {
    // Commands that stayed put join the base, drawn over what it holds.
    SDL_SetRenderTarget(r, m.base);
    m.exec->Draw(list, baseView, inBase(m.baseArea), held == 0 ? &background : nullptr, _stats, held, want);
    m.baseEntries.assign(m.entries.begin(), m.entries.begin() + want);
  } else {
    want = held;  // the base is still a true beginning of the list
  }

  SDL_SetRenderTarget(r, m.target);
  for (const Rect& world : rects) {
    if (world == canvasWorld) {
      // Everything: the bars too.
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
    }
    const SDL_Rect area = px(world);
    if (area.w <= 0 || area.h <= 0) continue;
    if (want > 0 && Contains(m.baseArea, area)) {
      SDL_RenderSetClipRect(r, &area);
      const SDL_Rect from = inBase(area);
      SDL_RenderCopy(r, m.base, &from, &area);
      m.exec->Draw(list, view, area, nullptr, _stats, want, n);
    } else {
      m.exec->Draw(list, view, area, &background, _stats);
    }
    ++_stats.damageRects;
  }
  _stats.baseCommands = static_cast<int>(want);
  if (m.target) {
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderCopy(r, m.target, nullptr, nullptr);
  }
  SDL_RenderPresent(r);
  _stats.presented = true;
  m.exec->Sweep();
  if (checkRedraws) CheckRedraw(list, view, canvas);
}

namespace {
int g_redrawMismatches = 0;
}

int SdlBackend::RedrawMismatches() { return g_redrawMismatches; }

void SdlBackend::CheckRedraw(const DrawList& list, const RenderView& view, const SDL_Rect& canvas) {
  Impl& m = *_impl;
  SDL_Surface* shown = m.surface;
  if (!shown) return;  // windowed: a GPU renderer's pixels need not match the software one's
  if (!m.checkSurface) {
    m.checkSurface = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, SDL_PIXELFORMAT_ARGB8888);
    m.checkRenderer = m.checkSurface ? SDL_CreateSoftwareRenderer(m.checkSurface) : nullptr;
    if (!m.checkRenderer) {
      Log::Error(std::string("Cannot check redraws: ") + SDL_GetError());
      m.DropCheck();
      return;
    }
    m.checkExec = std::make_unique<Executor>(m.checkRenderer);
  }
  SDL_SetRenderDrawBlendMode(m.checkRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m.checkRenderer, 0, 0, 0, 255);
  SDL_RenderClear(m.checkRenderer);
  FrameStats unused;
  m.checkExec->Draw(list, view, Clamp(canvas, {0, 0, shown->w, shown->h}), &background, unused);
  SDL_RenderPresent(m.checkRenderer);
  m.checkExec->Sweep();
  for (int y = 0; y < shown->h; ++y) {
    auto a = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch);
    auto b = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(m.checkSurface->pixels) + y * m.checkSurface->pitch);
    for (int x = 0; x < shown->w; ++x) {
      if (a[x] == b[x]) continue;
      ++g_redrawMismatches;
      char msg[160];
      std::snprintf(msg, sizeof msg, "Redraw differs from a full redraw in frame %lld at (%d, %d): %08X, not %08X",
                    static_cast<long long>(Time::frameCount), x, y, a[x], b[x]);
      Log::Error(msg);
      return;
    }
  }
}

Color SdlBackend::ReadPixel(int x, int y) const {
  PixelImage px;
  SDL_Renderer* r = _impl->renderer;
  if (!r || x < 0 || y < 0) return Color::Clear();
  if (_impl->surface) {
    SDL_Surface* s = _impl->surface;
    if (x >= s->w || y >= s->h) return Color::Clear();
    Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    Uint8 cr, cg, cb, ca;
    SDL_GetRGBA(p, s->format, &cr, &cg, &cb, &ca);
    return {cr / 255.f, cg / 255.f, cb / 255.f, ca / 255.f};
  }
  PixelImage all = Capture();
  return all.ColorAt(x, y);
}

PixelImage SdlBackend::Capture() const {
  PixelImage img;
  SDL_Renderer* r = _impl->renderer;
  if (!r) return img;
  if (_impl->surface) {
    SDL_Surface* s = _impl->surface;
    img.width = s->w;
    img.height = s->h;
    img.pixels.resize(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
      std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch), s->w,
                  img.pixels.data() + static_cast<size_t>(y) * s->w);
    return img;
  }
  if (_impl->target) SDL_SetRenderTarget(r, _impl->target);
  img.width = _impl->targetW;
  img.height = _impl->targetH;
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, img.pixels.data(), img.width * 4) != 0) img = {};
  if (_impl->target) SDL_SetRenderTarget(r, nullptr);
  return img;
}

PixelImage SdlBackend::RenderToImage(const DrawList& list, RenderView view, int w, int h, Color background) {
  PixelImage img;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return img;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (r) {
    FrameStats stats;
    {
      Executor exec(r);
      exec.Draw(list, view, SDL_Rect{0, 0, w, h}, &background, stats);
    }
    SDL_RenderPresent(r);
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch), w,
                  img.pixels.data() + static_cast<size_t>(y) * w);
    SDL_DestroyRenderer(r);
  }
  SDL_FreeSurface(s);
  return img;
}

void SdlBackend::Shutdown() {
  _impl->DropBase();
  _impl->DropCheck();
  _impl->exec.reset();
  if (_impl->target) SDL_DestroyTexture(_impl->target);
  _impl->target = nullptr;
  if (_impl->renderer) SDL_DestroyRenderer(_impl->renderer);
  if (_impl->surface) SDL_FreeSurface(_impl->surface);
  if (_impl->window) SDL_DestroyWindow(_impl->window);
  if (_impl->subsystems) SDL_QuitSubSystem(_impl->subsystems);
  _impl->window = nullptr;
  _impl->surface = nullptr;
  _impl->renderer = nullptr;
  _impl->subsystems = 0;
  _impl->vsync = false;
  _impl->damage.Invalidate();
}

void SdlBackend::SetIcon(const PixelImage& icon) {
  if (!_impl->window || icon.Empty()) return;
  // PixelImage rows are 0xAARRGGBB words, which is SDL's ARGB8888.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels.data()), icon.width,
                                                            icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(_impl->window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace df
