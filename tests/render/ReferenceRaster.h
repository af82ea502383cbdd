#pragma once
// The renderer's oracle: a draw list drawn the plain way, one pixel centre at a time in floating
// point, with none of the backend's culling, base layer, regions, caches or SDL. Rectangles fill
// the pixels whose centres they hold, pictures are sampled bilinearly from their own pixels
// (Textures::Pixels), triangles are filled by barycentric weights with their vertex colours, and
// everything is blended over what is below with straight alpha, as the screen keeps it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlBackend.h"

namespace df::test {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

class ReferenceRaster {
 public:
  /// A w x h target: black, with `canvas` (pixels) filled with `background`.
  ReferenceRaster(int w, int h, int canvasX, int canvasY, int canvasW, int canvasH, Color background)
      : _w(w), _h(h), _px(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 1}) {
    _canvas = {canvasX, canvasY, canvasX + canvasW, canvasY + canvasH};
    for (int y = std::max(0, _canvas.y0); y < std::min(h, _canvas.y1); ++y)
      for (int x = std::max(0, _canvas.x0); x < std::min(w, _canvas.x1); ++x)
        _px[Index(x, y)] = {background.r, background.g, background.b, background.a};
  }

  void Draw(const DrawList& list, const RenderView& view) {
    _view = view;
    for (const DrawCommand& c : list.Commands()) {
      if (c.op == DrawOp::PushClip || c.op == DrawOp::PopClip) continue;
      Box clip = _canvas;
      if (c.clipped) clip = Intersect(clip, Outer(c.clip));
      switch (c.op) {
        case DrawOp::Rect: FillRect(c, clip); break;
        case DrawOp::Sprite:
        case DrawOp::Text: Picture(c, clip); break;
        case DrawOp::Geometry: Triangles(list, c, clip); break;
        default: break;
      }
    }
  }

  /// The result as 0xAARRGGBB.
  PixelImage Image() const {
    PixelImage img;
    img.width = _w;
    img.height = _h;
    img.pixels.resize(_px.size());
    for (size_t i = 0; i < _px.size(); ++i) {
      const Rgba& p = _px[i];
      img.pixels[i] = Byte(p.a) << 24 | Byte(p.r) << 16 | Byte(p.g) << 8 | Byte(p.b);
    }
    return img;
  }

 private:
  struct Box {
    int x0, y0, x1, y1;  // pixels, end exclusive
  };
  static Box Intersect(Box a, Box b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  }
  static uint32_t Byte(float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * _w + x; }
  float PxX(float x) const { return x * _view.scale + _view.offsetX; }
  float PxY(float y) const { return _view.offsetY - y * _view.scale; }
  Box Outer(Rect r) const {
    return {static_cast<int>(std::floor(PxX(r.x))), static_cast<int>(std::floor(PxY(r.y + r.height))),
            static_cast<int>(std::ceil(PxX(r.x + r.width))), static_cast<int>(std::ceil(PxY(r.y)))};
  }
  // Pixels whose centres lie in [a, b).
  static int First(float a) { return static_cast<int>(std::ceil(a - 0.5f)); }
  Box Centres(Rect r, Box clip) const {
    Box b{First(PxX(r.x)), First(PxY(r.y + r.height)), First(PxX(r.x + r.width)), First(PxY(r.y))};
    b = Intersect(b, clip);
    return Intersect(b, {0, 0, _w, _h});
  }
  void Blend(int x, int y, Rgba s) {
    Rgba& d = _px[Index(x, y)];
    const float a = std::clamp(s.a, 0.f, 1.f);
    d.r = s.r * a + d.r * (1 - a);
    d.g = s.g * a + d.g * (1 - a);
    d.b = s.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
  }

