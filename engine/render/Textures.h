#pragma once
// The texture cache: pictures in memory behind generational ids. Sprites (SVG art rasterised
// with librsvg at the size they are shown, PNG files at their own size) are keyed by asset path;
// other producers (text layouts) add their own pixels. The cache is bounded: past
// MAX_TEXTURES or MAX_BYTES, the least recently used entries not used this frame are dropped and
// their ids go stale. Backends upload a texture once per id and read Pixels() only for new ids.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Id.h"
#include "engine/render/PixelImage.h"

namespace df {

using TextureId = Id<struct TextureTag>;

class Textures {
 public:
  static constexpr size_t MAX_TEXTURES = 512;
  static constexpr size_t MAX_BYTES = size_t{96} << 20;
  /// An SVG is rasterised again when the wanted size is off by more than this fraction.
  static constexpr float RESIZE_TOLERANCE = 0.1f;
  /// Sizes of one SVG kept at once; more only while all of them are shown in the same frame.
  static constexpr size_t MAX_SIZES = 4;

  /// The picture at an asset path ("Art/Cup": .svg, else .png) for drawing `pixelSize` pixels
  /// large (an SVG keeps a raster per size shown: up to MAX_SIZES, more while
  /// they are all shown in one frame). Null id when the picture is
  /// missing or broken (logged once per path).
  static TextureId Sprite(std::string_view path, Vec2 pixelSize);
  /// The picture's own size (SVG: its intrinsic size, PNG: pixels); zero when missing or broken.
  static Vec2 NativeSize(std::string_view path);
  /// Takes pixels made elsewhere (text); the caller removes them when done, or the bound does.
  static TextureId Add(PixelImage image);
  static void Remove(TextureId id);
  /// The pixels behind an id; null when the id is null or stale.
  static const PixelImage* Pixels(TextureId id);
  /// Marks a texture as used this frame (keeps it from being dropped by Trim).
  static void Touch(TextureId id);

  /// Drops least recently used entries beyond the bounds (once per frame, after drawing).
  static void Trim();
  /// Pictures rasterised or decoded so far (benchmarks and tests: a still screen adds none).
  static uint64_t RasterCount();
  static size_t Count();
  static size_t ByteCount();
  /// Forgets everything (engine reset, a new assets folder).
  static void Reset();
};

}  // namespace df
