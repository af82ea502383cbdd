#pragma once
// The texture cache: pictures in memory behind generational ids. Sprites (SVG art rasterised
// with librsvg at the size they are shown, PNG files at their own size) are keyed by asset path;
// other producers (text layouts) add their own pixels. The cache is budgeted by what the screen
// uses: after each frame (Trim) it keeps everything that frame used, however much, and beyond
// that at most SPARE_BYTES / SPARE_TEXTURES of what earlier frames used, the least recently used
// going first (so the art of a level left behind goes before anything still on screen). Dropped
// entries' ids go stale. Backends upload a texture once per id and read Pixels() only for new
// ids; once uploaded, a picture that can be made again (art, text) drops its pixels here
// (Release) and Pixels() makes them again on demand (another renderer, a lost device, a snapshot).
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
  /// What is kept beyond the textures the last frame used (recently shown screens).
  static constexpr size_t SPARE_BYTES = size_t{8} << 20;
  static constexpr size_t SPARE_TEXTURES = 256;
  /// Size buckets of SVG rasters: sizes up to BUCKET_STEPS pixels are exact; above, each octave
  /// is split into BUCKET_STEPS buckets (sizes within one are at most 1/16 apart).
  static constexpr int BUCKET_STEPS = 16;
  /// A size asked for this many frames in a row gets a raster of its own size, unless another
  /// size of its bucket is shown at the same time.
  static constexpr int64_t SETTLE_FRAMES = 8;
  /// Sizes of one SVG kept at once; more only while all of them are shown in the same frame.
  static constexpr size_t MAX_SIZES = 4;

  /// The picture at an asset path ("Art/Cup": .svg, else .png) for drawing `pixelSize` pixels
  /// large. An SVG is rasterised once per size bucket (see Bucket), at the first size asked for
  /// in it; the other sizes of the bucket are drawn from that raster, scaled, until one of them
  /// settles (SETTLE_FRAMES). Up to MAX_SIZES
  /// buckets per SVG are kept, more while they are all shown in one frame. Null id when the
  /// picture is missing or broken (logged once per path).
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

  /// The bucket a size in pixels falls in: its lower edge (sizes in [b, next bucket) share it).
  static int Bucket(int pixels);

  /// Drops the least recently used entries beyond what this frame used plus the spare (once per
  /// frame, after drawing: an entry the frame used is never dropped).
  static void Trim();
  /// What the textures used in this frame occupy (the screen's share of ByteCount).
  static size_t FrameBytes();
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