  void FillRect(const DrawCommand& c, Box clip) {
    const Box b = Centres(c.rect, clip);
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) Blend(x, y, {c.color.r, c.color.g, c.color.b, c.color.a});
  }

  // Bilinear, on premultiplied values, clamped to the texels of `src` (pixels of the picture).
  static Rgba Sample(const PixelImage& img, float u, float v, int sx0, int sy0, int sx1, int sy1) {
    const float fx = u - 0.5f, fy = v - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    Rgba out;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const int x = std::clamp(x0 + i, sx0, sx1 - 1), y = std::clamp(y0 + j, sy0, sy1 - 1);
        const float w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
        const uint32_t p = img.At(x, y);
        const float a = (p >> 24) / 255.f;
        out.r += w * a * ((p >> 16) & 255) / 255.f;
        out.g += w * a * ((p >> 8) & 255) / 255.f;
        out.b += w * a * (p & 255) / 255.f;
        out.a += w * a;
      }
    if (out.a > 0) {
      out.r /= out.a;
      out.g /= out.a;
      out.b /= out.a;
    }
    return out;
  }

  void Picture(const DrawCommand& c, Box clip) {
    const PixelImage* img = Textures::Pixels(c.texture);
    if (!img || img->Empty()) return;
    const int sx0 = static_cast<int>(std::lround(c.uv.x * img->width));
    const int sy0 = static_cast<int>(std::lround(c.uv.y * img->height));
    const int sx1 = sx0 + static_cast<int>(std::lround(c.uv.width * img->width));
    const int sy1 = sy0 + static_cast<int>(std::lround(c.uv.height * img->height));
    if (sx1 <= sx0 || sy1 <= sy0) return;
    // Pictures land on whole pixels (their edges rounded); one shown at its own size within
    // half a pixel is placed 1:1 at its rounded corner.
    float left = std::round(PxX(c.rect.x)), top = std::round(PxY(c.rect.y + c.rect.height));
    float width = std::round(PxX(c.rect.x + c.rect.width)) - left;
    float height = std::round(PxY(c.rect.y)) - top;
    const float shownW = c.rect.width * _view.scale, shownH = c.rect.height * _view.scale;
    if (std::fabs(shownW - (sx1 - sx0)) < 0.5f && std::fabs(shownH - (sy1 - sy0)) < 0.5f) {
      width = static_cast<float>(sx1 - sx0);
      height = static_cast<float>(sy1 - sy0);
    }
    if (width <= 0 || height <= 0) return;
    Box b{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width), static_cast<int>(top + height)};
    b = Intersect(Intersect(b, clip), {0, 0, _w, _h});
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        const float u = sx0 + (x + 0.5f - left) / width * (sx1 - sx0);
        const float v = sy0 + (y + 0.5f - top) / height * (sy1 - sy0);
        Rgba s = Sample(*img, u, v, sx0, sy0, sx1, sy1);
        Blend(x, y, {s.r * c.color.r, s.g * c.color.g, s.b * c.color.b, s.a * c.color.a});
      }
  }

  void Triangles(const DrawList& list, const DrawCommand& c, Box clip) {
    const PixelImage* img = c.texture ? Textures::Pixels(c.texture) : nullptr;
    const DrawVertex* v = list.VerticesOf(c).data();
    const int* idx = list.IndicesOf(c).data();
    clip = Intersect(clip, {0, 0, _w, _h});
    for (uint32_t k = 0; k + 2 < c.indexCount; k += 3) {
      const DrawVertex* t[3] = {&v[idx[k]], &v[idx[k + 1]], &v[idx[k + 2]]};
      float X[3], Y[3];
      for (int i = 0; i < 3; ++i) {
        X[i] = PxX(t[i]->position.x);
        Y[i] = PxY(t[i]->position.y);
      }
      const float area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
      if (std::fabs(area) < 1e-6f) continue;
      Box b{First(std::min({X[0], X[1], X[2]})), First(std::min({Y[0], Y[1], Y[2]})),
            First(std::max({X[0], X[1], X[2]})) + 1, First(std::max({Y[0], Y[1], Y[2]})) + 1};
      b = Intersect(b, clip);
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          float w[3];
          for (int i = 0; i < 3; ++i) {
            const int a = (i + 1) % 3, d = (i + 2) % 3;
            w[i] = ((X[d] - X[a]) * (py - Y[a]) - (Y[d] - Y[a]) * (px - X[a])) / area;
          }
          if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
          Rgba s;
          float u = 0, tv = 0;
          for (int i = 0; i < 3; ++i) {
            s.r += w[i] * t[i]->color.r;
            s.g += w[i] * t[i]->color.g;
            s.b += w[i] * t[i]->color.b;
            s.a += w[i] * t[i]->color.a;
            u += w[i] * t[i]->uv.x;
            tv += w[i] * t[i]->uv.y;
          }
          if (img && !img->Empty()) {
            const Rgba tex = Sample(*img, u * img->width, tv * img->height, 0, 0, img->width, img->height);
            s = {s.r * tex.r, s.g * tex.g, s.b * tex.b, s.a * tex.a};
          }
          Blend(x, y, {s.r * c.color.r, s.g * c.color.g, s.b * c.color.b, s.a * c.color.a});
        }
    }
  }

  int _w, _h;
  std::vector<Rgba> _px;
  Box _canvas{};
  RenderView _view;
};

/// How two pictures of one size differ (Compare), and the first pixel that does.
struct PixelDiff {
  int over = 0;
  int x = -1, y = -1;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // the box around them
  uint32_t got = 0, want = 0;
  std::string Describe() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d pixels differ, within (%d, %d)-(%d, %d); first at (%d, %d): %08X, the reference %08X",
                  over, x0, y0, x1, y1, x, y, got, want);
    return buf;
  }
};

inline int Delta(uint32_t a, uint32_t b) {
  int delta = 0;
  for (int s = 0; s < 24; s += 8)
    delta = std::max(delta, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return delta;
}

/// Pixels that differ by more than `tolerance` from the other picture's pixel at the same place
/// and from each of its 8 neighbours, either way round: an edge one pixel off (rounding, a
/// triangle's fill rule) is not counted, a missing or stale shape is.
inline PixelDiff Compare(const PixelImage& got, const PixelImage& want, int tolerance) {
  PixelDiff d;
  if (got.width != want.width || got.height != want.height) {
    d.over = -1;
    return d;
  }
  auto near = [&](const PixelImage& img, int x, int y, uint32_t v) {
    for (int j = std::max(0, y - 1); j <= std::min(img.height - 1, y + 1); ++j)
      for (int i = std::max(0, x - 1); i <= std::min(img.width - 1, x + 1); ++i)
        if (Delta(img.At(i, j), v) <= tolerance) return true;
    return false;
  };
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const uint32_t a = got.At(x, y), b = want.At(x, y);
      if (Delta(a, b) <= tolerance) continue;
      if (near(want, x, y, a) && near(got, x, y, b)) continue;
      d.x0 = std::min(d.x0, x);
      d.y0 = std::min(d.y0, y);
      d.x1 = std::max(d.x1, x);
      d.y1 = std::max(d.y1, y);
      if (d.over++ == 0) {
        d.x = x;
        d.y = y;
        d.got = a;
        d.want = b;
      }
    }
  return d;
}

}  // namespace df::test
