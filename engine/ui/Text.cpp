#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(Text);

namespace {
Text::Measurer& CurrentMeasurer() {
  // Built on first use, so a measurer can be installed even during static initialisation.
  static Text::Measurer m;
  return m;
}

// Decodes one UTF-8 code point (a broken byte counts as one character).
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte tells how many bytes follow: 0xC3 0xA9 has one, giving 3 << 6 | 0x29 = 0xE9.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : extra == 1 ? c & 0x1Fu : c;
  ++i;
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
    unsigned char cc = static_cast<unsigned char>(s[i]);
    // Stops without consuming the byte, which then starts the next character.
    if ((cc & 0xC0) != 0x80) break;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  return cp;
}
}  // namespace

void Text::SetMeasurer(Measurer m) { CurrentMeasurer() = std::move(m); }

Vec2 Text::EstimateSize(const Text& label, float size, float wrapWidth) {
  // Average advance: about half the size for Latin letters, a full em for CJK.
  const float lineHeight = size * 1.15f * label.lineSpacing;
  float widest = 0, line = 0;
  int lines = 1;
  for (size_t i = 0; i < label.text.size();) {
    uint32_t cp = NextCodePoint(label.text, i);
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    float w = size * (cp >= 0x2E80 ? 1.f : cp < 0x80 ? 0.55f : 0.6f);
    // The line > 0 test keeps a character wider than wrapWidth on its own line instead of adding
    // an empty one. At size 10 and width 12, two Latin letters take 11 and the third wraps.
    if (line > 0 && line + w > wrapWidth) {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
    }
    line += w;
  }
  widest = std::max(widest, line);
  // Empty text still has the height of one line.
  return {widest, lines * lineHeight};
}

void Text::FillStyle(TextStyle& s, float size, float wrapWidth) const {
  s.text = text;
  s.font = font;
  s.size = size;
  s.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  s.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
  s.align = static_cast<int>(alignment) % 3;
  s.wrapWidth = wrapWidth;
  s.lineSpacing = lineSpacing;
  // Opacity is applied when drawing: fading text keeps its layout.
  s.color = {color.r, color.g, color.b, 1.f};
  s.material = material;
}

TextStyle Text::StyleAt(float size, float wrapWidth) const {
  TextStyle s;
  FillStyle(s, size, wrapWidth);
  return s;
}

Vec2 Text::Measure(const Text& label, float size, float wrapWidth) {
  if (const auto& m = CurrentMeasurer()) return m(label, size, wrapWidth);
  return TextLayouts::Measure(label.StyleAt(size, wrapWidth));
}

float Text::ResolvedFontSize() const {
  if (!enableAutoSizing) return fontSize;
  auto rt = rectTransform();
  if (!rt) return fontSize;
  Rect r = rt->rect();
  const auto& measure = CurrentMeasurer();
  // Searching shapes the text a few times: keep the answer while nothing it depends on changes.
  if (!measure) {
    FillStyle(_autoScratch, 0, r.width);  // a kept buffer: no allocation while the text stays
    if (_autoSize >= 0 && _autoScratch == _autoKey && _autoRect == Vec2{r.width, r.height} && _autoMin == fontSizeMin &&
        _autoMax == fontSizeMax)
      return _autoSize;
    _autoKey = _autoScratch;
    _autoRect = {r.width, r.height};
    _autoMin = fontSizeMin;
    _autoMax = fontSizeMax;
  }
  Vec2 measured;
  auto fits = [&](long size) {
    measured = Measure(*this, static_cast<float>(size), r.width);
    return measured.x <= r.width + 0.01f && measured.y <= r.height + 0.01f;
  };
  auto search = [&]() -> float {
    // Whole sizes; a larger size never takes less room, so there is one largest fitting size.
    // Each size shaped is a font set the text library matches once, so few are tried: the
    // largest, then a guess from how much too big it was, then steps out from the guess, then
    // halving what is left.
    long lo = std::lround(std::floor(std::min(fontSizeMin, fontSizeMax)));
    long hi = std::lround(std::floor(fontSizeMax));
    if (lo < 1) lo = 1;
    if (hi <= lo) return static_cast<float>(lo);
    if (fits(hi)) return static_cast<float>(hi);
    --hi;  // from here lo..hi holds the answer, or lo when nothing fits
    const float over = std::max(measured.x / std::max(r.width, 0.01f), measured.y / std::max(r.height, 0.01f));
    // A line shrinks with the size; wrapped lines shrink faster (their room goes with its
    // square), so the guess is the answer on one line and below it when the text wraps.
    long guess = std::clamp(static_cast<long>(std::floor((hi + 1) / over + 0.001)), lo, hi);
    long step = 1;
    if (fits(guess)) {
      lo = guess;
      while (lo < hi) {
        const long next = std::min(hi, lo + step);
        if (!fits(next)) {
          hi = next - 1;
          break;
        }
        lo = next;
        step *= 2;
      }
    } else {
      hi = guess - 1;
      while (lo < hi) {
        const long next = std::max(lo, hi - step + 1);
        if (fits(next)) {
          lo = next;
          break;
        }
        hi = next - 1;
        step *= 2;
      }
    }
    while (lo < hi) {
      long mid = lo + (hi - lo + 1) / 2;
      if (fits(mid)) lo = mid;
      else hi = mid - 1;
    }
    return static_cast<float>(lo);
  };
  float size = search();
  if (!measure) _autoSize = size;
  return size;
}

