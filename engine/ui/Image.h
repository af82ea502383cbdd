#pragma once
// A sprite on the canvas, optionally filled only in part (progress bars, the IQ bar's segments).
#include <string>

#include "engine/ui/Graphic.h"

namespace df {

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr const char* const values[] = {"Simple", "Sliced", "Tiled", "Filled"};
  static constexpr const char* const* names = values;
  static constexpr int count = 4;
};
template <>
struct EnumNames<FillMethod> {
  static constexpr const char* const values[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
  static constexpr const char* const* names = values;
  static constexpr int count = 5;
};

class Image : public Graphic {
 public:
  /// Asset path of the picture ("Art/Pencil"); empty draws a plain rectangle of `color`.
  /// In prefab JSON the image type is "imageType" ("type" names the component).
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  /// Where filling starts: 0 = left/bottom, 1 = right/top (radial: the starting corner).
  int fillOrigin = 0;
  /// Part shown when `type` is Filled, 0..1 (SetFillAmount clamps).
  float fillAmount = 1.f;
  /// Radial fills turn clockwise from their origin.
  bool fillClockwise = true;
  bool preserveAspect = false;

  void SetFillAmount(float v);
  /// The sprite's own size (its SVG size or PNG pixels); zero without a usable sprite.
  Vec2 NativeSize() const;
  /// Where the picture lands inside the rectangle (smaller on one axis with preserveAspect).
  Rect DrawRect() const;
  void AddDrawCommands(DrawList& list, const DrawContext& context) override;

  static void Describe(Fields<Image>& f);
};

}  // namespace df
