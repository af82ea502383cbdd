#pragma once
// A texture drawn as it is (level pictures, icons loaded at run time).
#include <string>

#include "engine/ui/Graphic.h"

namespace df {

class RawImage : public Graphic {
 public:
  /// Asset path of the texture ("LevelIcons/Level0007").
  std::string texture;
  /// The part of the texture shown, in 0..1 texture coordinates.
  Rect uvRect{0, 0, 1, 1};

  void AddDrawCommands(DrawList& list, const DrawContext& context) override;

  static void Describe(Fields<RawImage>& f);
};

}  // namespace df
