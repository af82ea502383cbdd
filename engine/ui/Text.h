#pragma once
// A text label: the text, its font by name, size, style, alignment and line spacing. With
// auto-size on, the label takes the largest whole size between fontSizeMin and fontSizeMax at
// which its text fits its rectangle (the smallest when nothing fits). Measuring is pluggable:
// the renderer installs its real text layout; until then an estimate from character widths serves.
#include <functional>
#include <string>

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
  /// Replaces the measurer (null: back to the estimate).
  static void SetMeasurer(Measurer m);
  static Vec2 EstimateSize(const Text& label, float size, float wrapWidth);

  static void Describe(Fields<Text>& f);
};

}  // namespace df
