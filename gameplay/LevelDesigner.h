#pragma once
// The level designer's drawing mode (`doodlefix --design-level N`): level N as the player sees
// it, with every gesture trigger's drawing area outlined (the chosen one in red). The designer
// draws the fix, one stroke per pattern line; each stroke is simplified to the fewest points
// that keep its shape and shown over the picture. Keys:
//   tab        the next trigger (its pattern is the one drawn; the drawn lines are dropped)
//   c          the last line closed / open
//   backspace  takes the last line back
//   s          writes the lines into the level's JSON as the chosen trigger's pattern (only
//              that pattern's "lines" change) and runs the level checker on it
// The level's own detectors are switched off, so drawing never wins or refuses anything.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/gesture/GesturePattern.h"
#include "engine/render/Drawable.h"
#include "engine/render/StrokeMesh.h"

namespace df {

class GestureTrigger;

class LevelDesigner : public Component, public IDrawable {
 public:
  /// How far a simplified line may stray from the stroke, as a share of the area's larger side.
  static constexpr float SIMPLIFY_TOLERANCE = 0.01f;
  /// A stroke shorter than this share of the area's larger side is a dot.
  static constexpr float DOT_LENGTH = 0.02f;

  /// The level file to write (an absolute path); set by the app.
  std::string levelFile;
  /// Runs the level checker on the written file and returns what it says (set by the app).
  std::function<std::string()> runChecker;

  /// The lines drawn for the chosen trigger so far, in its area's unit square.
  const std::vector<GestureLine>& Lines() const { return _lines; }
  /// The chosen trigger's pattern id, empty before the level is there.
  const std::string& PatternId() const { return _patternId; }
  /// The checker's last verdict, or the reason the last save failed.
  const std::string& LastResult() const { return _lastResult; }
  int Saves() const { return _saves; }

  void Update() override;
  void AddDrawCommands(DrawList& list, const DrawContext& context) override;

 private:
  bool Attach();
  void Select(size_t index);
  void FinishStroke();
  void Save();
  Rect Area() const;

  std::vector<Ref<GestureTrigger>> _triggers;
  size_t _selected = 0;
  std::string _patternId;
  std::vector<Vec2> _stroke;  // world units
  bool _drawing = false;
  std::vector<GestureLine> _lines;
  std::string _lastResult;
  int _saves = 0;
  std::vector<StrokeMesh> _meshes;
  std::vector<std::vector<Vec2>> _shapes;  // world polylines drawn this frame
};

}  // namespace df
