#include "engine/sdl/Executor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlRects.h"

namespace df::sdl {

Executor::Executor(SDL_Renderer* r) : _r(r) {
  SDL_RendererInfo info{};
  _software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SDL_Texture* Executor::WhiteTexel() {
  if (_white) return _white;
  _white = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (!_white) return nullptr;
  const Uint32 white = 0xFFFFFFFF;
  SDL_UpdateTexture(_white, nullptr, &white, 4);
  SDL_SetTextureBlendMode(_white, SDL_BLENDMODE_BLEND);
  return _white;
}

void Executor::Clear() {
  if (_white) SDL_DestroyTexture(_white);
  _white = nullptr;
  for (auto& t : _textures) DropSlot(t);
  _textures.clear();
}

void Executor::Sweep() {
  ++_frame;
  for (uint32_t i = 0; i < _textures.size(); ++i) {
    Slot& s = _textures[i];
    if (s.texture && !Textures::Alive(TextureId{i, s.generation})) {
      DropSlot(s);
    } else if (!s.scaled.empty()) {
      std::erase_if(s.scaled, [&](const Scaled& sc) {
        if (_frame - sc.used <= SCALED_FRAMES) return false;
        SDL_DestroyTexture(sc.texture);
        return true;
      });
    }
  }
}

SDL_FRect Executor::Px(Rect w) const {
  return {w.x * _view.scale + _view.offsetX, _view.offsetY - (w.y + w.height) * _view.scale, w.width * _view.scale,
          w.height * _view.scale};
}

SDL_Rect Executor::PxOuter(Rect w) const {
  SDL_FRect f = Px(w);
  int x0 = PixelOf(std::floor(f.x)), y0 = PixelOf(std::floor(f.y));
  int x1 = PixelOf(std::ceil(f.x + f.w)), y1 = PixelOf(std::ceil(f.y + f.h));
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Executor::World(SDL_Rect p) const {
  float s = _view.scale;
  return {(p.x - _view.offsetX) / s, (_view.offsetY - (p.y + p.h)) / s, p.w / s, p.h / s};
}

void Executor::Draw(const DrawList& list, const RenderView& view, SDL_Rect area, const Color* fill, FrameStats& stats,
                    uint32_t from, uint32_t to) {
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

void Executor::DropSlot(Slot& s) {
  if (s.texture) SDL_DestroyTexture(s.texture);
  for (Scaled& sc : s.scaled) SDL_DestroyTexture(sc.texture);
  s = {};
}

  // The software renderer scales a clipped copy from a source rectangle it rounds to whole
// pixels, so what a region-only redraw shows of a scaled picture would depend on the region.
// Scaling once to the full size and copying that 1:1 shows the same pixels whatever the clip.

namespace {

// The smallest rectangle that holds every band of ink (every pixel that is not fully
// transparent); the whole picture when cropping would save little (or there is no ink).
SDL_Rect Ink(const PixelImage& img, const std::vector<SDL_Rect>& bands) {
  const SDL_Rect all{0, 0, img.width, img.height};
  if (bands.empty()) return all;
  int x0 = img.width, x1 = 0;
  for (const SDL_Rect& b : bands) x0 = std::min(x0, b.x), x1 = std::max(x1, b.x + b.w);
  const int y0 = bands.front().y, y1 = bands.back().y + bands.back().h;
  const SDL_Rect ink{x0, y0, x1 - x0, y1 - y0};
  return int64_t{ink.w} * ink.h * 8 < int64_t{all.w} * all.h * 7 ? ink : all;
}

// Where destination pixel i of n samples a span of `len` source pixels from `start`: the two
// neighbours and the second one's weight out of 256 (pixel centres onto pixel centres).
struct Tap {
  int a, b;        // source pixels, as indices into the part held
  uint32_t wa, wb;  // their weights out of 256; 0 for a pixel outside the part (transparent)
};

// `held`, `count`: the part of the source that is held (outside it, pixels are transparent and
// add nothing to a premultiplied sum).
void Taps(int start, int len, int n, int held, int count, std::vector<Tap>& taps) {
  taps.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float at = (static_cast<float>(i) + 0.5f) * static_cast<float>(len) / static_cast<float>(n) - 0.5f;
    const int lo = static_cast<int>(std::floor(at));
    const float t = at - static_cast<float>(lo);
    const auto wb = static_cast<uint32_t>(std::lround(t * 256.f));
    Tap& tap = taps[static_cast<size_t>(i)];
    tap = {start + std::clamp(lo, 0, len - 1) - held, start + std::clamp(lo + 1, 0, len - 1) - held, 256 - wb, wb};
    if (tap.a < 0 || tap.a >= count) tap.a = 0, tap.wa = 0;
    if (tap.b < 0 || tap.b >= count) tap.b = 0, tap.wb = 0;
  }
}

}  // namespace

// Bilinear on premultiplied colour (ARGB8888, straight alpha in and out): blending straight
// colours would darken every edge that meets transparency.
void Executor::Stretch(const uint8_t* from, int pitch, SDL_Rect ink, SDL_Rect src, uint8_t* to, int toPitch, int w,
                       int h) {
  static thread_local std::vector<Tap> xs, ys;
  Taps(src.x, src.w, w, ink.x, ink.w, xs);
  Taps(src.y, src.h, h, ink.y, ink.h, ys);
  auto pre = [](uint32_t p, uint32_t weight, uint32_t* acc) {
    const uint32_t a = p >> 24;
    const uint32_t wa = weight * a;  // weight (0..65536) times alpha
    acc[0] += wa;
    acc[1] += (wa >> 8) * ((p >> 16) & 255);
    acc[2] += (wa >> 8) * ((p >> 8) & 255);
    acc[3] += (wa >> 8) * (p & 255);
  };
  for (int y = 0; y < h; ++y) {
    const Tap& ty = ys[static_cast<size_t>(y)];
    const auto* r0 = reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(ty.a) * pitch);
    const auto* r1 = reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(ty.b) * pitch);
    auto* row = reinterpret_cast<uint32_t*>(to + static_cast<ptrdiff_t>(y) * toPitch);
    for (int x = 0; x < w; ++x) {
      const Tap& tx = xs[static_cast<size_t>(x)];
      uint32_t acc[4] = {0, 0, 0, 0};
      pre(r0[tx.a], tx.wa * ty.wa, acc);
      pre(r0[tx.b], tx.wb * ty.wa, acc);
      pre(r1[tx.a], tx.wa * ty.wb, acc);
      pre(r1[tx.b], tx.wb * ty.wb, acc);
      // acc[0] is alpha in 1/65536ths of 255; colours are in the same scale divided by 256.
      const uint32_t a = (acc[0] + 32768) >> 16;
      if (a == 0) {
        row[x] = 0;
        continue;
      }
      const uint64_t d = acc[0] >> 8;
      auto ch = [&](uint32_t c) { return static_cast<uint32_t>(std::min<uint64_t>(255, (uint64_t{c} + d / 2) / d)); };
      row[x] = a << 24 | ch(acc[1]) << 16 | ch(acc[2]) << 8 | ch(acc[3]);
    }
  }
}

SDL_Texture* Executor::ScaledCopy(Slot& s, SDL_Rect src, int w, int h) {
  Scaled* found = nullptr;
  for (Scaled& x : s.scaled)
    if (x.w == w && x.h == h) {
      found = &x;
      if (SDL_RectEquals(&x.src, &src)) {
        x.used = _frame;
        return x.texture;
      }
      break;
    }
  if (!found) {
    // Sizes only an earlier frame showed go (a picture growing in a popup's opening shows a
    // new size each frame); those this frame shows stay, however many.
    std::erase_if(s.scaled, [&](const Scaled& x) {
      if (x.used == _frame) return false;
      SDL_DestroyTexture(x.texture);
      return true;
    });
    Scaled fresh;
    fresh.texture = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!fresh.texture) {
      Log::Error(std::string("Cannot make a scaled texture: ") + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
    fresh.w = w;
    fresh.h = h;
    s.scaled.push_back(fresh);
    found = &s.scaled.back();
  }
  Scaled& sc = *found;
  // The software renderer's streaming textures are plain surfaces: locking the picture's own
  // texture hands out its pixels, so the cache need not keep a copy for scaling.
  void* pixels = nullptr;
  int pitch = 0;
  bool locked = SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) == 0;
  void* out = nullptr;
  int outPitch = 0;
  bool ok = locked && SDL_LockTexture(sc.texture, nullptr, &out, &outPitch) == 0;
  if (ok) {
    Stretch(static_cast<const uint8_t*>(pixels), pitch, s.ink, src, static_cast<uint8_t*>(out), outPitch, w, h);
    SDL_UnlockTexture(sc.texture);
  }
  if (locked) SDL_UnlockTexture(s.texture);
  if (!ok) {
    Log::Error(std::string("Cannot scale a texture: ") + SDL_GetError());
    SDL_DestroyTexture(sc.texture);
    s.scaled.erase(s.scaled.begin() + (&sc - s.scaled.data()));
    return nullptr;
  }
  sc.src = src;
  sc.used = _frame;
  return sc.texture;
}

bool Executor::Covered(const std::vector<DrawCommand>& cmds, size_t i, uint32_t count, Rect area) {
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

Executor::Slot* Executor::Texture(TextureId id, bool crop) {
  if (!Textures::Alive(id)) return nullptr;
  if (id.index >= _textures.size()) _textures.resize(id.index + 1);
  Slot& s = _textures[id.index];
  if (s.texture && s.generation == id.generation && (crop || (s.ink.w == s.w && s.ink.h == s.h))) return &s;
  const PixelImage* img = Textures::Pixels(id);
  if (!img || img->Empty()) return nullptr;
  DropSlot(s);
  std::vector<SDL_Rect> bands;
  if (crop && _software) InkBands(*img, bands);
  const SDL_Rect ink = Ink(*img, bands);
  // Software: streaming, so that scaled copies can read it back (see ScaledCopy).
  SDL_Texture* t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_ARGB8888,
                                     _software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, ink.w, ink.h);
  if (!t) {
    Log::Error(std::string("Cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(t, nullptr, img->pixels.data() + static_cast<size_t>(ink.y) * img->width + ink.x, img->width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  s = {t, id.generation, img->width, img->height, ink, {}, std::move(bands)};
  // This renderer now holds the picture; the cache can make it again if it is asked for.
  Textures::Release(id);
  return &s;
}

void Executor::InkBands(const PixelImage& img, std::vector<SDL_Rect>& bands) {
  bands.clear();
  // Rows join a band while its columns stay within SLACK of each row's own: few copies, each
  // with little empty space.
  constexpr int SLACK = 24;
  SDL_Rect band{0, 0, 0, 0};
  int narrowest = 0;
  for (int y = 0; y < img.height; ++y) {
    const uint32_t* row = img.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width);
    int x0 = 0, x1 = img.width;
    while (x0 < x1 && (row[x0] >> 24) == 0) ++x0;
    while (x1 > x0 && (row[x1 - 1] >> 24) == 0) --x1;
    if (x0 == x1) {
      if (band.h > 0) bands.push_back(band);
      band.h = 0;
      continue;
    }
    if (band.h > 0) {
      const int u0 = std::min(band.x, x0), u1 = std::max(band.x + band.w, x1);
      const int width = std::min(narrowest, x1 - x0);
      if (u1 - u0 <= width + SLACK) {
        band.x = u0;
        band.w = u1 - u0;
        ++band.h;
        narrowest = width;
        continue;
      }
      bands.push_back(band);
    }
    band = {x0, y, x1 - x0, 1};
    narrowest = x1 - x0;
  }
  if (band.h > 0) bands.push_back(band);
}

void Executor::Execute(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip) {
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
    case DrawOp::Text: DrawTextured(c); break;
    case DrawOp::Geometry: DrawGeometry(list, c, clip); break;
    default: break;
  }
}

void Executor::DrawTextured(const DrawCommand& c) {
  Slot* s = Texture(c.texture, true);
  if (!s) return;
  SDL_SetTextureColorMod(s->texture, ToByte(c.color.r), ToByte(c.color.g), ToByte(c.color.b));
  SDL_SetTextureAlphaMod(s->texture, ToByte(c.color.a));
  SDL_Rect src{static_cast<int>(std::lround(c.uv.x * s->w)), static_cast<int>(std::lround(c.uv.y * s->h)),
               static_cast<int>(std::lround(c.uv.width * s->w)), static_cast<int>(std::lround(c.uv.height * s->h))};
  if (src.w <= 0 || src.h <= 0) return;
  SDL_FRect f = Px(c.rect);
  // Snap to whole pixels when the size matches, so a picture rasterised for its place blits 1:1.
  // The part of src the texture holds, in its own pixels; none: nothing shows.
  SDL_Rect held{};
  if (!SDL_IntersectRect(&src, &s->ink, &held)) return;
  const SDL_Rect part{held.x - s->ink.x, held.y - s->ink.y, held.w, held.h};
  if (std::abs(f.w - src.w) < 0.5f && std::abs(f.h - src.h) < 0.5f) {
    const int x = static_cast<int>(std::lround(f.x)) - src.x, y = static_cast<int>(std::lround(f.y)) - src.y;
    if (s->bands.empty()) {
      const SDL_Rect d{x + held.x, y + held.y, held.w, held.h};
      SDL_RenderCopy(_r, s->texture, &part, &d);
      return;
    }
    for (const SDL_Rect& band : s->bands) {
      SDL_Rect inside;
      if (!SDL_IntersectRect(&band, &held, &inside)) continue;
      const SDL_Rect from{inside.x - s->ink.x, inside.y - s->ink.y, inside.w, inside.h};
      const SDL_Rect d{x + inside.x, y + inside.y, inside.w, inside.h};
      SDL_RenderCopy(_r, s->texture, &from, &d);
    }
    return;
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
    const float sx = f.w / static_cast<float>(src.w), sy = f.h / static_cast<float>(src.h);
    const SDL_FRect to{f.x + static_cast<float>(held.x - src.x) * sx, f.y + static_cast<float>(held.y - src.y) * sy,
                       static_cast<float>(held.w) * sx, static_cast<float>(held.h) * sy};
    SDL_RenderCopyF(_r, s->texture, &part, &to);
  }
}

void Executor::DrawGeometry(const DrawList& list, const DrawCommand& c, const SDL_Rect& clip) {
  Slot* s = c.texture ? Texture(c.texture, false) : nullptr;
  _verts.resize(c.vertexCount);
  const DrawVertex* v = list.VerticesOf(c).data();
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
  // through a temporary surface of its own (allocated per triangle), so opaque shapes (the
  // player's line) must not ask for blending, and translucent ones (particles) are drawn as
  // textured by one white texel, which it blends in place.
  SDL_Texture* texture = s ? s->texture : nullptr;
  if (!s && !opaque && _software) texture = WhiteTexel();
  if (!texture) SDL_SetRenderDrawBlendMode(_r, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // Only the triangles that reach the clip: a long line crossing a small damaged region
  // hands SDL a few of its thousands of triangles.
  const int* idx = list.IndicesOf(c).data();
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
  if (_indices.empty()) return;
  SDL_RenderGeometry(_r, texture, _verts.data(), static_cast<int>(c.vertexCount), _indices.data(),
                     static_cast<int>(_indices.size()));
}

SDL_Rect DamagePixels(Rect world, const RenderView& view, SDL_Rect canvas) {
  SDL_FRect f{world.x * view.scale + view.offsetX, view.offsetY - (world.y + world.height) * view.scale,
              world.width * view.scale, world.height * view.scale};
  // A pixel of margin: scaled pictures touch the pixels their edges round into.
  SDL_Rect area{PixelOf(std::floor(f.x)) - 1, PixelOf(std::floor(f.y)) - 1, PixelOf(std::ceil(f.w)) + 3,
                PixelOf(std::ceil(f.h)) + 3};
  return Clamp(area, canvas);
}

}  // namespace df::sdl
