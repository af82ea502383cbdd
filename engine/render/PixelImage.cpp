/*
 * Moves pictures between PNG files and straight-alpha pixels, with cairo doing the coding. Reading
 * goes from ReadPng through DecodePng, which checks the header before cairo decodes, to
 * FromPremultiplied, which undoes cairo's premultiplied alpha; WritePng applies the
 * premultiplication again. Failures come back as an empty picture or false, with the reason stored
 * only if the caller passed an error string.
 */
#include "engine/render/PixelImage.h"

#include <cairo.h>

#include <algorithm>

#include "engine/core/Files.h"

namespace df {

Color PixelImage::ColorAt(int x, int y) const {
  // At does no range check, so this test must come first.
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  uint32_t p = At(x, y);
  return {((p >> 16) & 0xff) / 255.f, ((p >> 8) & 0xff) / 255.f, (p & 0xff) / 255.f, (p >> 24) / 255.f};
}

// The stride is in bytes and may exceed w * 4, so source rows are found by stride while the output
// is packed at w pixels a row.
PixelImage PixelImage::FromPremultiplied(const unsigned char* data, int w, int h, int stride) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    auto row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint32_t* out = img.pixels.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      // Opaque pixels are the same in both forms; fully transparent ones become plain 0, which
      // also keeps a = 0 out of the division below.
      if (a == 255 || a == 0) {
        out[x] = a ? p : 0;
        continue;
      }
      // Undo the premultiplication, rounding to nearest.
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      // With a = 128, a stored 64 becomes (64 * 255 + 64) / 128 = 128. The cap at 255 matters when
      // a channel exceeds its alpha, as the result would otherwise spill into the next channel.
      out[x] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
    }
  }
  return img;
}

bool PixelImage::WritePng(const std::string& path, std::string* error) const {
  if (Empty()) {
    if (error) *error = "empty picture";
    return false;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty below once
  // they have changed.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    auto row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      uint32_t p = At(x, y), a = p >> 24;
      // The inverse of FromPremultiplied, rounded to nearest: 128 at alpha 128 gives (16384 + 127)
      // / 255 = 64.
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pm((p >> 16) & 0xff) << 16) | (pm((p >> 8) & 0xff) << 8) | pm(p & 0xff);
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(st);
    return false;
  }
  return true;
}

namespace {

// Big-endian 32 bits, as PNG stores its numbers.
uint32_t Be32(std::string_view b, size_t at) {
  // The caller must ensure four bytes from `at`. Going through unsigned char stops bytes of 0x80
  // and up from sign-extending; 00 00 10 00 gives 4096.
  return (uint32_t{static_cast<unsigned char>(b[at])} << 24) | (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) | uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// Does not own its bytes, which must outlive the decoding; `at` never passes their end, so the
// subtraction in ReadChunk cannot wrap.
struct Reader {
  std::string_view bytes;
  size_t at = 0;
};

cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
  auto& r = *static_cast<Reader*>(closure);
  // A request is met in full or refused, so a truncated file ends as a cairo error.
  if (r.bytes.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r.bytes.data() + r.at, length, out);
  r.at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PixelImage PixelImage::DecodePng(std::string_view bytes, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return PixelImage{};
  };
  // The size is read from the header before anything is decoded: a small file may claim a huge
  // picture, and decoding it would take gigabytes and seconds.
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes reach just past the height at offset 20, so both Be32 reads below stay in range.
  if (bytes.size() < 24 || bytes.substr(0, 8) != std::string_view(kSignature, 8) || bytes.substr(12, 4) != "IHDR")
    return fail("not a PNG file");
  const uint32_t w = Be32(bytes, 16), h = Be32(bytes, 20);
  if (w == 0 || h == 0) return fail("the picture has no size");
  // A side of 4096 passes and 4097 is refused, which caps the 32-bit pixels at 4096 * 4096 * 4
  // bytes, or 64 MiB.
  if (w > MAX_PNG_SIDE || h > MAX_PNG_SIDE)
    return fail("the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(MAX_PNG_SIDE) + " on a side");
  Reader reader{bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadChunk, &reader);
  PixelImage img;
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(cairo_surface_status(s));
  } else {
    cairo_surface_flush(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    if (format == CAIRO_FORMAT_RGB24) {
      // The unused byte is undefined: make it opaque before converting.
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] |= 0xff000000u;
    }
    // The conversion reads 32-bit words in this channel order, so other formats leave img empty.
    if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
      img = FromPremultiplied(data, sw, sh, stride);
    } else if (error) {
      *error = "unsupported PNG pixel format";
    }
  }
  // Released on success and failure alike, and only after the conversion, because data points into
  // the surface.
  cairo_surface_destroy(s);
  return img;
}

PixelImage PixelImage::ReadPng(const std::string& path, std::string* error) {
  std::string why;
  auto bytes = files::Read(path, &why, MAX_PNG_FILE);
  if (!bytes) {
    if (error) *error = why.empty() ? "no such file" : why;
    return {};
  }
  return DecodePng(*bytes, error);
}

}  // namespace df