void Text::AddDrawCommands(DrawList& list, const DrawContext& ctx) {
  auto rt = rectTransform();
  const float alpha = color.a * ctx.alpha;
  if (text.empty() || !rt || alpha <= 0.f) return;
  const Rect r = rt->WorldRect();
  const float ppu = ctx.pixelsPerUnit;
  const Vec3 scale = gameObject()->WorldScale();
  if (ppu <= 0 || r.width <= 0 || scale.y <= 0) return;
  // Laid out at the scale rounded to a sixteenth of an octave and drawn scaled the rest of the
  // way: text growing in a popup's opening makes a few layouts, not one per frame (each size is
  // another set of glyphs in the font caches). At scale 1 the layout is the size shown.
  const float laid = std::exp2(std::round(std::log2(scale.y) * 16.f) / 16.f);
  const float k = laid / scale.y;  // laid out this much larger than shown
  // The wrap width from the unscaled width: the shown one times k would differ in its last bits
  // from frame to frame, and so would the layout's key.
  const float wrap = rt->rect().width * (std::abs(scale.x) / scale.y) * laid * ppu;
  FillStyle(_style, ResolvedFontSize() * laid * ppu, wrap);
  const TextLayoutInfo* info = TextLayouts::Info(TextLayouts::Get(_style));
  if (!info) return;
  Vec2 px = Textures::PixelSize(info->texture);
  if (px.x <= 0 || px.y <= 0) return;
  px = px / k;
  const float bw = info->size.x / k / ppu, bh = info->size.y / k / ppu;
  const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  const float x = r.x + (r.width - bw) * (column == 0 ? 0.f : column == 1 ? 0.5f : 1.f);
  const float top = row == 0 ? r.y + r.height : row == 1 ? r.Center().y + bh / 2 : r.y + bh;
  const float tw = px.x / ppu, th = px.y / ppu;
  const Rect dest{x - info->padding.x / k / ppu, top + info->padding.y / k / ppu - th, tw, th};
  list.AddText(info->texture, dest, {1, 1, 1, alpha});
}

void Text::Describe(Fields<Text>& f) {
  Graphic::Describe(f);
  f("text", &Text::text);
  f("font", &Text::font);
  f("fontSize", &Text::fontSize);
  f("fontStyle", &Text::fontStyle);
  f("alignment", &Text::alignment);
  f("lineSpacing", &Text::lineSpacing);
  f("enableAutoSizing", &Text::enableAutoSizing);
  f("fontSizeMin", &Text::fontSizeMin);
  f("fontSizeMax", &Text::fontSizeMax);
  f("material", &Text::material);
}

}  // namespace df
