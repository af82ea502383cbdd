/*
 * Registers the image component, lists its fields after those shared by graphics, and limits fill
 * amounts set from code, so 1.3 becomes 1.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"

namespace df {

DF_REGISTER_COMPONENT(Image);

void Image::SetFillAmount(float v) { fillAmount = std::clamp(v, 0.f, 1.f); }

void Image::Describe(Fields<Image>& f) {
  Graphic::Describe(f);
  f("sprite", &Image::sprite);
  // "type" names the component in prefab JSON.
  f("imageType", &Image::type);
  f("fillMethod", &Image::fillMethod);
  f("fillOrigin", &Image::fillOrigin);
  f("fillAmount", &Image::fillAmount);
  f("preserveAspect", &Image::preserveAspect);
}

}  // namespace df
