#include "engine/render/PixelImage.h"

#include <cairo.h>

#include <algorithm>

namespace df {

Color PixelImage::ColorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
  uint32_t p = At(x, y);
  return {((p >> 16) & 0xff) / 255.f, ((p >> 8) & 0xff) / 255.f, (p & 0xff) / 255.f, (p >> 24) / 255.f};
}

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
      if (a == 255 || a == 0) {
        out[x] = a ? p : 0;
        continue;
      }
      // Undo the premultiplication, rounding to nearest.
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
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
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    auto row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      uint32_t p = At(x, y), a = p >> 24;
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

PixelImage PixelImage::ReadPng(const std::string& path, std::string* error) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  PixelImage img;
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (error) *error = cairo_status_to_string(cairo_surface_status(s));
  } else {
    cairo_surface_flush(s);
    const cairo_format_t format = cairo_image_surface_get_format(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    if (format == CAIRO_FORMAT_RGB24) {
      // The unused byte is undefined: make it opaque before converting.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] |= 0xff000000u;
    }
    if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
      img = FromPremultiplied(data, w, h, stride);
    } else if (error) {
      *error = "unsupported PNG pixel format";
    }
  }
  cairo_surface_destroy(s);
  return img;
}

}  // namespace df
