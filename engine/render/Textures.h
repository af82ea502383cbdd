#pragma once
// The texture cache: pictures in memory behind generational ids. Sprites (SVG art rasterised
// with librsvg at the size they are shown, PNG files at their own size) are keyed by asset path;
// other producers (text layouts) add their own pixels. The cache is bounded: past
// MAX_TEXTURES or MAX_BYTES, the least recently used entries not used this frame are dropped and
// their ids go stale. Backends upload a texture once per id and read Pixels() only for new ids;
// once uploaded, a picture that can be made again (art, text) drops its pixels here (Release)
// and Pixels() makes them again on demand (another renderer, a lost device, a snapshot).
#include <cstdint>
#include <functional>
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
  /// Makes a texture's pixels again, exactly as they were first made.
  using Remake = std::function<PixelImage()>;
  /// Takes pixels made elsewhere (text); the caller removes them when done, or the bound does.
  /// With `remake`, the pixels may be released after upload and made again when asked for.
  static TextureId Add(PixelImage image, Remake remake = {});
  /// A width x height texture whose pixels `make` makes when they are first read.
  static TextureId Later(int width, int height, Remake make);
  static void Remove(TextureId id);
  /// Whether the id still names a texture.
  static bool Alive(TextureId id);
  /// The texture's size in pixels without touching its pixels; zero when stale.
  static Vec2 PixelSize(TextureId id);
  /// The pixels behind an id (made again if they were released); null when the id is null or
  /// stale, or when they cannot be made again (logged). Valid until the next call here.
  static const PixelImage* Pixels(TextureId id);
  /// Frees the pixels of a texture that can make them again (a backend holds its own copy).
  static void Release(TextureId id);
  /// Marks a texture as used this frame (keeps it from being dropped by Trim).
  static void Touch(TextureId id);

  /// Drops least recently used entries beyond the bounds (once per frame, after drawing).
  static void Trim();
  /// Pictures rasterised or decoded so far, counted when asked for (an SVG raster is made when
  /// first read); benchmarks and tests: a still screen adds none.
  static uint64_t RasterCount();
  static size_t Count();
  /// What the cached textures occupy (held here or, once released, in a backend).
  static size_t ByteCount();
  /// Bytes of pixels held here right now.
  static size_t HeldBytes();
  /// Forgets everything (engine reset, a new assets folder).
  static void Reset();
};

}  // namespace df
