#pragma once
// Drawing a list into a picture off screen, without a window (the level snapshot tool). The
// drawing itself is the SDL backend's, which sits above this folder and above the game: the
// program hands it to whoever draws pictures.
#include <functional>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/PixelImage.h"

namespace df {

/// Draws `list` into a new w x h picture over `background` (transparent allowed), with `world`
/// (world units) centred and as large as fits; an empty picture when it cannot.
using PictureRenderer = std::function<PixelImage(const DrawList& list, Rect world, int w, int h, Color background)>;

}  // namespace df
