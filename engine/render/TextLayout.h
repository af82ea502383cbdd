#pragma once
// Text shaped and laid out with Pango over cairo, fonts found through fontconfig, drawn as
// textures. A layout is cached under everything that changes its pixels (text, font, style,
// size, wrap width, alignment, line spacing, colour, material, language) and handed out as a
// TextLayoutId; the cache is bounded like the texture cache. Sizes are target pixels.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Id.h"
#include "engine/render/Textures.h"

namespace df {

using FontId = Id<struct FontTag>;
using TextLayoutId = Id<struct TextLayoutTag>;

/// A font as fontconfig found it.
struct FontInfo {
  std::string name;    ///< as asked for ("Noto Sans CJK SC Bold")
  std::string family;  ///< the family used ("Noto Sans CJK SC")
  bool bold = false;   ///< the name asked for a bold face
  bool found = false;  ///< false: `family` is the fallback
};

class Fonts {
 public:
  /// The family used when none is named and when a named one is missing.
  static constexpr const char* DEFAULT_FAMILY = "Noto Sans";

  /// Resolves a family or full font name; a missing one is logged once and falls back.
  static FontId Resolve(std::string_view name);
  static const FontInfo* Info(FontId id);
  /// Whether fontconfig has a face of this family or full name (nothing is logged).
  static bool Exists(std::string_view name);
  /// From now on text is matched among the families resolved so far (and those resolved later)
  /// instead of every font on the machine: the game calls it once it has resolved its own.
  /// Until the next Reset.
  static void MatchAmongResolved();
  static void Reset();
};

/// A font material: an outline around the glyphs (width in ems).
struct TextMaterial {
  Color outline = Color::Clear();
  float width = 0.f;
};

struct TextStyle {
  std::string text;
  std::string font;  ///< family or full name; empty: the default
  float size = 36.f;  ///< pixels
  bool bold = false;
  bool italic = false;
  /// 0 left, 1 centre, 2 right.
  int align = 1;
  /// Pixels; 0 or less: one line per paragraph, no wrapping.
  float wrapWidth = 0.f;
  float lineSpacing = 1.f;
  Color color = Color::White();
  std::string material;
  bool operator==(const TextStyle&) const = default;
};

struct TextLayoutInfo {
  TextureId texture;
  /// The laid-out text's logical size in pixels (line boxes, without the padding).
  Vec2 size;
  /// Where the logical box starts inside the texture (the padding for outlines and overhangs).
  Vec2 padding;
  int lines = 0;
  /// Characters no font could show (boxes).
  int unknownGlyphs = 0;
};

class TextLayouts {
 public:
  /// Layouts kept beyond those the last frame used (Trim).
  static constexpr size_t MAX_LAYOUTS = 256;

  /// The layout of `style`, made or found in the cache; null id for empty text.
  static TextLayoutId Get(const TextStyle& style);
  static const TextLayoutInfo* Info(TextLayoutId id);
  /// Measures without rasterising: logical size in pixels; lines and unknown glyphs optional.
  static Vec2 Measure(const TextStyle& style, int* lines = nullptr, int* unknownGlyphs = nullptr);

  /// The language that shaping and line breaking follow (BCP 47, "zh-cn", "th"); empty: none.
  static void SetLanguage(std::string_view tag);
  static const std::string& Language();
  /// A material by name ("Outline"); empty or unknown names are plain (unknown logged once).
  static TextMaterial Material(std::string_view name);

  /// Drops the least recently used layouts beyond MAX_LAYOUTS more than this frame used (once
  /// per frame, after drawing, before Textures::Trim: a layout the frame used is never dropped).
  static void Trim();
  /// Layouts made so far (a still screen makes none).
  static uint64_t LayoutCount();
  static size_t Count();
  static void Reset();
};

}  // namespace df
