/*
 * Turns SVG bytes into pixels: Read fetches a file and screens it, NativeSize finds its
 * dimensions, and Rasterise draws it through cairo. The last two each parse the bytes afresh
 * through Open, which runs Refusal again, so bytes that did not come through Read are screened
 * too. Nothing is kept between calls. Failures are reported through error, which is written
 * without a null check.
 */
#include "engine/render/SvgImage.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/Files.h"

namespace df::svg {
namespace {

// Changes bytes one for one, so an offset in the result fits the original too; Refusal relies on
// this.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':'; }

// The caller owns the handle and must unref it; null means the reason is in error.
RsvgHandle* Open(std::string_view bytes, std::string* error) {
  if (std::string why = Refusal(bytes); !why.empty()) {
    *error = why;
    return nullptr;
  }
  GError* err = nullptr;
  // From memory, with no file name: nothing the picture names can be loaded beside it.
  RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &err);
  if (!h) {
    *error = err ? err->message : "unreadable";
  }
  if (err) g_error_free(err);
  return h;
}

}  // namespace

std::string Refusal(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b)
    return "compressed SVG is not read";
  const std::string text = Lower(bytes);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kWords{{
      {"<!entity", "entity declarations"},
      {"&#", "character references"},
      {"data:", "embedded documents"},
      {"\\", "escapes"},
  }};
  // Sought anywhere in the text, so a word inside a comment or title refuses the picture too.
  for (const auto& [word, what] : kWords)
    if (text.find(word) != std::string::npos) return "the picture uses " + std::string(what) + ", which art does not";
  // Elements by their local name, whatever prefix they are given.
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && NameChar(text[end])) ++end;
    size_t from = at + 1;
    // In "<svg:image " the name ends at 10 and the colon is at 4, so from becomes 5 and leaves
    // "image". A colon before this tag is ignored.
    if (size_t colon = text.rfind(':', end); colon != std::string::npos && colon > at && colon < end) from = colon + 1;
    const std::string_view name = std::string_view(text).substr(from, end - from);
    const std::string_view original = bytes.substr(from, end - from);
    // Filters draw the art's soft shadows with a blur; other filter primitives are refused
    // (a large convolution kernel aborts librsvg, and the game with it).
    const bool primitive = name.size() > 2 && name.substr(0, 2) == "fe";
    if ((primitive && name != "fegaussianblur") || name == "image" || name == "include" || name == "foreignobject")
      return "the picture uses <" + std::string(original) + ">, which art does not";
  }
  return {};
}

std::optional<std::string> Read(const std::string& file, std::string* error) {
  std::string why;
  auto bytes = files::Read(file, &why, MAX_FILE);
  if (!bytes) {
    *error = why.empty() ? "no such file" : why;
    return std::nullopt;
  }
  if (std::string refused = Refusal(*bytes); !refused.empty()) {
    *error = refused;
    return std::nullopt;
  }
  return bytes;
}

Vec2 NativeSize(std::string_view bytes, std::string* error) {
  RsvgHandle* h = Open(bytes, error);
  if (!h) return {};
  double w = 0, hh = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh) || w <= 0 || hh <= 0) {
    // Without a usable width and height, as with percentages, the logical rectangle of the whole
    // document (null id) stands in.
    RsvgRectangle ink{}, logical{};
    if (rsvg_handle_get_geometry_for_element(h, nullptr, &ink, &logical, nullptr)) {
      w = logical.width;
      hh = logical.height;
    }
  }
  g_object_unref(h);
  // Put as a negated test so that NaN fails as well.
  if (!(w > 0 && hh > 0 && w < 1e9 && hh < 1e9)) {
    *error = "the picture has no size";
    return {};
  }
  return {static_cast<float>(w), static_cast<float>(hh)};
}

PixelImage Rasterise(std::string_view bytes, Vec2 native, int w, int h, std::string* error) {
  RsvgHandle* handle = Open(bytes, error);
  if (!handle) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // Each axis scales alone: a native 100x50 drawn at 200x200 is stretched by 2 and by 4. Neither
  // side of native may be zero.
  cairo_scale(cr, w / native.x, h / native.y);
  RsvgRectangle viewport{0, 0, native.x, native.y};
  GError* err = nullptr;
  PixelImage img;
  if (rsvg_handle_render_document(handle, cr, &viewport, &err)) {
    // Pending drawing must reach the buffer before it is read directly, and the surface owns that
    // buffer until it is destroyed.
    cairo_surface_flush(s);
    img = PixelImage::FromPremultiplied(cairo_image_surface_get_data(s), w, h, cairo_image_surface_get_stride(s));
  } else {
    *error = err ? err->message : "cannot render";
  }
  if (err) g_error_free(err);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  g_object_unref(handle);
  return img;
}

}  // namespace df::svg
