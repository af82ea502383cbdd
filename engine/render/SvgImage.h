#pragma once
// SVG art through librsvg, from bytes the game has looked at first. Art comes from the assets
// folder, which players and modders replace, and some SVG features make librsvg abort the
// whole process or reach for other files: those are refused before librsvg sees the file.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/PixelImage.h"

namespace df::svg {

/// Art files stay far below this.
constexpr size_t MAX_FILE = 8u << 20;

/// Why these bytes are not handed to librsvg, or empty when they may be. Refused is what the
/// art never uses: filter primitives other than the shadows' blur (some abort librsvg), entity
/// declarations and character references (which could spell out the rest), embedded documents
/// and images, included files, CSS escapes, and compressed files, which would hide all of it.
std::string Refusal(std::string_view bytes);
/// The file's bytes when it is a regular file of at most MAX_FILE and not refused; else none
/// with the reason.
std::optional<std::string> Read(const std::string& file, std::string* error);
/// The picture's own size in pixels; zero with the reason when it cannot be read.
Vec2 NativeSize(std::string_view bytes, std::string* error);
/// The whole picture drawn into exactly w x h pixels (the caller decides the aspect).
PixelImage Rasterise(std::string_view bytes, Vec2 native, int w, int h, std::string* error);

}  // namespace df::svg
