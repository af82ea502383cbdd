/*
 * Turns a texture path and a tint into one draw command over the object's world rectangle: a plain
 * coloured rectangle for an empty path, a sprite otherwise.
 */
#include "engine/ui/RawImage.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/render/Textures.h"
#include "engine/ui/RectTransform.h"

namespace df {

DF_REGISTER_COMPONENT(RawImage);

void RawImage::AddDrawCommands(DrawList& list, const DrawContext& ctx) {
  Color col = color;
  col.a *= ctx.alpha;
  auto rt = rectTransform();
  if (col.a <= 0.f || !rt) return;
  Rect w = rt->WorldRect();
  if (texture.empty()) {
    list.AddRect(w, col);
    return;
  }
  // The size is passed in pixels. In the flip below, a uvRect with y 0 and height 0.25 starts at
  // row 0.75.
  TextureId tex = Textures::Sprite(texture, {w.width * ctx.pixelsPerUnit, w.height * ctx.pixelsPerUnit});
  // The texture's rows run top-down; uvRect counts from the bottom-left.
  list.AddSprite(tex, w, col, {uvRect.x, 1.f - uvRect.y - uvRect.height, uvRect.width, uvRect.height});
}

void RawImage::Describe(Fields<RawImage>& f) {
  Graphic::Describe(f);
  f("texture", &RawImage::texture);
  f("uvRect", &RawImage::uvRect);
}

}  // namespace df
