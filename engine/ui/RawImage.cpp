/*
 * Registers the raw image component and lists its fields after the shared graphic ones.
 */
#include "engine/ui/RawImage.h"

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(RawImage);

void RawImage::Describe(Fields<RawImage>& f) {
  Graphic::Describe(f);
  f("texture", &RawImage::texture);
  f("uvRect", &RawImage::uvRect);
}

}  // namespace df
