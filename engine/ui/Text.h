#pragma once
// A text label: the text, its font by name, size, style, alignment and line spacing. With
// auto-size on, the label takes the largest whole size between fontSizeMin and fontSizeMax at
// which its text fits its rectangle (the smallest when nothing fits), measured on the shaped
// layout (Pango). Text wraps at its rectangle's width and may run past its height.
#include <functional>
#include <string>

#include "engine/render/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace df {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <>
struct EnumNames<FontStyle> {
  static constexpr const char* const values[] = {"Normal", "Bold", "Italic", "BoldAndItalic"};
  static constexpr const char* const* names = values;
  static constexpr int count = 4;
};
template <>
struct EnumNames<TextAnchor> {
  static constexpr const char* const values[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                                 "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
  static constexpr const char* const* names = values;
  static constexpr int count = 9;
};

class Text : public Graphic {
 public:
  std::string text;
  /// Font family or font asset name; empty: the renderer's default font.
  std::string font;
  float fontSize = 36.f;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Multiple of the font's line height.
  float lineSpacing = 1.f;
  bool enableAutoSizing = false;
  float fontSizeMin = 10.f;
  float fontSizeMax = 72.f;
  /// Font material name (outline, shadow); empty: plain.
  std::string material;

  /// The size the label is drawn at: fontSize, or what auto-size chose for the current text and rectangle.
  float ResolvedFontSize() const;

  /// Size, in local units, that `text` takes at `size` when wrapped at `wrapWidth`.
  using Measurer = std::function<Vec2(const Text& label, float size, float wrapWidth)>;
  /// Replaces the measurer (null: back to the shaped layout).
  static void SetMeasurer(Measurer m);
  /// The label's text measured at `size` and wrapped at `wrapWidth` (the measurer, else Pango).
  static Vec2 Measure(const Text& label, float size, float wrapWidth);
  /// A rough size from character widths, without shaping.
  static Vec2 EstimateSize(const Text& label, float size, float wrapWidth);
  /// The label's layout at `size` pixels wrapped at `wrapWidth` pixels.
  TextStyle StyleAt(float size, float wrapWidth) const;

  void AddDrawCommands(DrawList& list, const DrawContext& context) override;

  static void Describe(Fields<Text>& f);

 private:
  void FillStyle(TextStyle& s, float size, float wrapWidth) const;
  // Auto-size is searched again only when what it depends on changes.
  mutable TextStyle _autoKey, _autoScratch;
  mutable Vec2 _autoRect;
  mutable float _autoMin = 0, _autoMax = 0, _autoSize = -1;
  TextStyle _style;  // reused each frame: no allocation while the text stays
};

}  // namespace df
