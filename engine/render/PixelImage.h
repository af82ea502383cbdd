#pragma once
// A picture in memory: 32-bit pixels 0xAARRGGBB with straight (not premultiplied) alpha, rows
// top to bottom. What the renderer uploads as textures and what screenshots are made of.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace df {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  ///< width * height, row-major

  bool Empty() const { return width <= 0 || height <= 0; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  /// The pixel as a colour 0..1; transparent black outside the picture.
  Color ColorAt(int x, int y) const;
  size_t Bytes() const { return pixels.size() * sizeof(uint32_t); }

  /// Converts cairo's premultiplied ARGB32 rows (native-endian words) to straight alpha.
  static PixelImage FromPremultiplied(const unsigned char* data, int width, int height, int stride);
  /// Writes a PNG file; false with the reason.
  bool WritePng(const std::string& path, std::string* error) const;
  /// Pictures beyond this on a side are refused unread; art is drawn for a phone screen.
  static constexpr uint32_t MAX_PNG_SIDE = 4096;
  /// And files beyond this size.
  static constexpr size_t MAX_PNG_FILE = 64u << 20;
  /// Reads a PNG file; empty with the reason when it cannot.
  static PixelImage ReadPng(const std::string& path, std::string* error);
  /// The same from the file's bytes.
  static PixelImage DecodePng(std::string_view bytes, std::string* error);
};

}  // namespace df
