#pragma once
// A banner clock kept from the publisher's scene set-up: it counts `current` up to `time` and
// starts again. Banners are never shown, so it triggers nothing.
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class CallBanner : public Component {
 public:
  /// Seconds of one round.
  float time = 15.f;
  float current = 0.f;

  void Update() override;

  static void Describe(Fields<CallBanner>& f);
};

}  // namespace df
