#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/TypeRegistry.h"
#include "engine/render/Textures.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(Image);

namespace {
constexpr float PI = std::numbers::pi_v<float>;

// Where a ray from `c` at angle `a` (radians, counter-clockwise from +x) leaves the rectangle.
Vec2 RayExit(Rect r, Vec2 c, float a) {
  Vec2 d{std::cos(a), std::sin(a)};
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (r.x + r.width - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.y + r.height - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
  if (t > 1e8f) t = 0;
  return c + d * std::max(0.f, t);
}

// The fan of a radial fill: its centre, the angle it starts at (clockwise fills) and its range.
void RadialFrame(const Image& img, Rect r, Vec2* centre, float* start, float* range) {
  const int o = std::clamp(img.fillOrigin, 0, 3);
  const float deg = PI / 180.f;
  if (img.fillMethod == FillMethod::Radial360) {
    *centre = r.Center();
    static constexpr float starts[] = {-90, 0, 90, 180};  // bottom, right, top, left
    *start = starts[o] * deg;
    *range = 2 * PI;
  } else if (img.fillMethod == FillMethod::Radial180) {
    const Vec2 mids[] = {{r.Center().x, r.y}, {r.x, r.Center().y}, {r.Center().x, r.y + r.height}, {r.x + r.width, r.Center().y}};
    static constexpr float starts[] = {180, 90, 0, -90};  // bottom, left, top, right edge
    *centre = mids[o];
    *start = starts[o] * deg;
    *range = PI;
  } else {
    const Vec2 corners[] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    static constexpr float starts[] = {90, 0, -90, 180};  // bottom-left, top-left, top-right, bottom-right
    *centre = corners[o];
    *start = starts[o] * deg;
    *range = PI / 2;
  }
}
}  // namespace

void Image::SetFillAmount(float v) { fillAmount = std::clamp(v, 0.f, 1.f); }

Vec2 Image::NativeSize() const { return sprite.empty() ? Vec2{} : Textures::NativeSize(sprite); }

Rect Image::DrawRect() const {
  auto rt = rectTransform();
  if (!rt) return {};
  Rect w = rt->WorldRect();
  if (!preserveAspect || sprite.empty()) return w;
  Vec2 n = NativeSize();
  if (n.x <= 0 || n.y <= 0 || w.width <= 0 || w.height <= 0) return w;
  // Fit inside, centred.
  float s = std::min(w.width / n.x, w.height / n.y);
  Vec2 c = w.Center();
  return {c.x - n.x * s / 2, c.y - n.y * s / 2, n.x * s, n.y * s};
}

void Image::AddDrawCommands(DrawList& list, const DrawContext& ctx) {
  Color col = color;
  col.a *= ctx.alpha;
  col.r *= tint;
  col.g *= tint;
  col.b *= tint;
  if (col.a <= 0.f || !rectTransform()) return;
  Rect w = DrawRect();
  if (IsEmpty(w)) return;
  TextureId tex;
  if (!sprite.empty()) {
    tex = Textures::Sprite(sprite, {w.width * ctx.pixelsPerUnit, w.height * ctx.pixelsPerUnit});
    if (!tex) return;  // a broken picture is logged once and left out
  }
  const float amount = std::clamp(fillAmount, 0.f, 1.f);
  if (type != ImageType::Filled || amount >= 1.f) {
    if (tex) list.AddSprite(tex, w, col);
    else list.AddRect(w, col);
    return;
  }
  if (amount <= 0.f) return;
  Rect uv{0, 0, 1, 1};
  if (fillMethod == FillMethod::Horizontal) {
    const float cut = w.width * (1.f - amount);
    w.width -= cut;
    uv.width = amount;
    if (fillOrigin == 1) {
      w.x += cut;
      uv.x = 1.f - amount;
    }
  } else if (fillMethod == FillMethod::Vertical) {
    const float cut = w.height * (1.f - amount);
    w.height -= cut;
    uv.height = amount;
    if (fillOrigin == 1) w.y += cut;  // from the top: the texture's upper part
    else uv.y = 1.f - amount;
  } else {
    Vec2 c;
    float start = 0, range = 0;
    RadialFrame(*this, w, &c, &start, &range);
    const float sweep = range * amount;
    // Counter-clockwise fills start at the other end of the range.
    const float a0 = fillClockwise ? start - sweep : (range < 2 * PI ? start - range : start);
    const float a1 = a0 + sweep;
    // Between the start, the end and the rectangle's corners the fan's edge is straight.
    float angles[8];
    int n = 0;
    angles[n++] = a0;
    const Vec2 corners[] = {{w.x, w.y}, {w.x + w.width, w.y}, {w.x + w.width, w.y + w.height}, {w.x, w.y + w.height}};
    for (const Vec2& k : corners) {
      float a = std::atan2(k.y - c.y, k.x - c.x);
      while (a <= a0) a += 2 * PI;
      while (a > a0 + 2 * PI) a -= 2 * PI;
      if (a < a1) angles[n++] = a;
    }
    angles[n++] = a1;
    for (int i = 2; i < n - 1; ++i)  // at most four corners: insertion sort
      for (int j = i; j > 1 && angles[j - 1] > angles[j]; --j) std::swap(angles[j - 1], angles[j]);
    DrawVertex v[9];
    int idx[21];
    auto vert = [&](Vec2 p) {
      return DrawVertex{p, Color::White(), {(p.x - w.x) / w.width, 1.f - (p.y - w.y) / w.height}};
    };
    v[0] = vert(c);
    for (int k = 0; k < n; ++k) v[k + 1] = vert(RayExit(w, c, angles[k]));
    int m = 0;
    for (int k = 1; k < n; ++k) {
      idx[m++] = 0;
      idx[m++] = k;
      idx[m++] = k + 1;
    }
    list.AddGeometry({v, static_cast<size_t>(n + 1)}, {idx, static_cast<size_t>(m)}, 0, tex, col);
    return;
  }
  if (tex) list.AddSprite(tex, w, col, uv);
  else list.AddRect(w, col);
}

void Image::Describe(Fields<Image>& f) {
  Graphic::Describe(f);
  f("sprite", &Image::sprite);
  // "type" names the component in prefab JSON.
  f("imageType", &Image::type);
  f("fillMethod", &Image::fillMethod);
  f("fillOrigin", &Image::fillOrigin);
  f("fillAmount", &Image::fillAmount);
  f("fillClockwise", &Image::fillClockwise);
  f("preserveAspect", &Image::preserveAspect);
}

}  // namespace df
